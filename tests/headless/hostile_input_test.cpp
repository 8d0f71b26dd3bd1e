// Hostile inputs and write targets through the real korvex-headless: what is
// not a file, too large, cut short or unreadable is refused with status 2
// and a message naming the option and the cause; a snapshot never chooses a
// file to write; a full disk leaves the old output whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/shell/snapshot.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// A file of this size without its blocks on disk.
void Sparse(const fs::path& path, off_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

void Put32(std::string& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k));
}

struct RunOutput {
    int status;
    std::string err;
};

class HostileInput : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        char pattern[] = "/tmp/korvex-hostile-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        chmod(dir.c_str(), 0777);  // reachable by the unprivileged user of some cases
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the binary in dir (or in a directory under it); prefix goes
    // before the binary (another user, a private mount namespace).
    RunOutput Run(const std::string& arguments, const std::string& in = "", const std::string& prefix = "") {
        fs::path cwd = in.empty() ? dir : dir / in;
        std::string command = "cd '" + cwd.string() + "' && " + prefix + " '" HEADLESS_BINARY "' " + arguments +
                              " > '" + (dir / "stdout.txt").string() + "' 2> '" + (dir / "stderr.txt").string() +
                              "' < /dev/null";
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir / "stderr.txt")};
    }

    // A snapshot of a freshly started machine with this tape and the path
    // it names, its tape marked modified.
    std::string CraftedSnapshot(const std::string& tapePath, const std::string& tape) {
        EXPECT_EQ(Run("--no-settings --seconds 0 --save-snapshot base.mrx").status, 0);
        std::string b = ReadFile(dir / "base.mrx");
        EXPECT_GE(b.size(), static_cast<size_t>(kSnapshotFixedSize));
        std::string fixed = b.substr(0, kSnapshotFixedSize);
        std::memset(&fixed[kSnapTapePath], 0, 260);
        std::memcpy(&fixed[kSnapTapePath], tapePath.data(), tapePath.size());
        Put32(fixed, kSnapTapeLength, static_cast<uint32_t>(tape.size()));
        Put32(fixed, kSnapTapePosition, 0);
        Put32(fixed, kSnapTapeLoaded, 1);
        Put32(fixed, kSnapTapeModified, 1);
        return fixed + tape;  // without the block of the machine saved: it describes another tape
    }
};

TEST_F(HostileInput, InputsThatAreNotFilesOrDoNotFitAreRefused) {
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir / "directory");
    WriteFile(dir / "good.k7", "tape");
    fs::create_symlink("good.k7", dir / "link.k7");
    fs::create_symlink("nowhere.k7", dir / "dangling.k7");
    WriteFile(dir / "rom.bin", std::string(16384 + 11, '\0'));
    WriteFile(dir / "big.bin", std::string(65537, '\0'));
    Sparse(dir / "big.k7", (1LL << 30) + 1);
    Sparse(dir / "big.sd", (2LL << 30));
    Sparse(dir / "big.txt", (16 << 20) + 1);
    WriteFile(dir / "half.mrx", std::string(kSnapshotFixedSize / 2, '\0'));
    struct Case {
        std::string arguments;
        std::string message;  // after "korvex-headless: "
    } cases[] = {
        {"--tape fifo", "--tape fifo: is a FIFO, not a regular file"},
        {"--tape directory", "--tape directory: is a directory, not a regular file"},
        {"--tape /dev/zero", "--tape /dev/zero: is a character device, not a regular file"},
        {"--tape big.k7", "--tape big.k7: is 1073741825 bytes, more than the 1073737727 it can hold"},
        {"--tape dangling.k7", "--tape dangling.k7: No such file or directory"},
        {"--sd-interface --sd fifo", "--sd fifo: is a FIFO, not a regular file"},
        {"--sd-interface --sd /dev/zero", "--sd /dev/zero: is a character device, not a regular file"},
        {"--sd-interface --sd big.sd", "--sd big.sd: is 2147483648 bytes, more than the 2147480575 it can hold"},
        {"--load-snapshot fifo", "--load-snapshot fifo: is a FIFO, not a regular file"},
        {"--load-snapshot directory", "--load-snapshot directory: is a directory, not a regular file"},
        {"--load-snapshot half.mrx", "--load-snapshot half.mrx: is cut short: 33174 bytes, a snapshot needs"},
        {"--load-bin 4000 /dev/zero", "--load-bin /dev/zero: is a character device, not a regular file"},
        {"--load-bin 4000 big.bin", "--load-bin big.bin: is 65537 bytes, more than the 65536 it can hold"},
        {"--type-file fifo", "--type-file fifo: is a FIFO, not a regular file"},
        {"--type-file big.txt", "--type-file big.txt: is 16777217 bytes, more than the 16777216 it can hold"},
        {"--rom fifo", "--rom fifo: is a FIFO, not a regular file"},
        {"--rom rom.bin", "--rom rom.bin: is 16395 bytes, more than the 16394 it can hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Outputs named too: a refused input leaves them as they were.
        WriteFile(dir / "old.wav", "old sound");
        RunOutput r = Run("--no-settings --seconds 0 --audio old.wav --trace old.wav " + c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("korvex-headless: " + c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir / "old.wav"), "old sound");
    }
    // A link to a regular file is what the user named: it loads.
    EXPECT_EQ(Run("--no-settings --seconds 0 --tape link.k7").status, 0);
}

TEST_F(HostileInput, AnUnreadableInputSaysPermissionDenied) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to run the binary as another user";
    WriteFile(dir / "secret.k7", "tape");
    chmod((dir / "secret.k7").c_str(), 0);
    RunOutput r = Run("--no-settings --seconds 0 --tape secret.k7", "",
                      "setpriv --reuid=65534 --regid=65534 --clear-groups");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("korvex-headless: --tape secret.k7: Permission denied"), std::string::npos) << r.err;
}

// However the snapshot names another tape (absolute, relative, through a
// linked directory), the run writes only the tape the user made writable.
TEST_F(HostileInput, ASnapshotNeverChoosesTheFileWritten) {
    fs::create_directories(dir / "victim");
    fs::create_directories(dir / "run");
    WriteFile(dir / "victim/precious.k7", "precious");
    fs::create_directory_symlink(dir / "victim", dir / "linked");
    const std::string names[] = {(dir / "victim/precious.k7").string(), "../victim/precious.k7",
                                 (dir / "linked/precious.k7").string()};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        WriteFile(dir / "run/s.mrx", CraftedSnapshot(name, "RESTORED"));
        WriteFile(dir / "run/mine.k7", "mine");
        RunOutput r = Run("--no-settings --seconds 0 --tape mine.k7 --tape-writable --load-snapshot s.mrx", "run");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(dir / "victim/precious.k7"), "precious");
        EXPECT_EQ(ReadFile(dir / "run/mine.k7"), "RESTORED") << "written back to the file the user made writable";
        // Without a tape file of the user's it goes beside the snapshot, a
        // new file under the name it had, and says so.
        fs::remove(dir / "run/precious-korvex.k7");
        r = Run("--no-settings --seconds 0 --load-snapshot s.mrx", "run");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("written to precious-korvex.k7"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir / "run/precious-korvex.k7"), "RESTORED");
        EXPECT_EQ(ReadFile(dir / "victim/precious.k7"), "precious");
    }
}

TEST_F(HostileInput, AFullDiskKeepsTheOldOutputAndFails) {
    if (getuid() != 0) GTEST_SKIP() << "a full disk needs root to mount a small tmpfs";
    fs::create_directory(dir / "small");
    // In a private mount namespace, so the tmpfs goes away with the script:
    // an old snapshot, a filler leaving too little room for a new one.
    WriteFile(dir / "full.sh",
              "mount -t tmpfs -o size=256k tmpfs small || exit 90\n"
              "printf '%20000s' '' | tr ' ' o > small/snap.mrx\n"
              "head -c 200000 /dev/zero > small/filler\n"
              "'" HEADLESS_BINARY "' --no-settings --seconds 0 --save-snapshot small/snap.mrx 2> err.txt\n"
              "echo $? > status.txt\n"
              "cp small/snap.mrx kept.mrx\n"
              "ls -A small > listing.txt\n");
    int raw = std::system(("cd '" + dir.string() + "' && unshare -m sh full.sh").c_str());
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) == 90) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string err = ReadFile(dir / "err.txt");
    EXPECT_EQ(ReadFile(dir / "status.txt"), "2\n");
    EXPECT_NE(err.find("--save-snapshot small/snap.mrx: could not write"), std::string::npos) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(dir / "kept.mrx"), std::string(20000, 'o'));
    EXPECT_EQ(ReadFile(dir / "listing.txt"), "filler\nsnap.mrx\n") << "no temporary file is left";
}

}  // namespace
