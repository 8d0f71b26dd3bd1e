// Any korvex.ini gives settings within their ranges and terminated paths.
#include <cstring>

#include "core/machine/machine.h"
#include "core/shell/settings_file.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_machine.h"

// Feeds the input to the settings reader as a file, then checks that the fields later code relies
// on are in range. If the outcome is loaded, a second pass writes the session to another file,
// reads that back into the same session and compares it with copies taken before. A first-start
// outcome ends after the range checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    std::string path = FuzzWriteFile("korvex.ini", data, size);
    SettingsDefaults(FuzzSession());
    SettingsReadOutcome outcome = SettingsRead(FuzzSession(), path.c_str());
    FUZZ_CHECK(outcome == kSettingsLoaded || outcome == kSettingsFirstStart);
    FUZZ_CHECK(FuzzSession().settings.language == kFrench || FuzzSession().settings.language == kEnglish);
    FUZZ_CHECK(m.config.romChoice >= 0 && m.config.romChoice <= 2);
    FUZZ_CHECK(m.config.ramExtension >= 0 && m.config.ramExtension <= 2);
    FUZZ_CHECK(m.config.cpuKHz >= kMinCpuKHz && m.config.cpuKHz <= kMaxCpuKHz);
    FUZZ_CHECK(FuzzSession().settings.zoomWidthPercent >= 1 && FuzzSession().settings.zoomWidthPercent <= 999);
    FUZZ_CHECK(FuzzSession().settings.zoomHeightPercent >= 1 && FuzzSession().settings.zoomHeightPercent <= 999);
    FUZZ_CHECK(FuzzSession().settings.volume >= 0 && FuzzSession().settings.volume <= 9);
    // size() leaves out the terminating zero, so the strict comparison keeps one place for it
    // within kPathSize.
    for (const std::filesystem::path* p : {&FuzzSession().media.tapePath, &FuzzSession().media.sdPath, &FuzzSession().media.keyboardTextPath})
        FUZZ_CHECK(p->native().size() < static_cast<size_t>(kPathSize));
    // What was read writes back and reads back the same.
    if (outcome == kSettingsLoaded) {
        // Copied by value, since the second read overwrites this same session.
        const Settings before = FuzzSession().settings;
        // A reference, unlike the copies around it: after the second read it shows the new paths,
        // which are compared with the saved ones.
        const Media& media = FuzzSession().media;
        const std::filesystem::path paths[3] = {media.tapePath, media.sdPath, media.keyboardTextPath};
        MachineConfig config = m.config;
        std::string again = FuzzDirectory() + "again.ini";
        FUZZ_CHECK(SettingsWrite(FuzzSession(), again.c_str()));
        FUZZ_CHECK(SettingsRead(FuzzSession(), again.c_str()) == kSettingsLoaded);
        FUZZ_CHECK(before == FuzzSession().settings);
        FUZZ_CHECK(paths[0] == media.tapePath && paths[1] == media.sdPath && paths[2] == media.keyboardTextPath);
        // Compared as raw bytes, so a field added to MachineConfig is covered without a change
        // here.
        FUZZ_CHECK(std::memcmp(&config, &m.config, sizeof config) == 0);
    }
    return 0;
}
