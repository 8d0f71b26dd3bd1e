// Linked into every test program: for the whole run HOME and the XDG
// configuration and data directories point into a fresh scratch directory,
// removed at exit, so neither a test nor a korvex or korvex-headless it
// starts can read or write the real home (the tests may run as root).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
struct PrivateHome {
    std::string root;
    PrivateHome() {
        char pattern[] = "/tmp/korvex-home-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("korvex tests: mkdtemp for a private HOME");
            std::abort();
        }
        root = pattern;
        // A home that exists, as a real one does (Qt's file dialog lists it);
        // the two XDG directories are left for the programs to make.
        std::filesystem::create_directory(root + "/home");
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    }
    ~PrivateHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};
const PrivateHome privateHome;
}  // namespace
