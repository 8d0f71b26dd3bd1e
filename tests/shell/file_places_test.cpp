/*
 * Checks which directories and files the window and the runner use for a given start directory,
 * home and pair of XDG directories. A table test builds a scratch directory for each case,
 * resolves both sets of places from the same environment and compares the paths, then checks that
 * resolving created nothing. The other tests make missing directories and hand the resolved places
 * to a session, whose ROM and key map loaders must then use those files. Since resolving only
 * computes paths, the configuration directory has to be made before anything is written there.
 */
#include "core/files/files.h"
#include "core/shell/file_places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "tests/shell/temp_dir.h"
#include "tests/support/machine_record.h"

namespace {

// Each case's directories, relative to a fresh scratch directory ("" stays
// empty, "=" followed by a path is taken as written).
struct Case {
    const char* name;
    const char* home;
    const char* xdgConfig;
    const char* xdgData;
    // A name that ends in a slash is made as a directory, the others as one-byte files.
    std::vector<const char*> startFiles;  // files made in the start directory
    // When true, settings and data both live in the start directory.
    bool portable;
    const char* config;          // expected, relative to the scratch directory
    const char* data;            // the window's
    const char* runnerSettings;  // the runner's korvex.ini
    const char* runnerRom;       // and korvex.rom
};

// The "=" form is the way a case passes a relative path: "=cfg" becomes plain "cfg", while "cfg"
// becomes a path inside the scratch directory.
std::string Resolve(const TempDir& dir, const char* path) {
    if (path[0] == 0) return "";
    if (path[0] == '=') return path + 1;
    return dir.File(path);
}

// The cases pin an order of precedence. A regular korvex.ini in the start directory wins even over
// XDG variables. Next comes an absolute XDG variable, then the default below an absolute home.
// With none of these, the start directory serves as in portable mode. A relative path counts as
// unset, whether it is the home or an XDG variable.
TEST(FilePlaces, PortableOrXdgAsTheEnvironmentSays) {
    const Case cases[] = {
        {"home only: the XDG defaults", "home", "", "", {}, false, "home/.config/korvex/",
         "home/.local/share/korvex/", "home/.config/korvex/korvex.ini", "home/.config/korvex/korvex.rom"},
        {"home with a trailing slash", "home/", "", "", {}, false, "home/.config/korvex/",
         "home/.local/share/korvex/", "home/.config/korvex/korvex.ini", "home/.config/korvex/korvex.rom"},
        {"XDG variables win over home", "home", "cfg", "dat/", {}, false, "cfg/korvex/", "dat/korvex/",
         "cfg/korvex/korvex.ini", "cfg/korvex/korvex.rom"},
        {"relative XDG variables are ignored", "home", "=cfg", "=dat", {}, false, "home/.config/korvex/",
         "home/.local/share/korvex/", "home/.config/korvex/korvex.ini", "home/.config/korvex/korvex.rom"},
        {"a korvex.ini in the start directory: portable", "home", "cfg", "dat", {"korvex.ini"}, true, "start/",
         "start/", "start/korvex.ini", "start/korvex.rom"},
        {"no home and no XDG: portable", "", "", "", {}, true, "start/", "start/", "start/korvex.ini",
         "start/korvex.rom"},
        {"a relative home is no home", "=home", "", "", {}, true, "start/", "start/", "start/korvex.ini",
         "start/korvex.rom"},
        {"XDG without home still resolves", "", "cfg", "dat", {}, false, "cfg/korvex/", "dat/korvex/",
         "cfg/korvex/korvex.ini", "cfg/korvex/korvex.rom"},
        {"only a ROM in the start directory: the runner takes it", "home", "", "", {"korvex.rom"}, false,
         "home/.config/korvex/", "home/.local/share/korvex/", "home/.config/korvex/korvex.ini",
         "start/korvex.rom"},
        {"a directory named korvex.ini is not a settings file", "home", "", "", {"korvex.ini/"}, false,
         "home/.config/korvex/", "home/.local/share/korvex/", "home/.config/korvex/korvex.ini",
         "home/.config/korvex/korvex.rom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Only the start directory is made. The home and XDG directories stay missing, so the
        // checks at the end of the loop can notice if resolving creates them.
        std::filesystem::create_directories(dir.File("start"));
        for (const char* file : c.startFiles) {
            std::string path = dir.File(std::string("start/") + file);
            if (path.back() == '/')
                std::filesystem::create_directories(path);
            else
                WriteBytes(path, {5});
        }
        const PlaceEnvironment env = {dir.File("start"), Resolve(dir, c.home), Resolve(dir, c.xdgConfig),
                                      Resolve(dir, c.xdgData)};

        // The window looks for its ROM beside its settings, even in the case where a korvex.rom
        // lies in the start directory. Directories come back with a trailing slash, although the
        // start directory was passed without one, so a file name can be appended directly.
        FilePlaces window = WindowPlaces(env);
        EXPECT_EQ(window.portable, c.portable);
        EXPECT_EQ(window.startDirectory, dir.File("start/"));
        EXPECT_EQ(window.configDirectory, dir.File(c.config));
        EXPECT_EQ(window.dataDirectory, dir.File(c.data));
        EXPECT_EQ(window.settingsFile, dir.File(c.config) + "korvex.ini");
        EXPECT_EQ(window.keyMapFile, dir.File(c.config) + "korvex.key");
        EXPECT_EQ(window.romFile, dir.File(c.config) + "korvex.rom");

        // The runner shares the window's configuration directory but keeps its data in the start
        // directory, portable or not. A korvex.rom in the start directory also goes before the
        // configured one, while the settings file still comes from the configuration directory.
        FilePlaces runner = RunnerPlaces(env);
        EXPECT_EQ(runner.configDirectory, dir.File(c.config));
        EXPECT_EQ(runner.dataDirectory, dir.File("start/"));
        EXPECT_EQ(runner.settingsFile, dir.File(c.runnerSettings));
        EXPECT_EQ(runner.romFile, dir.File(c.runnerRom));
        // Resolving reads the directories but makes none.
        EXPECT_FALSE(FileExists(dir.File("home/.config")));
        EXPECT_FALSE(FileExists(dir.File("cfg")));
    }
}

// The mode is checked on the topmost new directory, since a parent made along the way must be as
// private as the last one. A usual umask such as 022 clears only group and other bits, so 0700
// comes through unchanged.
TEST(FilePlaces, MakeDirectoriesMakesTheMissingParentsPrivate) {
    TempDir dir;
    const std::string deep = dir.File("a/b/c/");
    EXPECT_TRUE(MakeDirectories(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    struct stat st;
    ASSERT_EQ(stat(dir.File("a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(MakeDirectories(deep)) << "an existing directory is fine";
    EXPECT_TRUE(MakeDirectories(dir.File("a/b")));

    WriteBytes(dir.File("file"), {1});
    // A regular file in the way fails both as the target itself and as a parent, and an empty path
    // fails too.
    EXPECT_FALSE(MakeDirectories(dir.File("file")));
    EXPECT_FALSE(MakeDirectories(dir.File("file/under/")));
    EXPECT_FALSE(MakeDirectories(""));
}

// The loaders follow the places in force: the key map and the external ROM
// come from, and go to, the configuration directory.
TEST(FilePlaces, UsePlacesPointsTheLoadersAtTheirFiles) {
    Session session;
    Vg5000& m = *session.machine;
    TempDir dir;
    // With both XDG entries empty, the configuration directory is .config/korvex/ below the
    // scratch home. It does not exist yet, so it is made before the ROM is written into it.
    FilePlaces places = WindowPlaces({dir.File("start"), dir.File("home"), "", ""});
    ASSERT_TRUE(MakeDirectories(places.configDirectory));
    // The image is filled with one value, so checking the first and last bytes of romImage shows
    // that the load reached both ends.
    std::vector<uint8_t> rom(kRomSize, 0x5E);
    WriteBytes(places.romFile, rom);

    UsePlaces(session, places);
    EXPECT_EQ(session.media.dataDirectory, places.dataDirectory);
    m.config.romChoice = 2;
    // The file is read into the session's media first, and LoadRom then takes the bytes from
    // there, so these two calls must keep their order.
    EXPECT_EQ(ReadExternalRom(session.media), "");
    LoadRom(m, session.media.externalRom);
    EXPECT_EQ(m.romImage[0], 0x5E);
    EXPECT_EQ(m.romImage[kRomSize - 1], 0x5E);

    KeyMapSetDefaults(session.keyMap);
    // 12345 is a marker. The defaults are put back after the write, so finding it again after
    // LoadKeyMap proves that it came from the file and not from memory.
    session.keyMap.pcKey[0] = 12345;
    EXPECT_TRUE(KeyMapWrite(session.keyMap, session.media.keyMapFile, session.host.files));
    EXPECT_EQ(ReadBytes(places.keyMapFile).size(), size_t(kKeyMapFileBytes));
    KeyMapSetDefaults(session.keyMap);
    LoadKeyMap(m, session.keyMap, session.media.keyMapFile, session.host.files);
    EXPECT_EQ(session.keyMap.pcKey[0], 12345);
    KeyMapDelete(session.media.keyMapFile);
    EXPECT_FALSE(FileExists(places.keyMapFile));

    // The scratch directory goes away with the test, so the session is pointed back at the current
    // directory, whose data directory is the empty string.
    UsePlaces(session, CurrentDirectoryPlaces());
    EXPECT_EQ(session.media.dataDirectory, "");
    KeyMapSetDefaults(session.keyMap);
    m.config.romChoice = 1;
}

}  // namespace
