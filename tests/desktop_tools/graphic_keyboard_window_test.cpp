// The graphic keyboard: mouse presses and releases on the key buttons
// against the keyboard rows in portLatch, keys left held, the shift pair,
// DELTA's interrupt, the missing picture, and the buttons' places on the
// keyboard picture.
#include <QLabel>
#include <QFontMetrics>
#include <QtTest>
#include <cctype>
#include <vector>

#include "core/keyboard/key_table.h"
#include "desktop/window_texts.h"
#include "core/z80/z80.h"
#include "desktop/windows/graphic_keyboard_window.h"
#include "desktop/windows/key_button.h"
#include "desktop/windows/key_pictures.h"
#include "desktop/windows/window_support.h"
#include "tests/desktop_tools/tool_test_support.h"

namespace {
// Indices into keyTable, not matrix codes. The two shift keys have their own entries but share one
// matrix position, which ShiftPair relies on.
constexpr int kCtrl = 0;
constexpr int kKeyA = 22;
constexpr int kKeyC = 50;
constexpr int kLeftShift = 58;
constexpr int kRightShift = 60;

// The key's bit in its keyboard row, 0 while down.
bool Down(int key) {
    // The high nibble of the code picks the row and the low three bits the bit in it. A is row 1,
    // bit 7, so the test reads portLatch[0x81] with mask 0x80. DELTA's code is 0xFF, which names
    // none of the eight rows, so it must not be passed here.
    const uint8_t code = keyTable[key].matrixCode;
    return (DesktopMachine().portLatch[0x80 + (code >> 4)] & (1u << (code & 7))) == 0;
}

// Stands in for PaintKeyboardPicture through keyboardPictureSource; a null image is how a picture
// that cannot be had looks to the window.
QImage NoPicture() { return QImage(); }

// The firmware's decoding table after label (8 rows of 8 key codes by
// matrix bit); empty when the source cannot be read.
std::vector<std::vector<int>> FirmwareKeyTable(const QString& label) {
    QFile file(QStringLiteral(KORVEX_SOURCE_DIR "/firmware/system/keyboard.asm"));
    std::vector<std::vector<int>> rows;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return rows;
    const QStringList lines = QString::fromLatin1(file.readAll()).split('\n');
    // The label has to be alone on its line, apart from trailing blanks; indexOf gives -1 when
    // there is none.
    int at = static_cast<int>(lines.indexOf(QRegularExpression("^" + label + ":\\s*$")));
    if (at < 0) return rows;
    // The optional 0 is the one assemblers want before a leading letter: 0FFh and 41h are captured
    // as FF and 41.
    static const QRegularExpression hexByte("0?([0-9A-Fa-f]{2})h");
    // The table ends after 8 rows or at the first line that is not a db, a blank or comment-only
    // line included. Fewer than 8 rows may come back, so the caller checks the count.
    for (int k = at + 1; k < lines.size() && rows.size() < 8; ++k) {
        // The comment is cut off first, or a hex number written in it would count as a table
        // entry.
        const QString code = lines[k].section(';', 0, 0).trimmed();
        if (!code.startsWith("db")) break;
        std::vector<int> row;
        for (auto m = hexByte.globalMatch(code); m.hasNext();) row.push_back(m.next().captured(1).toInt(nullptr, 16));
        rows.push_back(row);
    }
    return rows;
}
}  // namespace

class GraphicKeyboardWindowTest : public QObject {
    Q_OBJECT

    ToolTestMachine machineSetUp;
    // Set by Open and good only until the window closes: the close leads to a deferred delete, so
    // a test that closes must call Open again before using it.
    GraphicKeyboardWindow* w = nullptr;

    void Open() {
        mainWindow->tools().Open(Command::GraphicKeyboard);
        w = mainWindow->tools().graphicKeyboard();
        QVERIFY(w);
    }
    QWidget* Key(int key) { return w->button(key); }
    // Presses and releases at the button's centre. A key that was up ends up again, and one left
    // held is let go.
    void Click(int key) { QTest::mouseClick(Key(key), Qt::LeftButton); }
    // Press on the key, release away from it: the key stays held.
    void Hold(int key) {
        // The release point is relative to the button's own corner, so -40, -40 is outside it
        // whatever the key.
        QTest::mousePress(Key(key), Qt::LeftButton);
        QTest::mouseRelease(Key(key), Qt::LeftButton, Qt::NoModifier, QPoint(-40, -40));
    }

private slots:
    void init() { machineSetUp.SetUp(); }
    void cleanup() {
        // The window is asked from the tools, not taken from w, since a test may have closed it
        // already or opened none.
        if (GraphicKeyboardWindow* open = mainWindow->tools().graphicKeyboard()) open->close();
        // Deferred deletes wait for an event loop, which is not running here; sending them by hand
        // destroys the window before the machine is torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = nullptr;
        // MissingPictureIsReportedAndKeysWork replaces this global. Putting it back here also
        // covers a test that left early on a failed check.
        keyboardPictureSource = PaintKeyboardPicture;
        machineSetUp.TearDown();
    }

    // No key over the machine's name, the whole title beside the frame's
    // buttons, the hint under the picture. Saved for a person to look at.
    void NameClearTitleWholeAndHintShown() {
        for (int key = 0; key < kMatrixKeyCount; ++key)
            QVERIFY2(!GraphicKeyboardRect(key).intersects(KeyboardLogoRect()), keyTable[key].name);
        QVERIFY(QRect(0, 0, kKeyboardPictureWidth, kKeyboardPictureHeight).contains(KeyboardLogoRect()));
        for (Language language : {kFrench, kEnglish}) {
            // Set before Open, because the window's texts are compared in this language right
            // after it opens.
            DesktopSession().settings.language = language;
            Open();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            const int titleRoom = 140;  // the frame's icon and buttons
            // The title is measured in the application's widget font, and titleRoom is added for
            // what shares the title bar with it.
            QVERIFY2(QFontMetrics(QApplication::font("QWidget")).horizontalAdvance(w->windowTitle()) + titleRoom <= w->width(),
                     qPrintable(w->windowTitle()));
            QLabel* hint = nullptr;
            // The hint is recognised by its text in the current language; if no label carries it,
            // hint stays null and the next check fails.
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->text() == QString::fromUtf8(Text(graphicKeyboardTexts[kGraphicKeyboardHint]))) hint = l;
            QVERIFY(hint && hint->isVisible());
            QVERIFY(w->rect().contains(hint->geometry()));
            QVERIFY(hint->geometry().top() >= kKeyboardPictureHeight);
            QString path = QString::fromUtf8(KORVEX_BINARY_DIR "/tests/desktop_tools/graphic-keyboard-%1.png")
                               .arg(language == kEnglish ? "en" : "fr");
            QVERIFY(w->grab().save(path));
            qInfo("screenshot for a person to look at: %s", qPrintable(path));
            // The window must be gone before the next round, as Open on a window still open would
            // keep the one in the old language.
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        DesktopSession().settings.language = kFrench;
    }

    void PressAndReleaseOverTheKey() {
        Open();
        QVERIFY(w->hasPicture());
        QTest::mousePress(Key(kKeyA), Qt::LeftButton);
        QVERIFY(Down(kKeyA));
        // Comparing the whole byte also shows that the other seven keys of the row are up.
        QCOMPARE(DesktopMachine().portLatch[0x81], uint8_t(0x7F));  // row 1, bit 7 only
        QVERIFY(w->button(kKeyA)->ShowsPressed());
        QTest::mouseRelease(Key(kKeyA), Qt::LeftButton);
        QVERIFY(!Down(kKeyA));
        // The window keeps its own state beside the matrix: -1 for a key it does not hold, whereas
        // CTRL left held reads 0 in the next test.
        QCOMPARE(w->keyDownState(kKeyA), -1);
        QVERIFY(!w->button(kKeyA)->ShowsPressed());
    }

    void ReleasedElsewhereStaysHeld() {
        Open();
        Hold(kCtrl);
        QVERIFY(Down(kCtrl));
        QCOMPARE(w->keyDownState(kCtrl), 0);
        QVERIFY(w->button(kCtrl)->ShowsPressed());  // drawn pressed after the mouse left it
        QTest::mousePress(Key(kKeyC), Qt::LeftButton);
        QVERIFY(Down(kCtrl) && Down(kKeyC));  // CTRL and C together
        QTest::mouseRelease(Key(kKeyC), Qt::LeftButton);
        QVERIFY(Down(kCtrl) && !Down(kKeyC));
        // A full click on a held key ends the hold, so the release over the button raises the
        // matrix bit again.
        Click(kCtrl);
        QVERIFY(!Down(kCtrl));
        QVERIFY(!w->button(kCtrl)->ShowsPressed());
    }

    void ShiftPair_data() {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("clicked");
        QTest::newRow("left held, right clicked") << kLeftShift << kRightShift;
        QTest::newRow("right held, left clicked") << kRightShift << kLeftShift;
    }
    void ShiftPair() {
        QFETCH(int, held);
        QFETCH(int, clicked);
        Open();
        Hold(held);
        Click(clicked);
        // Letting go of the clicked shift must not raise the bit while the other shift still holds
        // it.
        QVERIFY(Down(held));  // the shared position stays down for the held key
        // Down(clicked) would be true here, since it reads the same bit; only the window's own
        // state tells the two keys apart.
        QCOMPARE(w->keyDownState(clicked), -1);
        Click(held);
        QVERIFY(!Down(held));
        QVERIFY(!Down(clicked));
    }

    void DeltaRaisesNmiOnPress() {
        Open();
        // Known values make the interrupt's effect exact: the Z80 pushes PC, taking SP from 0x7F00
        // to 0x7EFE, and jumps to 0x0066.
        DesktopMachine().cpu.pc = 0x4000;
        DesktopMachine().cpu.sp = 0x7F00;
        const uint8_t rows[8] = {DesktopMachine().portLatch[0x80], DesktopMachine().portLatch[0x81], DesktopMachine().portLatch[0x82],
                                 DesktopMachine().portLatch[0x83], DesktopMachine().portLatch[0x84], DesktopMachine().portLatch[0x85],
                                 DesktopMachine().portLatch[0x86], DesktopMachine().portLatch[0x87]};
        QTest::mousePress(Key(kKeyDelta), Qt::LeftButton);
        QCOMPARE(DesktopMachine().cpu.pc, uint16_t(0x0066));
        QCOMPARE(DesktopMachine().cpu.sp, uint16_t(0x7EFE));
        // The return address lies low byte first: 0x00 at 0x7EFE and 0x40 at 0x7EFF give 0x4000.
        QCOMPARE(MemRead(DesktopMachine(), 0x7EFE) | MemRead(DesktopMachine(), 0x7EFF) << 8, 0x4000);
        QTest::mouseRelease(Key(kKeyDelta), Qt::LeftButton);
        QCOMPARE(DesktopMachine().cpu.pc, uint16_t(0x0066));  // the release does nothing
        // A second interrupt on the release would have pushed again and left SP at 0x7EFC.
        QCOMPARE(DesktopMachine().cpu.sp, uint16_t(0x7EFE));
        for (int r = 0; r < 8; ++r) QCOMPARE(DesktopMachine().portLatch[0x80 + r], rows[r]);  // not in the matrix
    }

    void ClosingLeavesKeysHeld() {
        Open();
        Hold(kKeyA);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!mainWindow->tools().graphicKeyboard());
        // The matrix bit belongs to the machine, so it outlives the window that set it.
        QVERIFY(Down(kKeyA));
        Open();  // a new window starts with every key released on its side
        QCOMPARE(w->keyDownState(kKeyA), -1);
        // The two states now differ: the new window counts A as released while the machine still
        // sees it down.
        QVERIFY(Down(kKeyA));
    }

    void SecondOpenDoesNothing() {
        Open();
        GraphicKeyboardWindow* first = w;
        mainWindow->tools().Open(Command::GraphicKeyboard);
        // The same pointer shows that the open window was kept, not replaced.
        QCOMPARE(mainWindow->tools().graphicKeyboard(), first);
    }

    void MissingPictureIsReportedAndKeysWork() {
        keyboardPictureSource = NoPicture;
        // Has to be armed before Open, because the box comes up while Open is running.
        auto seen = AnswerNextBox(QMessageBox::Ok);
        Open();
        QVERIFY(seen->shown);
        QCOMPARE(seen->text, QString::fromUtf8(Text(kKeyboardPictureFailed)));
        QCOMPARE(seen->title, QString::fromLatin1(kErrorTitle));
        QVERIFY(!w->hasPicture());
        Click(kKeyA);
        QVERIFY(!Down(kKeyA));
        QTest::mousePress(Key(kKeyA), Qt::LeftButton);
        QVERIFY(Down(kKeyA));
        QTest::mouseRelease(Key(kKeyA), Qt::LeftButton);
    }

    void TitleInBothLanguages_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("French") << int(kFrench) << " KORVEX - Clavier du VG5000";
        QTest::newRow("English") << int(kEnglish) << " KORVEX - VG5000 keyboard";
    }
    void TitleInBothLanguages() {
        QFETCH(int, language);
        QFETCH(QString, title);
        DesktopSession().settings.language = static_cast<Language>(language);
        Open();
        QCOMPARE(w->windowTitle(), title);
    }

    // The buttons lie inside the picture, apart from each other, with the
    // sizes of their caps, and the picture shows each cap where its button is.
    void ButtonsFallOnThePicture() {
        const QImage picture = PaintKeyboardPicture();
        QCOMPARE(picture.size(), QSize(kKeyboardPictureWidth, kKeyboardPictureHeight));
        for (int key = 0; key < kMatrixKeyCount; ++key) {
            const QRect r = GraphicKeyboardRect(key);
            QVERIFY2(picture.rect().contains(r), keyTable[key].name);
            // A difference of one pixel between the button and its cap is accepted, in width here
            // and in height below.
            QVERIFY2(qAbs(r.width() - KeyCapSize(key).width()) <= 1, keyTable[key].name);
            QVERIFY2(qAbs(r.height() - KeyCapSize(key).height()) <= 1, keyTable[key].name);
            // Starting at key + 1 compares each pair once and never a key with itself.
            for (int other = key + 1; other < kMatrixKeyCount; ++other)
                QVERIFY2(!r.intersects(GraphicKeyboardRect(other)), keyTable[key].name);
            const QImage cap = KeyCapPicture(key).toImage();
            // One pixel is sampled, in the middle column three rows below the top edge, at the
            // same place on the button and on the cap.
            const QPoint inside(r.left() + r.width() / 2, r.top() + 3);
            const QPoint capInside(cap.width() / 2, 3);
            QCOMPARE(QColor(picture.pixel(inside)), QColor(cap.pixel(capInside)));
        }
    }

    // The caps show what the firmware types: the plain table's character,
    // and the shifted table's above it (letters only show their capital).
    void LegendsFollowTheFirmwareTables() {
        const auto plain = FirmwareKeyTable("key_base");
        const auto shifted = FirmwareKeyTable("key_shift");
        // A source that could not be read gives no rows, so this fails before the loop indexes
        // them.
        QCOMPARE(plain.size(), size_t(8));
        QCOMPARE(shifted.size(), size_t(8));
        int checked = 0;
        for (int key = 0; key < kMatrixKeyCount; ++key) {
            const uint8_t code = keyTable[key].matrixCode;
            // 0xFF would index row 15 of tables that have 8.
            if (code == 0xFF) continue;  // DELTA
            QVERIFY(plain[code >> 4].size() == 8 && shifted[code >> 4].size() == 8);
            const int typed = plain[code >> 4][code & 7], typedShifted = shifted[code >> 4][code & 7];
            const QByteArray legend(keyLegends[key].plain), legendShifted(keyLegends[key].shifted);
            const bool printable = typed > 0x20 && typed < 0x7F;
            // Holds both ways: a key that types a visible ASCII character has exactly that one
            // character as legend, and any other key, the space included, must not have such a
            // legend.
            QVERIFY2(printable == (legend.size() == 1 && legend[0] < 0x7F && legend != "\x20"), keyTable[key].name);
            if (!printable) continue;
            QCOMPARE(int(legend[0]), typed);
            if (std::isalpha(typed))
                QVERIFY(legendShifted.isEmpty());
            else
                QCOMPARE(legendShifted, QByteArray(1, static_cast<char>(typedShifted)));
            ++checked;
        }
        // The count keeps the test from passing when the loop skipped keys it should have
        // compared.
        QCOMPARE(checked, 47);  // 26 letters, 10 digits and 11 signs
    }

    void MappingButtonsApart() {
        for (int key = 0; key < kKeyCount; ++key) {
            const KeyButtonPlace& a = keyMapPlaces[key];
            // A width of 0 marks an entry without a button; it has no cap or place to check.
            if (a.width == 0) {
                QVERIFY(key == 68 || key == 74);  // only the second fire buttons have none
                continue;
            }
            // Joystick entries come in groups of six with the fire button at offset 4, so the
            // entries 4 and 10 past the first one are fire buttons.
            bool fire = key >= kKeyFirstJoystick && (key - kKeyFirstJoystick) % 6 == 4;
            if (fire)
                QCOMPARE(KeyMapCapIndex(key), -1);  // a caption, no cap
            else
                QVERIFY(KeyMapCapIndex(key) >= 0 && KeyMapCapIndex(key) < kMatrixKeyCount);
            // The right and bottom edges have to stay within 385 by 155; the height is the same
            // for all buttons, so only the width comes from the table.
            QVERIFY2(a.x + a.width <= 385 && a.y + kKeyButtonHeight <= 155, keyTable[key].name);
            const QRect ra(a.x, a.y, a.width, kKeyButtonHeight);
            for (int other = key + 1; other < kKeyCount; ++other) {
                const KeyButtonPlace& b = keyMapPlaces[other];
                if (b.width) QVERIFY2(!ra.intersects(QRect(b.x, b.y, b.width, kKeyButtonHeight)), keyTable[key].name);
            }
        }
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(GraphicKeyboardWindowTest)
#include "graphic_keyboard_window_test.moc"
#include "tests/support/desktop_record.h"
