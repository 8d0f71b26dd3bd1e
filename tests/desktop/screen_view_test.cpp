// The screen view: after any sequence of pictures, partial changes, height
// modes and sizes, the widget shows the frame buffer as it was presented,
// each widget pixel the buffer pixel under its centre.
#include <QtTest>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "desktop/screen_view.h"
#include "desktop_test.h"

namespace {
// Draws slots 0 to 30, 31 calls in all, straight into the shared frame buffer. A view is not told
// of it: the widget changes only once Present is called, so a case can tell "drawn" from "shown".
void RenderPicture() {
    for (int slot = 0; slot <= 30; ++slot) RenderLine(DesktopMachine().ef9345, Ef9345Output{&DesktopScreen(), false}, slot);
}

// Mismatching widget pixels against the buffer as it stands now: in the
// picture's place each pixel is the buffer pixel under its centre, around it
// the border's colour.
int Mismatches(ScreenView& view, bool doubleHeight) {
    // grab() paints the widget afresh into a pixmap. RGB32 gives four bytes per pixel, so a scan
    // line can be read as uint32_t, and the masks with 0xFFFFFF below drop the unused top byte.
    QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect target = ScreenView::PictureRect(view.size());
    int width = target.width(), height = target.height(), bad = 0;
    // Double height spreads 135 buffer rows, 5 to 139, over the same target rectangle that
    // otherwise holds the whole frame.
    int first = doubleHeight ? 5 : 0, rows = doubleHeight ? 135 : kFrameHeight;
    uint32_t border = DesktopScreen().pixels[0] & 0xFFFFFF;
    for (int wy = 0; wy < shown.height(); ++wy) {
        const auto* line = reinterpret_cast<const uint32_t*>(shown.constScanLine(wy));
        for (int wx = 0; wx < shown.width(); ++wx) {
            uint32_t expected = border;
            if (target.contains(wx, wy)) {
                int x = wx - target.left(), y = wy - target.top();
                // The centre of widget row y is (y + 0.5) / height; doubling both sides keeps it
                // in integers. With 270 rows on 540 pixels, y = 1 gives 3 * 270 / 1080 = 0 and y =
                // 2 gives 5 * 270 / 1080 = 1. In double height the last row, y = 539, gives 5 +
                // 134 = 139.
                int sy = first + static_cast<int>((2LL * y + 1) * rows / (2LL * height));
                int sx = static_cast<int>((2LL * x + 1) * kFrameWidth / (2LL * width));
                expected = DesktopScreen().pixels[sy * kFrameWidth + sx] & 0xFFFFFF;
            }
            bad += (line[wx] & 0xFFFFFF) != expected;
        }
    }
    return bad;
}

// Takes the zoom and smoothing settings when constructed and puts them back when it leaves scope,
// so a QCOMPARE that returns early from a case still restores them.
struct ZoomGuard {
    int width = DesktopSession().settings.zoomWidthPercent, height = DesktopSession().settings.zoomHeightPercent;
    bool smooth = DesktopSession().settings.smoothScaling;
    ~ZoomGuard() {
        DesktopSession().settings.zoomWidthPercent = width;
        DesktopSession().settings.zoomHeightPercent = height;
        DesktopSession().settings.smoothScaling = smooth;
    }
};
}  // namespace

class ScreenViewTest : public QObject {
    Q_OBJECT
private slots:
    void showsEveryPresentedPicture() {
        BuildPalette(DesktopScreen());
        Ef9345Reset(DesktopMachine().ef9345);
        // Fills 32 rows of 40 cells, rows lying 64 bytes apart. Neighbouring cells get different
        // letters and a second byte 0x1000 higher, from 0x10 to 0x70, so a cell shown in the wrong
        // place counts as a mismatch.
        for (int y = 0; y < 32; ++y)
            for (int col = 0; col < 40; ++col) {
                DesktopMachine().ef9345.memory[col + 64 * y] = static_cast<uint8_t>('A' + (col * 3 + y) % 26);
                DesktopMachine().ef9345.memory[col + 64 * y + 0x1000] = static_cast<uint8_t>(0x10 * (1 + (col + y) % 7));
            }
        DesktopMachine().ef9345.pat = 0x07;
        DesktopMachine().ef9345.ror = 0x08;
        DesktopMachine().ef9345.mat = 0x02;
        Ef9345SelectMode(DesktopMachine().ef9345);
        ScreenView view(DesktopScreen(), nullptr);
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
        // The steps build on each other in one view, so their order matters: the height changes
        // with address -1 leave memory alone and test the mode switch by itself. An address is
        // column + 64 * memory row; 8 + 23 is row 31, the last one filled above.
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
            // The exclusive or flips two bits, so the byte surely differs from what the previous
            // picture used.
            if (s.address >= 0) DesktopMachine().ef9345.memory[s.address] ^= 0x05;
            if (!s.size.isEmpty()) view.resize(s.size);
            RenderPicture();
            view.Present(s.doubleHeight);
            // The steps run in a plain loop, not as data rows, so the message has to name the one
            // that failed.
            QVERIFY2(Mismatches(view, s.doubleHeight) == 0, s.what);
        }
        // A picture drawn but not presented is not shown.
        DesktopMachine().ef9345.memory[10 + 64 * 10] ^= 0x05;
        RenderPicture();
        // Mismatches makes the widget paint itself. A difference here proves that painting alone
        // does not fetch the new buffer contents.
        QVERIFY(Mismatches(view, false) > 0);
        view.Present(false);
        QCOMPARE(Mismatches(view, false), 0);
    }

    void thePictureKeepsItsShape_data() {
        QTest::addColumn<int>("zoomWidth");
        QTest::addColumn<int>("zoomHeight");
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QRect>("expected");
        // Full screen on 1366 x 768: twice 336 x 270, centred, not stretched.
        QTest::newRow("1366x768, 200 %") << 200 << 200 << false << QSize(1366, 768) << QRect(347, 114, 672, 540);
        // 1200 / 270 allows four whole dots and 1600 / 336 as many: 1344 x 1080, with (1600 -
        // 1344) / 2 = 128 left and 60 above.
        QTest::newRow("1600x1200, 200 %") << 200 << 200 << false << QSize(1600, 1200) << QRect(128, 60, 1344, 1080);
        // A factor of 1.5 is not whole, yet the picture fills the area, because the area is
        // exactly the size of the zoom: 336 * 1.5 = 504 and 270 * 1.5 = 405.
        QTest::newRow("the zoom's own size") << 150 << 150 << false << QSize(504, 405) << QRect(0, 0, 504, 405);
        QTest::newRow("wider than the zoom, 100 %") << 100 << 100 << false << QSize(560, 270) << QRect(112, 0, 336, 270);
        // The 2:1 dot is enlarged as a unit: 4 x 2 pixels per dot gives 1344 x 540.
        QTest::newRow("wide dots 2:1") << 200 << 100 << false << QSize(1366, 768) << QRect(11, 114, 1344, 540);
        // Too small for whole dots, so the picture shrinks in proportion: 300 * 270 / 336 = 241
        // high, with (300 - 241) / 2 = 29 above.
        QTest::newRow("smaller than one dot each") << 200 << 200 << false << QSize(300, 300) << QRect(0, 29, 300, 241);
        // The height limits: 768 * 336 / 270 rounds to 956, leaving 205 at the left.
        QTest::newRow("smooth: as large as fits") << 200 << 200 << true << QSize(1366, 768) << QRect(205, 0, 956, 768);
    }
    void thePictureKeepsItsShape() {
        QFETCH(int, zoomWidth);
        QFETCH(int, zoomHeight);
        QFETCH(bool, smooth);
        QFETCH(QSize, area);
        QFETCH(QRect, expected);
        ZoomGuard guard;
        DesktopSession().settings.zoomWidthPercent = zoomWidth;
        DesktopSession().settings.zoomHeightPercent = zoomHeight;
        DesktopSession().settings.smoothScaling = smooth;
        QCOMPARE(ScreenView::PictureRect(area), expected);
        // Smooth rows check the rectangle only, since Mismatches expects every widget pixel to
        // equal one single buffer pixel.
        if (smooth) return;
        // Shown: whole dots (each buffer pixel the same number of pixels) and
        // the border's colour around.
        BuildPalette(DesktopScreen());
        Ef9345Reset(DesktopMachine().ef9345);
        for (int col = 0; col < 40; ++col) DesktopMachine().ef9345.memory[col + 64 * 10] = static_cast<uint8_t>('A' + col % 26);
        DesktopMachine().ef9345.mat = 0x02 | 0x05;  // a coloured margin
        Ef9345SelectMode(DesktopMachine().ef9345);
        ScreenView view(DesktopScreen(), nullptr);
        view.resize(area);
        RenderPicture();
        DesktopScreen().changedRows = kAllCellRows;  // a new view takes the whole picture
        view.Present(false);
        QCOMPARE(Mismatches(view, false), 0);
        QVERIFY(DesktopScreen().pixels[0] != 0);  // the margin is not black here: its colour shows
    }
};

static QObject* MakeScreenViewTest() { return new ScreenViewTest; }
static DesktopSuiteRegistration screenViewSuite({"screen_view", MakeScreenViewTest, false, false});

#include "screen_view_test.moc"
#include "tests/support/desktop_record.h"
