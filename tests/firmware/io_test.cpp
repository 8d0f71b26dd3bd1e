// Printer port and the bell.
#include <algorithm>

#include "tests/firmware/headless_run.h"

namespace {

TEST_F(FirmwareRun, PrintedLinesReachThePrinterFileAsTextLines) {
    HeadlessResult r = Run("--printer printer.txt --type 'LPRINT HELLO PRINTER\\rLPRINT 2ND\\r' --settle 5");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(Read(dir / "printer.txt"), "HELLO PRINTER\n2ND\n");
}

// Length in seconds and pitch in hertz of the sound in a .wav of the run.
struct Tone {
    double seconds = 0;
    double hertz = 0;
};

Tone MeasureTone(const std::string& wav) {
    Tone t;
    if (wav.size() <= 44) return t;
    std::string samples = wav.substr(44);
    const unsigned char rest = static_cast<unsigned char>(samples[0]);
    unsigned char top = rest;
    for (unsigned char s : samples) top = std::max(top, s);
    if (top == rest) return t;
    // Rising crossings of the middle level, between the first and last.
    int first = -1, last = -1, rises = 0;
    bool high = false;
    for (size_t k = 0; k < samples.size(); ++k) {
        bool now = static_cast<unsigned char>(samples[k]) > rest + (top - rest) / 2;
        if (now && !high) {
            ++rises;
            if (first < 0) first = static_cast<int>(k);
            last = static_cast<int>(k);
        }
        high = now;
    }
    t.seconds = (last - first) / 20000.0;
    if (t.seconds > 0) t.hertz = (rises - 1) / t.seconds;
    return t;
}

struct ToneCase {
    const char* name;
    const char* typed;
    std::string program;  // loaded at 5000h, or empty
    double seconds;       // expected length, the frames asked for
    double hertz;         // expected pitch, within 10 %
};

class Tones : public FirmwareRun, public testing::WithParamInterface<ToneCase> {};

TEST_P(Tones, HaveTheirLengthAndPitch) {
    const ToneCase& c = GetParam();
    std::string load;
    if (!c.program.empty()) {
        Write(dir / "prog.bin", c.program);
        load = "--load-bin 5000 prog.bin ";
    }
    HeadlessResult r = Run(load + "--type '" + c.typed + "' --settle 40 --audio tone.wav");
    ASSERT_EQ(r.status, 0) << Screen(r);
    Tone t = MeasureTone(Read(dir / "tone.wav"));
    // The first frame of the note is partly gone when it starts.
    EXPECT_GT(t.seconds, c.seconds - 0.03);
    EXPECT_LT(t.seconds, c.seconds + 0.005);
    EXPECT_NEAR(t.hertz, c.hertz, c.hertz / 10);
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, Tones,
    testing::Values(ToneCase{"Bell", "BEEP\\r", "", 0.1, 950},
                    // SYS_SOUND with HL = 175 (76,923 / 175 = 440 Hz) for DE = 25 frames.
                    ToneCase{"Tone", "CALL 5000\\r", std::string("\x21\xAF\x00\x11\x19\x00\xCD\x91\x00\xC9", 10),
                             0.5, 430}),
    [](const testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

}  // namespace
