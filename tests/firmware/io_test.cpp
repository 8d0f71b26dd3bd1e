// Printer port and the bell.
#include <algorithm>

#include "tests/firmware/headless_run.h"

namespace {

TEST_F(FirmwareRun, PrintedLinesReachThePrinterFileWithCarriageReturns) {
    HeadlessResult r = Run("--printer printer.txt --type 'LPRINT HELLO PRINTER\\rLPRINT 2ND\\r' --settle 5");
    ASSERT_EQ(r.status, 0) << Screen(r);
    EXPECT_EQ(Read(dir / "printer.txt"), "HELLO PRINTER\r2ND\r");
}

TEST_F(FirmwareRun, TheBellIsATenthOfASecondNearOneKilohertz) {
    HeadlessResult r = Run("--type 'BEEP\\r' --settle 10 --audio beep.wav");
    ASSERT_EQ(r.status, 0) << Screen(r);
    std::string wav = Read(dir / "beep.wav");
    ASSERT_GT(wav.size(), 44u);
    std::string samples = wav.substr(44);
    const unsigned char rest = static_cast<unsigned char>(samples[0]);
    unsigned char top = rest;
    for (unsigned char s : samples) top = std::max(top, s);
    ASSERT_GT(top, rest) << "no sound";
    // Rising crossings of the middle level, between the first and last sound.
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
    double seconds = (last - first) / 20000.0;
    EXPECT_GT(seconds, 0.06);
    EXPECT_LT(seconds, 0.11);
    double hertz = (rises - 1) / seconds;
    EXPECT_GT(hertz, 800);
    EXPECT_LT(hertz, 1100);
}

}  // namespace
