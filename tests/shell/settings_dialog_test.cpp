/*
 * Drives the settings dialog's logic without a window: first the helpers behind its buttons and
 * fields, then the way from a filled SettingsDialogState into the session and machine.
 * SettingsDialogApply calls hooks on its way, and the fake ones append what they see to events, so
 * a test can check the order of the steps and which values were already stored at each. The hooks
 * take no arguments, so the hooked pointers have to be set before an apply. A new RAM or ROM
 * choice takes effect only when the confirm hook agrees, and then with a cold start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/rom_copy.h"
#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "core/shell/rewind.h"
#include "core/shell/settings_file.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"

namespace {

TEST(SettingsDialog, FrequencyButtonsStayWithinTheirBounds) {
    struct Case {
        FrequencyButton button;
        // Wider than the result, since the typed number a button starts from may lie far outside
        // the range.
        long long from;
        int to;
    };
    // The step is taken first and the result then held within 400 to 40000: 600 halves to 300 and
    // gives 400, 30000 doubles to 60000 and gives 40000. Halving drops the remainder, so 801 gives
    // 400. The default button ignores the number it is given.
    const Case cases[] = {
        {kFreqHalve, 600, 400},       {kFreqHalve, 9000, 4500},     {kFreqHalve, 801, 400},
        {kFreqHalve, 0, 400},         {kFreqDouble, 30000, 40000},  {kFreqDouble, 20000, 40000},
        {kFreqDouble, 4000, 8000},    {kFreqMinusOne, 400, 400},    {kFreqMinusOne, 401, 400},
        {kFreqMinusOne, 4000, 3999},  {kFreqPlusOne, 40000, 40000}, {kFreqPlusOne, 39999, 40000},
        {kFreqPlusOne, 0, 400},       {kFreqDefault, 123, 4000},    {kFreqDouble, 999999999, 40000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrequencyButtonValue(c.button, c.from), c.to) << c.button << " from " << c.from;
    }
}

TEST(SettingsDialog, FrequencyFieldIsClampedWhenApplied) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading spaces are skipped and reading stops at the first character that is no digit, so
    // "5000kHz" is 5000. Text without a number counts as too low, and one too long for an integer
    // ends at the upper bound. A null text is treated like an empty one.
    const Case cases[] = {{"", 400},      {"abc", 400},   {"399", 400},     {"400", 400},
                          {" 5000", 5000}, {"5000kHz", 5000}, {"40000", 40000}, {"40001", 40000},
                          {"-3000", 400}, {"99999999999999999999", 40000}};
    for (const Case& c : cases) EXPECT_EQ(ReadFrequencyField(c.text), c.value) << c.text;
    EXPECT_EQ(ReadFrequencyField(nullptr), 400);
}

TEST(SettingsDialog, VolumeButtonsStopAtZeroAndNine) {
    int up = 4;
    // Ten presses from 4 go past either end, so the stop itself is tested and not just the last
    // step.
    for (int k = 0; k < 10; ++k) up = VolumeButtonValue(up, true);
    EXPECT_EQ(up, 9);
    int down = 4;
    for (int k = 0; k < 10; ++k) down = VolumeButtonValue(down, false);
    EXPECT_EQ(down, 0);

    // Each volume step draws 8 strokes: 4 gives 32 and the highest, 9, gives 72, which with the
    // closing 0 takes 73 of the 80 bytes.
    char bar[80];
    VolumeBarText(up, bar);
    EXPECT_EQ(std::string(bar), std::string(72, '|'));
    VolumeBarText(down, bar);
    EXPECT_STREQ(bar, "");
    VolumeBarText(4, bar);
    EXPECT_EQ(std::string(bar), std::string(32, '|'));
}

TEST(SettingsDialog, DefaultsButtonSetsEveryField) {
    // Filled by position, so the order follows the struct's fields. Each value differs from its
    // default, and a field the button forgot would show.
    SettingsDialogState s = {1, 2, 2, false, true, true, true, 123, 50, 60, 9, true, true, 30};
    SettingsDialogDefaults(s);
    EXPECT_EQ(s.language, 0);
    EXPECT_EQ(s.ramExtension, 0);
    EXPECT_EQ(s.romChoice, 1);
    EXPECT_TRUE(s.tapeAudible);
    EXPECT_FALSE(s.writeEnabled);
    EXPECT_FALSE(s.actualSpeed);
    EXPECT_FALSE(s.sdInterface);
    EXPECT_EQ(s.cpuKHz, 4000);
    EXPECT_EQ(s.zoomWidthPercent, 200);
    EXPECT_EQ(s.zoomHeightPercent, 200);
    EXPECT_EQ(s.pendingVolume, 4);
    EXPECT_FALSE(s.typeByCharacter);
    EXPECT_FALSE(s.smoothScaling);
    EXPECT_EQ(s.rewindSeconds, 600);
}

// Records what the hooks saw, in order.
std::vector<std::string> events;
bool confirmAnswer = false;
bool pausedDuringConfirm = false;
const Vg5000* hookedMachine = nullptr;  // the running test's machine: the hooks are not handed one
const Pause* hookedPause = nullptr;     // and its session's pause
const Settings* hookedSettings = nullptr;  // and preferences

void Retranslate() {
    const Vg5000& m = *hookedMachine;
    // Language and frequency in the event prove that both were stored, and the frequency clamped,
    // before the texts are redrawn.
    events.push_back("retranslate lang=" + std::to_string(hookedSettings->language) +
                     " khz=" + std::to_string(m.config.cpuKHz));
}
void Resize() { events.push_back("resize " + std::to_string(hookedSettings->zoomWidthPercent)); }
bool Confirm() {
    const Vg5000& m = *hookedMachine;
    // Read here because the pause is put back before SettingsDialogApply returns.
    pausedDuringConfirm = hookedPause->paused;
    events.push_back("confirm audible=" + std::to_string(m.config.tapeAudible) +
                     " volume=" + std::to_string(hookedSettings->volume));
    return confirmAnswer;
}
void After() {
    const Vg5000& m = *hookedMachine;
    // Runs last; the RAM size it logs tells whether the machine was changed.
    events.push_back("after line=" + std::to_string(m.linePeriod) + " ram=" +
                     std::to_string(m.config.ramExtension));
}

class SettingsApply : public MachineTest {
protected:
    // Also called by hand between cases, so it has to bring back everything an apply may have
    // changed.
    void SetUp() override {
        hookedMachine = &m;
        hookedPause = &session.pause;
        hookedSettings = &session.settings;
        // Set by hand because SettingsDefaults leaves the SD interface alone. The memory is mapped
        // again after it changes.
        m.config.sdInterface = false;
        MachineMapMemory(m);
        SettingsDefaults(session);
        ColdStart(session);
        m.ramTop = RamTopFor(0);
        MachineMapMemory(m);
        session.pause.paused = false;
        // Emptied after the cold start, so events hold only what the apply under test causes.
        events.clear();
        confirmAnswer = false;
        pausedDuringConfirm = false;
    }
    SettingsApplyHooks hooks = {Retranslate, Resize, Confirm, After};
};

TEST_F(SettingsApply, LanguageAloneNeedsNoConfirmation) {
    SettingsDialogState s = SettingsDialogFromSettings(session);
    s.language = 1;
    // The result says whether a cold start took place, not whether the settings were stored.
    EXPECT_FALSE(SettingsDialogApply(session, s, hooks));
    EXPECT_EQ(session.settings.language, kEnglish);
    // The line period follows the clock in whole numbers: 4000 * 20 / 31 = 2580.
    const std::vector<std::string> expected = {"retranslate lang=1 khz=4000", "resize 200",
                                               "after line=" + std::to_string(4000 * 20 / 31) + " ram=0"};
    EXPECT_EQ(events, expected);
}

TEST_F(SettingsApply, StepsRunInOrderAndCancelKeepsOnlyTheMachine) {
    m.cpu.sp = 0x1234;  // a cold start would reset it
    SettingsDialogState s = SettingsDialogFromSettings(session);
    s.cpuKHz = 100;  // clamped to 400
    s.language = 1;
    s.zoomWidthPercent = 1500;  // as typed, not range-checked
    s.tapeAudible = false;
    // The dialog's flag is the reverse of the machine's: write enabled ends up as tapeWriteProtect
    // false.
    s.writeEnabled = true;
    s.actualSpeed = true;
    s.pendingVolume = 8;
    s.typeByCharacter = true;
    s.smoothScaling = true;
    // The one change here that needs a yes. The other fields are stored before the question, so
    // the refusal cannot take them back.
    s.ramExtension = 2;
    confirmAnswer = false;
    EXPECT_FALSE(SettingsDialogApply(session, s, hooks));
    // The order matters: the confirm hook already sees the new sound flag and volume, and the last
    // hook runs after a refusal too. With the clock clamped to 400 the line period is 400 * 20 /
    // 31 = 258.
    const std::vector<std::string> expected = {"retranslate lang=1 khz=400", "resize 1500",
                                               "confirm audible=0 volume=8",
                                               "after line=" + std::to_string(400 * 20 / 31) + " ram=0"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(pausedDuringConfirm);
    EXPECT_FALSE(session.pause.paused);
    EXPECT_EQ(m.config.ramExtension, 0);
    EXPECT_EQ(m.ramTop, 0x7FFF);
    EXPECT_EQ(m.cpu.sp, 0x1234);
    EXPECT_FALSE(m.config.tapeWriteProtect);
    EXPECT_TRUE(m.config.tapeActualSpeed);
    EXPECT_TRUE(session.settings.typeByCharacter);
    EXPECT_TRUE(session.settings.smoothScaling);
    EXPECT_EQ(session.settings.zoomWidthPercent, 1500);
}

TEST_F(SettingsApply, TypedZoomIsCappedOnlyWhereTheWindowSizeWouldOverflow) {
    SettingsDialogState s = SettingsDialogFromSettings(session);
    s.zoomWidthPercent = 0;  // kept as typed
    s.zoomHeightPercent = 999999999;
    SettingsDialogApply(session, s, hooks);
    EXPECT_EQ(session.settings.zoomWidthPercent, 0);
    EXPECT_EQ(session.settings.zoomHeightPercent, kMaxTypedZoom);
}

TEST_F(SettingsApply, RewindSecondsAreKeptWithinTheirBounds) {
    const struct {
        long long typed;
        int kept;
    } cases[] = {{0, kRewindMinSeconds}, {9, kRewindMinSeconds}, {10, 10}, {1234, 1234}, {3600, 3600}, {999999999, kRewindMaxSeconds}};
    for (const auto& c : cases) {
        SettingsDialogState s = SettingsDialogFromSettings(session);
        s.rewindSeconds = c.typed;
        SettingsDialogApply(session, s, hooks);
        EXPECT_EQ(session.settings.rewindSeconds, c.kept) << c.typed;
        // Filling the dialog again shows the kept value, not the typed one.
        EXPECT_EQ(SettingsDialogFromSettings(session).rewindSeconds, c.kept) << c.typed;
    }
}

TEST_F(SettingsApply, ConfirmedRamOrRomChangeColdStarts) {
    struct Case {
        int ram, rom;
        int ramTop;
    };
    // From the defaults, RAM 0 and ROM 1, the cases change only the RAM, only the ROM, and both.
    // The top rises from 0x7FFF by 0x4000 for choice 1 and by 0x8000 for choice 2.
    const Case cases[] = {{2, 1, 0xFFFF}, {0, 0, 0x7FFF}, {1, 0, 0xBFFF}};
    for (const Case& c : cases) {
        SetUp();
        session.pause.paused = true;  // the previous pause state comes back
        // A marker in RAM and an odd program counter: both read 0 afterwards only if the machine
        // really restarted.
        MemWrite(m, 0x4000, 0x99);
        m.cpu.pc = 0x1234;
        SettingsDialogState s = SettingsDialogFromSettings(session);
        s.ramExtension = c.ram;
        s.romChoice = c.rom;
        confirmAnswer = true;
        EXPECT_TRUE(SettingsDialogApply(session, s, hooks));
        EXPECT_EQ(m.config.ramExtension, c.ram);
        EXPECT_EQ(m.config.romChoice, c.rom);
        EXPECT_EQ(m.ramTop, c.ramTop);
        EXPECT_EQ(MemRead(m, 0x4000), 0) << "the cold start cleared the RAM";
        EXPECT_EQ(m.cpu.pc, 0);
        EXPECT_TRUE(RomIsCopyOf(m, c.rom == 0 ? basicRom10 : basicRom11));
        EXPECT_TRUE(session.pause.paused);
    }
}

TEST_F(SettingsApply, AGroupWithNothingCheckedKeepsItsValue) {
    SettingsDialogState s = SettingsDialogFromSettings(session);
    // -1 stands for a group with no button checked. It is no change, so there is no question
    // either.
    s.ramExtension = -1;
    s.romChoice = -1;
    EXPECT_FALSE(SettingsDialogApply(session, s, hooks));
    EXPECT_EQ(m.config.ramExtension, 0);
    EXPECT_EQ(m.config.romChoice, 1);
    for (const std::string& e : events) EXPECT_EQ(e.find("confirm"), std::string::npos);
}

TEST_F(SettingsApply, NoConfirmationHookMeansCancel) {
    SettingsDialogState s = SettingsDialogFromSettings(session);
    s.romChoice = 0;
    // Each hook may be null. Without a confirm hook nobody can agree, so the ROM stays.
    SettingsApplyHooks none = {nullptr, nullptr, nullptr, nullptr};
    EXPECT_FALSE(SettingsDialogApply(session, s, none));
    EXPECT_EQ(m.config.romChoice, 1);
}

}  // namespace
