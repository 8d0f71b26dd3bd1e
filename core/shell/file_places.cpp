// Start, configuration and data directories.
#include "core/shell/file_places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/keyboard/key_map.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/shell/session.h"

FilePlaces CurrentDirectoryPlaces() { return FilePlaces{}; }

namespace {
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

// stat follows links, so a link to a file counts and a dangling one does not. Anything that exists
// and is not a directory passes.
bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// $XDG_..._HOME when it is an absolute path, else home + fallback; empty
// when neither can be had.
std::string BaseDirectory(const std::string& variable, const std::string& home, const char* fallback) {
    if (!variable.empty() && variable[0] == '/') return WithSlash(variable);
    // A relative home is refused like a relative variable. The empty result is what makes
    // WindowPlaces fall back to the start directory.
    if (home.empty() || home[0] != '/') return "";
    return WithSlash(home) + fallback;
}

// The names are appended as they are, so directory must already end in a slash.
FilePlaces AllIn(const std::string& directory, bool portable) {
    return {portable,          directory,
            directory,         directory,
            directory + "korvex.ini", directory + "korvex.key",
            directory + "korvex.rom"};
}
}  // namespace

PlaceEnvironment ProcessEnvironment() {
    PlaceEnvironment env;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) env.currentDirectory = cwd;
    env.home = Variable("HOME");
    // Variable returns an empty string for an unset name too, so an empty HOME also leads to the
    // password entry.
    if (env.home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) env.home = pw->pw_dir;
    }
    env.xdgConfigHome = Variable("XDG_CONFIG_HOME");
    env.xdgDataHome = Variable("XDG_DATA_HOME");
    return env;
}

FilePlaces WindowPlaces(const PlaceEnvironment& env) {
    const std::string start = WithSlash(env.currentDirectory);
    const std::string config = BaseDirectory(env.xdgConfigHome, env.home, ".config/");
    const std::string data = BaseDirectory(env.xdgDataHome, env.home, ".local/share/");
    // Both bases are needed: with XDG_CONFIG_HOME at /c but no data variable and no home, data is
    // empty and everything goes to the start directory.
    if (IsFile(start + "korvex.ini") || config.empty() || data.empty()) return AllIn(start, true);
    // With home /h and no XDG variables, the settings, key map and ROM are under
    // /h/.config/korvex/, and only the start and data directories are replaced below.
    FilePlaces places = AllIn(config + "korvex/", false);
    places.startDirectory = start;
    places.dataDirectory = data + "korvex/";
    return places;
}

FilePlaces RunnerPlaces(const PlaceEnvironment& env) {
    FilePlaces places = WindowPlaces(env);
    places.dataDirectory = places.startDirectory;
    if (IsFile(places.startDirectory + "korvex.ini")) places.settingsFile = places.startDirectory + "korvex.ini";
    // A korvex.rom alone does not make the start directory portable: only the ROM path moves,
    // while the settings and key map stay in the configuration directory.
    if (IsFile(places.startDirectory + "korvex.rom")) places.romFile = places.startDirectory + "korvex.rom";
    return places;
}

void UsePlaces(Session& s, const FilePlaces& places) {
    s.media.places = places;
    s.media.dataDirectory = places.dataDirectory;
    SetKeyMapPath(s.media, places.keyMapFile.c_str());
    s.media.romFile = places.romFile;
}

bool MakeDirectories(const std::string& path) {
    struct stat st;
    if (path.empty()) return false;
    // The search starts at 1 to step over a leading slash: /a/b makes /a, then /a/b. When no slash
    // is left, substr takes the whole path and the loop ends after it.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // mkdir reports EEXIST for a plain file as well, so only this check tells whether the path is
    // a directory.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
