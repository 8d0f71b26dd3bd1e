// The window's printer file that is not a regular file (a FIFO with or
// without a reader, a directory, a link to a device): LPRINT says so in a
// warning box at once, feeds nothing to it, and the program still ends
// cleanly on SIGTERM with the box open.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "processes.h"
#include "session.h"
#include "setup.h"

TEST(DesktopPrinter, APrinterFileThatIsNoRegularFileIsRefusedWithABox) {
    enum Kind { kFifo, kFifoRead, kDirectory, kDeviceLink };
    struct Case {
        const char* what;
        Kind kind;
        mode_t type;  // what korvex-printer.txt still is at the end
    };
    const Case cases[] = {
        {"a FIFO nobody reads", kFifo, S_IFIFO},
        {"a FIFO with a reader", kFifoRead, S_IFIFO},
        {"a directory", kDirectory, S_IFDIR},
        {"a link to /dev/null", kDeviceLink, S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplaySession s;
        std::string xvfb, openbox;
        if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
        // A portable copy: its printer file is in the start directory.
        const std::string printer = s.dir + "/korvex-printer.txt";
        ASSERT_TRUE(WriteSettings(s.dir));
        ASSERT_TRUE(WriteFileBytes(s.dir + "/cmd.txt", "LPRINT 1\n"));
        switch (c.kind) {
            case kFifo:
            case kFifoRead: ASSERT_EQ(mkfifo(printer.c_str(), 0600), 0); break;
            case kDirectory: ASSERT_EQ(mkdir(printer.c_str(), 0700), 0); break;
            case kDeviceLink: ASSERT_EQ(symlink("/dev/null", printer.c_str()), 0); break;
        }
        // Whatever the window writes to the FIFO stays there for this end.
        int reader = c.kind == kFifoRead ? open(printer.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        if (c.kind == kFifoRead) { ASSERT_GE(reader, 0); }

        ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
        ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
        ASSERT_TRUE(s.StartEmulator({"cmd.txt"}));
        ASSERT_FALSE(s.WaitForWindow("VG5000").empty()) << "no korvex window within 20 s";
        EXPECT_FALSE(s.WaitForWindow("KORVEX - Warning", 20000).empty()) << "LPRINT showed no warning box";
        EXPECT_EQ(SignalAndWait(s, SIGTERM), 0) << "korvex did not end cleanly";
        if (reader >= 0) {
            char fed[16];
            EXPECT_LE(read(reader, fed, sizeof fed), 0) << "the window fed the FIFO";
            close(reader);
        }
        struct stat st;
        ASSERT_EQ(lstat(printer.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << "the printer file was replaced";
    }
}
