// Where the window keeps its files, in a directory whose path is longer
// than the settings file's 260-byte fields: a portable copy there reads its
// korvex.ini, writes its quick files beside it and its settings back to it,
// and nothing under a cut name.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "processes.h"
#include "session.h"
#include "setup.h"

namespace fs = std::filesystem;

TEST(DesktopPlaces, APortableCopyInALongPathKeepsItsFilesThere) {
    DisplaySession s;
    std::string xvfb, openbox;
    if (!FindTools(s, xvfb, openbox)) GTEST_SKIP() << kToolsMissing;
    const fs::path parent = fs::path(s.dir) / std::string(200, 'd');
    const fs::path deep = parent / std::string(80, 'e');
    fs::create_directories(deep);
    ASSERT_GT(deep.string().size(), 300u);
    // French in korvex.ini, an English locale: a French window read it.
    ASSERT_TRUE(WriteSettings(deep.string(), std::string(), kFrench));
    const fs::path ini = deep / "korvex.ini";
    fs::last_write_time(ini, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto iniBefore = fs::last_write_time(ini);
    s.environment = {"LC_ALL=C", "LANG=C"};

    ASSERT_TRUE(s.StartServer(xvfb)) << "Xvfb did not report a display";
    ASSERT_TRUE(s.StartWindowManager(openbox)) << "openbox did not take the screen";
    ASSERT_TRUE(s.StartEmulator({}, deep.string()));
    std::string main = s.WaitForWindow("mulateur VG5000");
    ASSERT_FALSE(main.empty()) << "no French window: korvex.ini was not read";
    // F12 and F11, each box closed before the next key.
    for (const char* key : {"F12", "F11"}) {
        PressKeys(s, main, {key});
        const std::string box = s.WaitForWindow("Nouvelle", 15000);
        ASSERT_FALSE(box.empty()) << key << " said nothing";
        PressKeys(s, box, {"Return"});
        for (long long deadline = NowMs() + 10000; !s.Windows("Nouvelle").empty() && NowMs() < deadline;) SleepMs(50);
    }
    EXPECT_EQ(SignalAndWait(s, SIGTERM), 0);

    EXPECT_TRUE(fs::exists(deep / "korvex01.bmp")) << "the screenshot is not beside korvex.ini";
    EXPECT_TRUE(fs::exists(deep / "korvex01.mrx")) << "the snapshot is not beside korvex.ini";
    EXPECT_GT(fs::last_write_time(ini), iniBefore) << "the settings were not written back to korvex.ini";
    for (const fs::path& place : {fs::path(s.dir), parent}) {
        for (const auto& entry : fs::directory_iterator(place)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(entry.is_directory() || name == "window.xwd") << "written under a cut name: " << entry.path();
        }
    }
}
