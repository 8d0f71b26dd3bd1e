// Any korvex.ini gives settings within their ranges and terminated paths.
#include <cstring>

#include "core/machine/machine.h"
#include "core/shell/settings_file.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    std::string path = FuzzWriteFile("korvex.ini", data, size);
    SettingsDefaults(m);
    SettingsReadOutcome outcome = SettingsRead(FuzzSession(), path.c_str());
    FUZZ_CHECK(outcome == kSettingsLoaded || outcome == kSettingsFirstStart);
    FUZZ_CHECK(settings.language == kFrench || settings.language == kEnglish);
    FUZZ_CHECK(m.config.romChoice >= 0 && m.config.romChoice <= 2);
    FUZZ_CHECK(m.config.ramExtension >= 0 && m.config.ramExtension <= 2);
    FUZZ_CHECK(m.config.cpuKHz >= kMinCpuKHz && m.config.cpuKHz <= kMaxCpuKHz);
    FUZZ_CHECK(settings.zoomWidthPercent >= 1 && settings.zoomWidthPercent <= 999);
    FUZZ_CHECK(settings.zoomHeightPercent >= 1 && settings.zoomHeightPercent <= 999);
    FUZZ_CHECK(settings.volume >= 0 && settings.volume <= 9);
    for (const std::filesystem::path* p : {&settings.tapePath, &settings.sdPath, &settings.keyboardTextPath})
        FUZZ_CHECK(p->native().size() < static_cast<size_t>(kPathSize));
    // What was read writes back and reads back the same.
    if (outcome == kSettingsLoaded) {
        Settings before = settings;
        MachineConfig config = m.config;
        std::string again = FuzzDirectory() + "again.ini";
        FUZZ_CHECK(SettingsWrite(FuzzSession(), again.c_str()));
        FUZZ_CHECK(SettingsRead(FuzzSession(), again.c_str()) == kSettingsLoaded);
        FUZZ_CHECK(before == settings);
        FUZZ_CHECK(std::memcmp(&config, &m.config, sizeof config) == 0);
    }
    return 0;
}
