// Any korvex.ini gives settings within their ranges and terminated paths.
#include <cstring>

#include "core/machine/machine.h"
#include "core/shell/settings_file.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = FuzzWriteFile("korvex.ini", data, size);
    SettingsDefaults(vg);
    SettingsReadOutcome outcome = SettingsRead(vg, path.c_str());
    FUZZ_CHECK(outcome == kSettingsLoaded || outcome == kSettingsFirstStart);
    FUZZ_CHECK(settings.language == kFrench || settings.language == kEnglish);
    FUZZ_CHECK(vg.config.romChoice >= 0 && vg.config.romChoice <= 2);
    FUZZ_CHECK(vg.config.ramExtension >= 0 && vg.config.ramExtension <= 2);
    FUZZ_CHECK(vg.config.cpuKHz >= kMinCpuKHz && vg.config.cpuKHz <= kMaxCpuKHz);
    FUZZ_CHECK(settings.zoomWidthPercent >= 1 && settings.zoomWidthPercent <= 999);
    FUZZ_CHECK(settings.zoomHeightPercent >= 1 && settings.zoomHeightPercent <= 999);
    FUZZ_CHECK(settings.volume >= 0 && settings.volume <= 9);
    FUZZ_CHECK(strnlen(settings.tapePath, kPathSize) < kPathSize);
    FUZZ_CHECK(strnlen(settings.sdPath, kPathSize) < kPathSize);
    FUZZ_CHECK(strnlen(settings.keyboardTextPath, kPathSize) < kPathSize);
    // What was read writes back and reads back the same.
    if (outcome == kSettingsLoaded) {
        Settings before = settings;
        MachineConfig config = vg.config;
        std::string again = FuzzDirectory() + "again.ini";
        FUZZ_CHECK(SettingsWrite(vg, again.c_str()));
        FUZZ_CHECK(SettingsRead(vg, again.c_str()) == kSettingsLoaded);
        FUZZ_CHECK(std::memcmp(&before, &settings, sizeof settings) == 0);
        FUZZ_CHECK(std::memcmp(&config, &vg.config, sizeof config) == 0);
    }
    return 0;
}
