// The screen view: after any sequence of pictures, partial changes, height
// modes and sizes, the widget shows the frame buffer as it was presented,
// each widget pixel the buffer pixel under its centre.
#include <QtTest>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "desktop/screen_view.h"
#include "desktop_test.h"

namespace {
void RenderPicture() {
    for (int slot = 0; slot <= 30; ++slot) RenderLine(slot);
}

// Mismatching widget pixels against the buffer as it stands now.
int Mismatches(ScreenView& view, bool doubleHeight) {
    QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int width = shown.width(), height = shown.height(), bad = 0;
    int first = doubleHeight ? 5 : 0, rows = doubleHeight ? 135 : kFrameHeight;
    for (int y = 0; y < height; ++y) {
        int sy = first + static_cast<int>((2LL * y + 1) * rows / (2LL * height));
        const auto* line = reinterpret_cast<const uint32_t*>(shown.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            int sx = static_cast<int>((2LL * x + 1) * kFrameWidth / (2LL * width));
            bad += (line[x] & 0xFFFFFF) != frameBuffer.pixels[sy * kFrameWidth + sx];
        }
    }
    return bad;
}
}  // namespace

class ScreenViewTest : public QObject {
    Q_OBJECT
private slots:
    void showsEveryPresentedPicture() {
        BuildPalette();
        Ef9345Reset();
        for (int y = 0; y < 32; ++y)
            for (int col = 0; col < 40; ++col) {
                ef9345.memory[col + 64 * y] = static_cast<uint8_t>('A' + (col * 3 + y) % 26);
                ef9345.memory[col + 64 * y + 0x1000] = static_cast<uint8_t>(0x10 * (1 + (col + y) % 7));
            }
        ef9345.pat = 0x07;
        ef9345.ror = 0x08;
        ef9345.mat = 0x02;
        Ef9345SelectMode();
        ScreenView view;
        view.resize(701, 487);
        RenderPicture();
        view.Present(false);
        QCOMPARE(Mismatches(view, false), 0);

        struct Step {
            const char* what;
            int address;  // a memory byte changed before the picture, or -1
            bool doubleHeight;
            QSize size;  // empty: as it is
        };
        const Step steps[] = {
            {"one character", 5 + 64 * 12, false, {}},
            {"service row", 7, false, {}},
            {"bottom row", 39 + 64 * (8 + 23), false, {}},
            {"double height", -1, true, {}},
            {"change in double height", 3 + 64 * 9, true, {}},
            {"lower half in double height", 3 + 64 * 25, true, {}},
            {"back to normal height", -1, false, {}},
            {"resized", 2 + 64 * 15, false, {1008, 270}},
            {"resized smaller", 30 + 64 * 20, false, {336, 200}},
        };
        for (const Step& s : steps) {
            if (s.address >= 0) ef9345.memory[s.address] ^= 0x05;
            if (!s.size.isEmpty()) view.resize(s.size);
            RenderPicture();
            view.Present(s.doubleHeight);
            QVERIFY2(Mismatches(view, s.doubleHeight) == 0, s.what);
        }
        // A picture drawn but not presented is not shown.
        ef9345.memory[10 + 64 * 10] ^= 0x05;
        RenderPicture();
        QVERIFY(Mismatches(view, false) > 0);
        view.Present(false);
        QCOMPARE(Mismatches(view, false), 0);
    }
};

static QObject* MakeScreenViewTest() { return new ScreenViewTest; }
static DesktopSuiteRegistration screenViewSuite({"screen_view", MakeScreenViewTest, false, false});

#include "screen_view_test.moc"
