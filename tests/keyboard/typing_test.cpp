// Keyboard simulation: translation, UTF-8, batches, skipped bytes and the
// bounded wait, with small ROM images that model the key-wait point.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/host/frame_buffer.h"
#include "core/host/sound.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/settings/settings.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Translated(Vg5000& m, const std::string& text) {
    LoadTypingText(m, text.c_str());
    Bytes out;
    if (!m.typing.buffer) return out;
    for (const uint8_t* p = m.typing.buffer; *p; ++p) out.push_back(*p);
    return out;
}

TEST(TypingTranslation, AccentedLettersBecomeVg5000CodesOthersPass) {
    struct Case {
        uint8_t text, code;
    } cases[] = {
        {0xA3, 0x1C}, {0xBD, 0x1D}, {0xE0, 0x17}, {0xE2, 0x18}, {0xE7, 0x15},
        {0xE8, 0x19}, {0xE9, 0x12}, {0xEA, 0x1B}, {0xEB, 0x65}, {0xEE, 0x11},
        {0xEF, 0x14}, {0xF4, 0x1A}, {0xF6, 0x5F}, {0xF9, 0x13}, {0xFB, 0x16},
    };
    bool translated[256] = {};
    for (const Case& c : cases) {
        EXPECT_EQ(TypingTranslate(c.text), c.code) << int(c.text);
        translated[c.text] = true;
    }
    for (int b = 0; b < 256; ++b) {
        if (!translated[b]) {
            EXPECT_EQ(TypingTranslate(static_cast<uint8_t>(b)), b) << b;
        }
    }
}

TEST(TypingTranslation, Utf8AndWindows1252Input) {
    auto owned = NewMachine();
    Vg5000& m = *owned;
    struct Case {
        std::string text;
        Bytes want;
        const char* what;
    } cases[] = {
        {"\xC3\xA9", {0x12}, "UTF-8 e acute"},
        {"\xE9", {0x12}, "Windows-1252 e acute"},
        {"na\xC3\xAFve", {'n', 'a', 0x14, 'v', 'e'}, "UTF-8 i diaeresis"},
        {"caf\xE9 \xA3", {'c', 'a', 'f', 0x12, ' ', 0x1C}, "not UTF-8: bytes as they are"},
        {"\xC2\xA3\xC2\xBD", {0x1C, 0x1D}, "UTF-8 pound and half"},
        {"\xE2\x82\xAC", {0x80}, "euro sign has a Windows-1252 byte"},
        {"\xC5\x93", {0x9C}, "oe ligature"},
        {"a\xCF\x89" "b", {'a', 'b'}, "omega has no Windows-1252 form: dropped"},
        {"\xEF\xBB\xBFOK", {'O', 'K'}, "byte order mark dropped"},
        {"\xF0\x9F\x98\x80!", {'!'}, "four-byte character dropped"},
        {"\xC0\xAF", {0xC0, 0xAF}, "overlong form is not UTF-8"},
        {"\xC3", {0xC3}, "truncated sequence is not UTF-8"},
        {"\xED\xA0\x80", {0xED, 0xA0, 0x80}, "surrogate is not UTF-8"},
        {"\xC2\x81", {}, "C1 control without a Windows-1252 byte"},
    };
    for (const Case& c : cases) EXPECT_EQ(Translated(m, c.text), c.want) << c.what;
    TypingRelease(m);
}

TEST(TypingTranslation, EveryLineEndIsOneCarriageReturn) {
    auto owned = NewMachine();
    Vg5000& m = *owned;
    struct Case {
        std::string text;
        Bytes want;
        const char* what;
    } cases[] = {
        {"A\nB\n", {'A', 0x0D, 'B', 0x0D}, "LF"},
        {"A\r\nB\r\n", {'A', 0x0D, 'B', 0x0D}, "CR LF"},
        {"A\rB\r", {'A', 0x0D, 'B', 0x0D}, "CR"},
        {"A\n\rB", {'A', 0x0D, 'B'}, "a CR right after LF is not a second line end"},
        {"A\n\nB", {'A', 0x0D, 0x0D, 'B'}, "an empty line is its own RET"},
        {"A\r\n\r\nB", {'A', 0x0D, 0x0D, 'B'}, "two CR LF lines"},
        {"A\r\rB", {'A', 0x0D, 0x0D, 'B'}, "two CR"},
        {"\n", {0x0D}, "a lone LF"},
        {"A\r\n\nB", {'A', 0x0D, 0x0D, 'B'}, "mixed ends in one file"},
    };
    for (const Case& c : cases) EXPECT_EQ(Translated(m, c.text), c.want) << c.what;
    TypingRelease(m);
}

// A 16 KB ROM image for the tests: the "keyboard routine" waits at 0x02A7,
// and the code at 0x02EE stores each delivered key and the byte at 0x47FE at
// HL, HL + 1, ... then goes back to wait.
struct TypingMachine {
    TypingMachine(Vg5000& machine, HostInterface& hooks) : m(machine), host(hooks) {}

    Vg5000& m;  // the test's machine
    HostInterface& host;  // its session's hooks
    uint8_t rom[kRomSize] = {};
    std::vector<std::string> refreshes;
    static inline int refreshCount = 0;

    void Put(uint16_t at, std::initializer_list<uint8_t> code) {
        for (uint8_t b : code) rom[at++] = b;
    }
    void Start(bool reachesKeyWait) {
        if (reachesKeyWait) {
            Put(0x0000, {0x21, 0x00, 0x50,    // LD HL,0x5000
                         0xC3, 0xA7, 0x02});  // JP 0x02A7
        } else {
            Put(0x0000, {0x18, 0xFE});  // JR $: never near the keyboard routine
        }
        Put(0x02A7, {0x18, 0xFE});      // the wait itself
        Put(0x02EE, {0x77, 0x23,        // LD (HL),A ; INC HL
                     0x3A, 0xFE, 0x47,  // LD A,(0x47FE)
                     0x77, 0x23,        // LD (HL),A ; INC HL
                     0xC3, 0xA7, 0x02});  // JP 0x02A7
        m.config.sdInterface = false;
        m.config.cpuKHz = 4000;
        m.rom = rom;
        m.ramTop = 0x7FFF;
        m.writeFloor = 0x4000;
        MachineMapMemory(m);
        m.framePeriod = 80000;
        m.linePeriod = 2580;
        m.blinkPeriod = 2000000;
        std::memset(m.ram, 0, sizeof m.ram);
        Z80Reset(m.cpu);
        host = HostInterface{};
        refreshCount = 0;
        host.typingRefreshScreen = [](void*, Vg5000&, const RunOptions&) { ++refreshCount; };
        m.typing.batch = 256;
        m.typing.state = 0;
    }
    // Keys delivered so far, with the value 0x47FE had each time.
    std::vector<std::pair<uint8_t, uint8_t>> Delivered() const {
        std::vector<std::pair<uint8_t, uint8_t>> out;
        for (int a = 0x5000; a < 0x5000 + 2 * 512; a += 2) {
            uint8_t key = m.ram[a - 0x4000];
            if (key == 0) break;
            out.emplace_back(key, m.ram[a + 1 - 0x4000]);
        }
        return out;
    }
    // Every key delivered: those stored, plus the one in A that the program
    // has not yet taken in when it stands at the resume point.
    std::string Keys() const {
        std::string s;
        for (auto& d : Delivered()) s.push_back(static_cast<char>(d.first));
        if (m.cpu.pc == kKeyResumePoint) s.push_back(static_cast<char>(Hi(m.cpu.af)));
        return s;
    }
};

class Typing : public MachineTest {
protected:
    TypingMachine typist{m, host};
    // One tick of a front end: a batch opens when one is due, and one sound
    // buffer runs; returns the samples made.
    int Tick() { return RunFor(m, kSoundBufferSamples, RunSink{nullptr, nullptr, 0}, runOptions).samples; }
    void TearDown() override {
        TypingRelease(m);
        m.typing.state = 0;
        host.typingRefreshScreen = HostInterface::RefreshScreenHook;
        m.rom = m.romImage;
        MachineMapMemory(m);
    }
};

TEST_F(Typing, OneLinePerTickThenTheEndOfText) {
    typist.Start(true);
    m.ram[0x47FE - 0x4000] = 0x99;
    LoadTypingText(m, "10 PRINT\r\n");
    m.typing.state = 1;
    EXPECT_EQ(Tick(), kSoundBufferSamples) << "the machine runs its buffer while typing";
    EXPECT_EQ(typist.Keys(), "10 PRINT\r");
    EXPECT_EQ(m.typing.state, 1);
    EXPECT_EQ(TypingMachine::refreshCount, 1);
    EXPECT_EQ(m.cpu.pc, kKeyWaitPoint) << "the program took the line and waits again";
    EXPECT_EQ(m.ram[0x47FE - 0x4000], 0x99);  // restored after the batch
    auto delivered = typist.Delivered();
    ASSERT_EQ(delivered.size(), 9u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(delivered[i].second, 0) << "held at 0 during the batch";
    EXPECT_EQ(delivered[8].second, 0x99) << "the return is taken in after the batch";

    Tick();  // the line feed is skipped, then the text ends
    EXPECT_EQ(m.typing.state, 0);
    EXPECT_EQ(m.typing.buffer, nullptr);
    EXPECT_EQ(TypingMachine::refreshCount, 1);
    EXPECT_EQ(m.ram[0x47FE - 0x4000], 0x99);
    EXPECT_EQ(typist.Keys(), "10 PRINT\r");
}

TEST_F(Typing, BatchOfOneRefreshesAfterEveryCharacter) {
    typist.Start(true);
    LoadTypingText(m, "10 PRINT\r\n");
    m.typing.batch = 1;
    m.typing.state = 1;
    for (int tick = 1; tick <= 9; ++tick) {
        Tick();
        EXPECT_EQ(typist.Keys().size(), static_cast<size_t>(tick));
        EXPECT_EQ(TypingMachine::refreshCount, tick);
        EXPECT_EQ(m.typing.state, 1);
    }
    Tick();
    EXPECT_EQ(m.typing.state, 0);
    EXPECT_EQ(typist.Keys(), "10 PRINT\r");
}

TEST_F(Typing, BatchOf256StopsAtTheLimitWithinALongLine) {
    typist.Start(true);
    std::string line(300, 'X');
    LoadTypingText(m, line.c_str());
    m.typing.state = 1;
    Tick();
    EXPECT_EQ(typist.Keys().size(), 256u);
    Tick();
    EXPECT_EQ(typist.Keys().size(), 300u);
}

TEST_F(Typing, ControlAndHighBytesAreSkippedAndDoNotCount) {
    typist.Start(true);
    // Tab, 0x01, 0x10, 0x80 and 0xFF are skipped; 0x11 and 0x7F are typed;
    // a line feed alone ends a line as RET does.
    LoadTypingText(m, "A\tB\x01\x10\x80\xFF" "C\x11\x7F\nD\nE\r");
    m.typing.batch = 1;
    m.typing.state = 1;
    std::vector<size_t> sizes;
    while (m.typing.state == 1) {
        Tick();
        sizes.push_back(typist.Keys().size());
    }
    EXPECT_EQ(typist.Keys(), "ABC\x11\x7F\rD\rE\r");
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}));
}

TEST_F(Typing, AccentedTextReachesTheMachineTranslated) {
    typist.Start(true);
    LoadTypingText(m, "\xC3\xA9t\xC3\xA9\r");  // "été" in UTF-8
    m.typing.state = 1;
    Tick();
    EXPECT_EQ(typist.Keys(), "\x12t\x12\r");
}

TEST_F(Typing, WaitIsBoundedWhenTheKeyWaitPointIsNeverReached) {
    typist.Start(false);
    m.ram[0x47FE - 0x4000] = 0x5A;
    LoadTypingText(m, "AB\r");
    m.typing.state = 1;
    // The program never asks for a key: the tick runs its whole buffer of
    // emulated time all the same, and the batch ends with it.
    EXPECT_EQ(Tick(), kSoundBufferSamples);
    EXPECT_EQ(m.typing.state, 1);
    EXPECT_EQ(m.typing.pos, 0) << "the character waits for a later tick";
    EXPECT_EQ(TypingMachine::refreshCount, 1);
    EXPECT_EQ(m.ram[0x47FE - 0x4000], 0x5A);
    EXPECT_EQ(m.cpu.pc, 0x0000);

    // A tick as long as 40 buffers (a caller running flat out): the batch
    // gives up after 4,000,000 cycles of waiting and the run goes on.
    static int64_t endedAt;
    endedAt = -1;
    m.elapsedCycles = 0;
    host.typingRefreshScreen = [](void*, Vg5000& m, const RunOptions&) { endedAt = m.elapsedCycles; };
    EXPECT_EQ(RunFor(m, 40 * kSoundBufferSamples, RunSink{nullptr, nullptr, 0}, runOptions).samples, 40 * kSoundBufferSamples);
    EXPECT_GE(endedAt, kTypingWaitCycles);
    EXPECT_LE(endedAt, kTypingWaitCycles + 200);  // at the end of that sample
    EXPECT_NEAR(m.elapsedCycles, 40 * kSoundBufferSamples * 200, 12);  // within a JR
    EXPECT_EQ(m.typing.state, 1);
    EXPECT_EQ(m.ram[0x47FE - 0x4000], 0x5A);

    // Once the program reaches its keyboard routine, typing goes on.
    m.cpu.hl = 0x5000;
    m.cpu.pc = kKeyWaitPoint;
    Tick();
    EXPECT_EQ(typist.Keys(), "AB\r");
}

TEST_F(Typing, FileZeroBytesBecomeSpacesAndMissingFilesTypeNothing) {
    TempDir dir;
    std::string path = dir.File("text.txt");
    TempDir::Write(path, {'A', 0, 'B', 0xE9, '\r'});
    session.media.keyboardTextPath = path.c_str();
    LoadTextFile(m, session.media.keyboardTextPath);
    ASSERT_NE(m.typing.buffer, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(m.typing.buffer), "A B\x12\r");

    session.media.keyboardTextPath = dir.File("missing.txt").c_str();
    LoadTextFile(m, session.media.keyboardTextPath);
    EXPECT_EQ(m.typing.buffer, nullptr);
}

TEST_F(Typing, NothingToTypeEndsAtTheNextTick) {
    typist.Start(true);
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        LoadTypingText(m, text);
        EXPECT_EQ(m.typing.buffer, nullptr);
        m.typing.state = 1;
        TypingStep(m);
        EXPECT_EQ(m.typing.state, 0);
    }
    EXPECT_EQ(TypingMachine::refreshCount, 0);
    EXPECT_EQ(typist.Keys(), "");
}

TEST_F(Typing, StoppingMidTextLeavesTheMachineWhereItWas) {
    typist.Start(true);
    LoadTypingText(m, "ONE\rTWO\r");
    m.typing.state = 1;
    Tick();
    uint16_t pc = m.cpu.pc;
    TypingStop(m);
    EXPECT_EQ(m.typing.state, 0);
    EXPECT_EQ(m.typing.buffer, nullptr);
    EXPECT_EQ(m.cpu.pc, pc);
    TypingStep(m);  // a stray tick types nothing
    EXPECT_EQ(typist.Keys(), "ONE\r");
}

TEST_F(Typing, LoadingDropsTheRestOfTheOldText) {
    typist.Start(true);
    LoadTypingText(m, "OLD\rREST\r");
    m.typing.state = 1;
    Tick();
    LoadTypingText(m, "NEW\r");
    Tick();
    EXPECT_EQ(typist.Keys(), "OLD\rNEW\r");
}

}  // namespace
