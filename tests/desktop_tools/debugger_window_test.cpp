// The debugger window driven through its controls: steps, runs to a
// breakpoint, the memory tools, the field reading and the clipboard copy.
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QtTest>
#include <initializer_list>

#include "core/debugger/debugger.h"
#include "core/debugger/symbols.h"
#include "core/shell/save_state.h"
#include "core/z80/z80.h"
#include "desktop/window_texts.h"
#include "desktop/windows/debugger_window.h"
#include "tests/desktop_tools/tool_test_support.h"

namespace {
// Counts the calls of the presentFrame hook. It is not reset between tests, so a test notes the
// value and compares with it later.
int presentedFrames = 0;

// Writes the bytes one after another through MemWrite. The address has 16 bits, so a run that
// passes FFFF goes on at 0000.
void Poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) MemWrite(DesktopMachine(), address++, b);
}

// A missing or empty list gives an empty string, so a startsWith check fails instead of reading a
// null item.
QString FirstLine(QListWidget* list) { return list && list->count() ? list->item(0)->text() : QString(); }
}  // namespace

// Qt Test runs init before and cleanup after each test slot and each of its data rows, so no row
// inherits the machine of the one before. A slot sets up memory and registers, calls Open, and
// then works on the window's controls by id. w may be used only between Open and Close.
class DebuggerWindowTest : public QObject {
    Q_OBJECT

    ToolTestMachine machineSetUp;
    // Borrowed from the main window's tools and null while no window is open.
    DebuggerWindow* w = nullptr;

    // The cast is unchecked, so the id must belong to a button. click() runs the connected
    // handlers before it returns, and the results can be compared on the next line.
    void Click(int id) { static_cast<QAbstractButton*>(w->control(id))->click(); }
    void Type(int id, const char* text) { w->field(id)->setText(text); }
    QString Field(int id) { return w->field(id)->text(); }
    void Open() {
        mainWindow->tools().Open(Command::Debugger);
        w = mainWindow->tools().debugger();
        QVERIFY(w);
    }
    // Works with no window open too, so cleanup can call it after a test that has already closed
    // the window.
    void Close() {
        if (w) w->reject();
        // Deferred deletion normally waits for the event loop, which a test does not return to.
        // Sending these events here destroys the window at once, after which w must not be used.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = nullptr;
    }

private slots:
    void init() {
        machineSetUp.SetUp();
        // The hook is a lambda without captures, which is why the counter is a global.
        DesktopSession().host.presentFrame = [](void*) { ++presentedFrames; };
        // Lines of the program list can show symbol names, so each test starts with none loaded.
        ClearSymbols(DesktopSession().symbols);
        // The test programs are placed from 4000 up and the stack grows down from 7F00, well clear
        // of them.
        DesktopMachine().cpu.pc = 0x4000;
        DesktopMachine().cpu.sp = 0x7F00;
    }
    void cleanup() {
        // The window is closed first because it works on the session and machine that TearDown
        // ends.
        Close();
        DesktopSession().host.presentFrame = nullptr;
        machineSetUp.TearDown();
    }

    void OpeningPausesAndClosingRestores_data() {
        QTest::addColumn<bool>("pausedBefore");
        QTest::newRow("running") << false;
        QTest::newRow("paused") << true;
    }
    void OpeningPausesAndClosingRestores() {
        QFETCH(bool, pausedBefore);
        // The state to be restored is the one in force when the window opens, so it is set before
        // Open.
        SetPause(DesktopSession().pause, DesktopSession().host, pausedBefore);
        Open();
        QVERIFY(DesktopSession().pause.paused);
        SetPause(DesktopSession().pause, DesktopSession().host, false);  // the pause menu has no effect while the window is open
        QVERIFY(DesktopSession().pause.paused);
        DebuggerWindow* first = w;
        mainWindow->tools().Open(Command::Debugger);  // a second F9 does nothing
        QCOMPARE(mainWindow->tools().debugger(), first);
        QVERIFY(static_cast<QRadioButton*>(w->control(937))->isChecked());  // "Next step" at every opening
        Close();
        // The attempt to resume while the window was open leaves no trace: the state from before
        // Open comes back, running or paused.
        QCOMPARE(DesktopSession().pause.paused, pausedBefore);
        QVERIFY(!mainWindow->tools().debugger());
    }

    // Every caption of the window's table reaches a control, in both languages.
    void CaptionsInBothLanguages_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("French") << int(kFrench);
        QTest::newRow("English") << int(kEnglish);
    }
    void CaptionsInBothLanguages() {
        QFETCH(int, language);
        // Set before Open, so the test covers a window opened in that language, not a change while
        // it is open.
        DesktopSession().settings.language = static_cast<Language>(language);
        Open();
        QCOMPARE(w->windowTitle(), QString::fromUtf8(CaptionText(debuggerCaptions, kCaptionTitle)));
        for (int k = 0; k < debuggerCaptions.count; ++k) {
            const Caption& c = debuggerCaptions.entries[k];
            // The title's entry belongs to no control; the window title was compared above.
            if (c.id == kCaptionTitle) continue;
            QWidget* control = w->control(c.id);
            QVERIFY2(control, qPrintable(QString::number(c.id)));
            // None of the three classes below derives from another, so at most one cast succeeds.
            // A control of some other kind leaves this empty and fails against its caption.
            QString shown;
            if (auto* g = qobject_cast<QGroupBox*>(control)) shown = g->title();
            if (auto* l = qobject_cast<QLabel*>(control)) shown = l->text();
            if (auto* b = qobject_cast<QAbstractButton*>(control)) shown = b->text();
            QCOMPARE(shown, QString::fromUtf8(TextIn(c.text, static_cast<Language>(language))));
        }
    }

    void NextStepOnNop() {
        Poke(0x4000, {0x00, 0x00});
        Open();
        QCOMPARE(Field(911), QString("4000"));
        // Noted after Open, so frames presented while the window opens can't satisfy the check
        // further down.
        int frames = presentedFrames;
        // No mode is chosen first: the window opens in "Next step", and this button carries out
        // the selected mode.
        Click(933);
        QCOMPARE(DesktopMachine().cpu.pc, uint16_t(0x4001));
        QCOMPARE(Field(911), QString("4001"));
        QVERIFY(FirstLine(w->list(971)).startsWith("4001"));
        QVERIFY(presentedFrames > frames);  // the screen is refreshed after the step
        // A single step is finished within the click and leaves no timer behind.
        QVERIFY(!w->timerRunning());
    }

    void NextLine_data() {
        QTest::addColumn<int>("opcode");
        QTest::addColumn<int>("expected");
        QTest::newRow("call") << 0xCD << 0x4003;  // CALL 4010h: back after the routine
        QTest::newRow("load") << 0x3E << 0x4002;  // LD A,10h: one step
        QTest::newRow("halt") << 0x76 << 0x4001;  // HALT: until an interrupt took it past
    }
    void NextLine() {
        QFETCH(int, opcode);
        QFETCH(int, expected);
        // One set of operand bytes serves all three rows. After CD the bytes 10 40 form the
        // address 4010; after 3E only 10 is used and the next instruction starts at 4002; 76 takes
        // none, so the program goes on at 4001.
        Poke(0x4000, {static_cast<uint8_t>(opcode), 0x10, 0x40, 0x00});
        Poke(0x4010, {0x00, 0x3C, 0xC9});  // NOP; INC A; RET
        DesktopMachine().cpu.iff = kIffIff1 | kIffIff2 | kIffMode1;  // the frame interrupt ends a HALT
        Open();
        // A value unlike any address in this program, so that a temporary stop written into the
        // field would show.
        Type(932, "1234");
        static_cast<QRadioButton*>(w->control(938))->setChecked(true);
        Click(933);
        QCOMPARE(Field(932), QString("1234"));  // the field keeps the user's breakpoint
        // The run may go on after the click returns, so this wait keeps handling events until the
        // debugger reports the stop.
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopSession().debugger.running, 10000);
        QVERIFY(!w->timerRunning());
        QCOMPARE(int(DesktopMachine().cpu.pc), expected);
        QCOMPARE(DesktopMachine().cpu.sp, uint16_t(0x7F00));  // the subroutine or the interrupt returned
        QCOMPARE(Field(911), QString::asprintf("%04X", expected));
        QVERIFY(FirstLine(w->list(971)).startsWith(QString::asprintf("%04X", expected)));
    }

    void StaticBreakpointStopsAfterFrameInterrupt() {
        Poke(0x4000, {0xFB, 0x18, 0xFE});  // EI; JR $
        // Interrupts start disabled with mode 1 selected; the EI at 4000 is what lets the frame
        // interrupt in.
        DesktopMachine().cpu.iff = kIffMode1;
        Open();
        // In interrupt mode 1 the Z80 calls address 0038, so the breakpoint is reached only when
        // an interrupt is accepted.
        Type(932, "0038");
        static_cast<QRadioButton*>(w->control(936))->setChecked(true);
        Click(933);
        QVERIFY(w->timerRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopSession().debugger.running, 20000);
        QCOMPARE(DesktopMachine().cpu.pc, uint16_t(0x0038));
        // The return address lies on the stack low byte first: 01 at SP and 40 at SP + 1 give
        // 4001, the address of the JR.
        QCOMPARE(MemRead(DesktopMachine(), DesktopMachine().cpu.sp) | MemRead(DesktopMachine(), DesktopMachine().cpu.sp + 1) << 8, 0x4001);  // taken from the loop
        QCOMPARE(Field(911), QString("0038"));
        QVERIFY(FirstLine(w->list(971)).startsWith("0038"));
        QCOMPARE(DesktopSession().debugger.breakpoint, uint16_t(0x0038));
    }

    void StepBackAndRunBack() {
        // LD A,1 then a loop: INC A; INC A; NOP; JR to the first INC A.
        Poke(0x4000, {0x3E, 0x01, 0x3C, 0x3C, 0x00, 0x18, 0xFB});
        Open();
        auto stopText = [this] { return static_cast<QLabel*>(w->control(DebuggerWindow::kStopText))->text(); };
        // Program counter before each step. A is 1 at index 1 and grows with each INC A passed: 2
        // at index 2, 3 at index 3, 4 at index 6 and 5 from index 7 on.
        const uint16_t path[] = {0x4000, 0x4002, 0x4003, 0x4004, 0x4005, 0x4002, 0x4003, 0x4004, 0x4005, 0x4002};
        // The loop visits the same addresses again, so the program counter can't tell index 2 from
        // index 6, both at 4003. The clock can.
        int64_t cycles[10] = {DesktopMachine().elapsedCycles};  // each position's clock
        for (int k = 1; k < 10; ++k) {
            Click(933);
            cycles[k] = DesktopMachine().elapsedCycles;
        }
        QCOMPARE(DesktopMachine().cpu.pc, path[9]);
        const int frames = presentedFrames;
        Click(DebuggerWindow::kStepBackButton);
        QCOMPARE(DesktopMachine().cpu.pc, path[8]);
        // A is the high byte of AF.
        QCOMPARE(DesktopMachine().cpu.af >> 8, 5);  // A as it was there
        QCOMPARE(Field(911), QString("4005"));
        QVERIFY(FirstLine(w->list(971)).startsWith("4005"));
        QVERIFY(presentedFrames > frames);
        QCOMPARE(static_cast<QAbstractButton*>(w->control(933))->shortcut(), QKeySequence(Qt::Key_F5));
        // Shortcuts react only in the active window, so it must be active before the keys are
        // sent.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        QTest::keyClick(focus, Qt::Key_F7);  // the shortcuts, beside Exec's (a button's shortcut clicks it shortly after)
        QTRY_COMPARE(DesktopMachine().elapsedCycles, cycles[7]);
        QCOMPARE(DesktopMachine().cpu.pc, path[7]);
        // Run back to the last time at 4003, then to the one before, then
        // to the start.
        Type(932, "4003");
        // From index 7 the nearest earlier visit to 4003 is index 6.
        Click(DebuggerWindow::kRunBackButton);
        QCOMPARE(DesktopMachine().elapsedCycles, cycles[6]);
        QCOMPARE(DesktopMachine().cpu.pc, path[6]);
        QCOMPARE(stopText(), QString::fromUtf8(DesktopSession().settings.language == kFrench ? "Arrêt : point d'arrêt" : "Stopped: breakpoint"));
        // Shift+F7 does the same as the button and goes on from index 6 to index 2, the first
        // visit to 4003.
        QTest::keyClick(focus, Qt::Key_F7, Qt::ShiftModifier);
        QTRY_COMPARE(DesktopMachine().elapsedCycles, cycles[2]);
        QCOMPARE(DesktopMachine().cpu.pc, path[2]);
        // There is no earlier visit to 4003, so the run ends at the first recorded position and
        // the stop text says so.
        Click(DebuggerWindow::kRunBackButton);
        QCOMPARE(DesktopMachine().elapsedCycles, cycles[0]);
        QCOMPARE(DesktopMachine().cpu.pc, path[0]);
        // The value A had before LD A,1 is back, so registers are restored along with the program
        // counter.
        QCOMPARE(DesktopMachine().cpu.af >> 8, 0);
        QCOMPARE(stopText(),
                 QString::fromUtf8(DesktopSession().settings.language == kFrench ? "Début de l'historique" : "At the start of the history"));
        Click(DebuggerWindow::kStepBackButton);  // nothing before
        QCOMPARE(DesktopMachine().cpu.pc, path[0]);
        // Forward again along the same path.
        for (int k = 1; k < 10; ++k) Click(933);
        QCOMPARE(DesktopMachine().cpu.pc, path[9]);
        // The clock equals that of the first pass: going back and stepping forward again neither
        // loses nor adds cycles.
        QCOMPARE(DesktopMachine().elapsedCycles, cycles[9]);
        QCOMPARE(DesktopMachine().cpu.af >> 8, 5);
    }

    // Stepping in the window leaves the machine exactly as the same steps
    // without it: drawing the screen after a step must not touch the video
    // processor's state (its row state and busy time, which the CPU reads).
    void WindowStepsAsPlainSteps_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<int>("steps");
        // The ROM's own start: it sets the video processor up, waiting on its
        // busy flag.
        QTest::newRow("ROM start") << 0x0000 << QByteArray() << 1500;
        // Polls the status register (the busy flag) and counts.
        QTest::newRow("status loop") << 0x4000 << QByteArray("\x3E\x20\xD3\x8F\xDB\xCF\x04\x18\xFB", 9) << 800;
        // EI; JR $: the frame interrupt and the row slots among the steps.
        QTest::newRow("interrupt loop") << 0x4000 << QByteArray("\xED\x56\xFB\x18\xFE", 5) << 2000;
    }
    void WindowStepsAsPlainSteps() {
        QFETCH(int, start);
        QFETCH(QByteArray, program);
        QFETCH(int, steps);
        Vg5000& m = DesktopMachine();
        // The ROM row has an empty program, so nothing is written for it.
        for (int k = 0; k < program.size(); ++k) MemWrite(m, static_cast<uint16_t>(0x4000 + k), static_cast<uint8_t>(program[k]));
        m.cpu.pc = static_cast<uint16_t>(start);
        // Taken once the program and the program counter are in place, so that both runs start
        // from the same state.
        const std::vector<uint8_t> begin = SaveStateCapture(m, kStateWhole);
        std::vector<uint16_t> plainPath;
        QVERIFY(DebuggerOpen(m, DesktopSession().debugger));
        for (int k = 0; k < steps; ++k) {
            DebugStep(m, DesktopSession().debugger);
            plainPath.push_back(m.cpu.pc);
        }
        DebuggerClose(DesktopSession().debugger, nullptr, nullptr, nullptr);
        const std::vector<uint8_t> plainEnd = SaveStateCapture(m, kStateWhole);
        // Puts the machine back to the common start. This comes before Open so that the window's
        // run begins from it as well.
        QVERIFY(SaveStateRestore(m, begin.data(), begin.size(), kSaveStateVersion, kStateWhole));
        Open();
        std::vector<uint16_t> windowPath;
        for (int k = 0; k < steps; ++k) {
            Click(933);
            windowPath.push_back(m.cpu.pc);
        }
        // The paths are compared as well as the end state, since two runs can part and still meet
        // again. A difference here also shows at which step they parted.
        QCOMPARE(windowPath, plainPath);
        QVERIFY2(SaveStateCapture(m, kStateWhole) == plainEnd, "the machine after the window's steps");
    }

    void InactiveRunsUntilStop() {
        Poke(0x4000, {0x00, 0x18, 0xFD});  // NOP; JR to the NOP
        Open();
        Type(932, "4001");  // passed all the time, ignored in this mode
        static_cast<QRadioButton*>(w->control(935))->setChecked(true);
        Click(933);
        // qWait keeps handling events, so the run really advances during this time instead of
        // standing still.
        QTest::qWait(350);
        QVERIFY(DesktopSession().debugger.running);
        QVERIFY(w->timerRunning());
        Click(934);
        QVERIFY(!DesktopSession().debugger.running);
        QVERIFY(!w->timerRunning());
        // The stop can fall before either instruction of the loop: the NOP at 4000 or the JR at
        // 4001.
        QVERIFY(DesktopMachine().cpu.pc == 0x4000 || DesktopMachine().cpu.pc == 0x4001);
    }

    void StepOutAndWatch_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("stop");
        // Step out of the routine at 4010 (which calls another) back to 4003.
        QTest::newRow("step out") << int(DebuggerWindow::kStepOutRadio) << 0x4010 << 0x4003;
        // Watch 5000: stops after the LD (5000h),A that changes it.
        QTest::newRow("watch") << int(DebuggerWindow::kWatchRadio) << 0x4030 << 0x4037;
    }
    // The step out row passes a nested routine: the RET at 4021 returns to 4014 and must not stop
    // the run; only the RET at 4014 leads to 4003. The watch row runs 4030, 4031, 4032 and 4034,
    // where the three-byte store ends at 4037.
    void StepOutAndWatch() {
        QFETCH(int, radio);
        QFETCH(int, start);
        QFETCH(int, stop);
        Poke(0x4000, {0xCD, 0x10, 0x40, 0x00, 0x18, 0xFE});  // CALL 4010h; NOP; JR $
        Poke(0x4010, {0x00, 0xCD, 0x20, 0x40, 0xC9});        // NOP; CALL 4020h; RET
        Poke(0x4020, {0x00, 0xC9});                          // NOP; RET
        Poke(0x4030, {0x00, 0x00, 0x3E, 0x07, 0x32, 0x00, 0x50, 0x18, 0xFE});  // ...; LD (5000h),A; JR $
        // The watched byte starts at 0 so that storing 07 is a change.
        MemWrite(DesktopMachine(), 0x5000, 0);
        // As if 4010 had been called from 4000.
        DesktopMachine().cpu.sp = 0x7EFE;
        // Low byte first, so the RET takes 4003 and leaves SP at 7F00.
        Poke(0x7EFE, {0x03, 0x40});
        DesktopMachine().cpu.pc = static_cast<uint16_t>(start);
        Open();
        // Neither program passes through 0000, so the breakpoint can't be what stops the run.
        Type(932, "0000");
        Type(DebuggerWindow::kWatchField, "5000");
        static_cast<QRadioButton*>(w->control(radio))->setChecked(true);
        Click(933);
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopSession().debugger.running, 10000);
        QCOMPARE(int(DesktopMachine().cpu.pc), stop);
        QVERIFY(!static_cast<QLabel*>(w->control(DebuggerWindow::kStopText))->text().isEmpty());
    }

    void BreakpointFieldReading_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("stops at X") << "12X4" << "0012";
        QTest::newRow("empty") << "" << "0000";
        QTest::newRow("five digits") << "123456" << "1234";
        QTest::newRow("prefix within the four") << " 0x3f" << "0003";
        QTest::newRow("minus") << "-1" << "FFFF";
    }
    // Only the first four characters count, and reading ends at the first one that is no hex
    // digit. " 0x3f" is cut to " 0x3" and gives 3, "12X4" gives 12, and "-1" wraps to FFFF in 16
    // bits. The field is then rewritten with four digits.
    void BreakpointFieldReading() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Poke(0x4000, {0x00});
        Open();
        w->field(932)->setText(typed);
        Click(933);  // "Next step": reads the field, then steps
        QCOMPARE(Field(932), shown);
        QCOMPARE(DesktopSession().debugger.breakpoint, uint16_t(shown.toUInt(nullptr, 16)));
    }

    void Modify_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("next");
        QTest::newRow("wraps at FFFF") << "FFFF" << "0000";
        QTest::newRow("ROM byte") << "0000" << "0001";
        QTest::newRow("RAM byte") << "4000" << "4001";
    }
    void Modify() {
        QFETCH(QString, address);
        QFETCH(QString, next);
        Open();
        const uint16_t at = static_cast<uint16_t>(address.toUInt(nullptr, 16));
        Type(944, address.toLatin1().constData());
        // Writes the byte at the address, moves the address on by one and shows the byte found
        // there, so a series of bytes can be entered with repeated clicks.
        Type(947, "C9");
        Click(948);
        QCOMPARE(Field(944), next);
        QCOMPARE(DesktopSession().debugger.memoryAddress, uint16_t(next.toUInt(nullptr, 16)));
        QVERIFY(FirstLine(w->list(941)).startsWith(next));
        // The two lists print the same address in different case: capitals in 941, small letters
        // in 942.
        QVERIFY(FirstLine(w->list(942)).startsWith(next.toLower()));
        // The cast makes FFFF + 1 become 0000, as the window's address does. The row for FFFF
        // checks only this advance, since neither comparison below applies to it.
        QCOMPARE(Field(947), QString::asprintf("%02X", MemRead(DesktopMachine(), static_cast<uint16_t>(at + 1))));
        if (at < 0x4000) QCOMPARE(DesktopMachine().rom[at], uint8_t(0xC9));  // the ROM image is patched
        if (at == 0x4000) QCOMPARE(MemRead(DesktopMachine(), at), uint8_t(0xC9));
    }

    void FillWritesOnlyFromRamOn() {
        Open();
        Type(950, "3800");
        Type(953, "00");
        const uint8_t romByte = MemRead(DesktopMachine(), 0x3900);
        // A value other than the fill byte, so the 0 read back later proves that the fill wrote
        // here.
        Poke(0x4100, {0x55});
        Click(954);
        QCOMPARE(MemRead(DesktopMachine(), 0x3900), romByte);
        QCOMPARE(MemRead(DesktopMachine(), 0x4100), uint8_t(0));
        // The address is kept as typed, although nothing below 4000 was written.
        QCOMPARE(DesktopSession().debugger.loadAddress, uint16_t(0x3800));
        QCOMPARE(DesktopSession().debugger.fillByte, uint8_t(0));
    }

    void LoadBinaryFile_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("file chosen") << true;
        QTest::newRow("dialog cancelled") << false;
    }
    void LoadBinaryFile() {
        QFETCH(bool, choose);
        const std::string file = machineSetUp.dir().File("prog.bin");
        TempDir::Write(file, {0x3E, 0x2A, 0xC9});
        Open();
        Type(950, "5000");
        // The answer has to be prepared before the click, because the click returns only after the
        // dialog is closed. An empty name stands for cancelling.
        auto seen = AnswerNextFileDialog(choose ? QString::fromStdString(file) : QString());
        Click(951);
        QVERIFY(*seen);
        QCOMPARE(DesktopSession().debugger.loadAddress, uint16_t(0x5000));  // read before the dialog
        // After a cancelled dialog the three bytes must still be the zeros they held before.
        const uint8_t expected[3] = {uint8_t(choose ? 0x3E : 0), uint8_t(choose ? 0x2A : 0), uint8_t(choose ? 0xC9 : 0)};
        for (int k = 0; k < 3; ++k) QCOMPARE(MemRead(DesktopMachine(), static_cast<uint16_t>(0x5000 + k)), expected[k]);
    }

    void ClosingSavesMemoryFields() {
        Open();
        Type(944, "1234");
        Type(950, "5678");
        // No button is pressed after typing: closing alone has to take the three fields over.
        // Small hex digits are accepted.
        Type(953, "9a");
        Close();
        QCOMPARE(DesktopSession().debugger.memoryAddress, uint16_t(0x1234));
        QCOMPARE(DesktopSession().debugger.loadAddress, uint16_t(0x5678));
        QCOMPARE(DesktopSession().debugger.fillByte, uint8_t(0x9A));
    }

    void PortListShowsHeldKey() {
        DesktopMachine().portLatch[0x81] = 0x7F;  // "A" held: row 1, bit 7
        Open();
        QListWidget* ports = w->list(961);
        QCOMPARE(ports->count(), 3);
        // The line gives the address of the first port and then the bytes in port order: ff for
        // 80, then the 7f set above for 81.
        QVERIFY(ports->item(0)->text().startsWith("0080\tff\t7f\t"));
        QVERIFY(ports->item(1)->text().startsWith("00a0"));
        QVERIFY(ports->item(2)->text().startsWith("00c0"));
    }

    void CopyDumpLines_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void CopyDumpLines() {
        QFETCH(bool, confirm);
        // 48 bytes fill three dump lines of 16. The letters start again after Z, which is why the
        // second line ends in ABCDEF.
        for (int k = 0; k < 48; ++k) MemWrite(DesktopMachine(), static_cast<uint16_t>(0x4000 + k), static_cast<uint8_t>('A' + k % 26));
        // Set before Open, which makes the dump begin at this address.
        DesktopSession().debugger.memoryAddress = 0x4000;
        Open();
        // A known text, so that after Cancel it can be seen that the clipboard was left alone.
        QGuiApplication::clipboard()->setText("before");
        QListWidget* dump = w->list(942);
        dump->clearSelection();
        // Makes the first line the anchor from which the Shift click extends the selection.
        dump->setCurrentRow(0);
        QRect third = dump->visualItemRect(dump->item(2));
        auto seen = AnswerNextBox(confirm ? QMessageBox::Ok : QMessageBox::Cancel);
        // Shift extends the selection from the first line to the third.
        QTest::mouseClick(dump->viewport(), Qt::LeftButton, Qt::ShiftModifier, third.center());
        // Shift is held here too, since a plain press would reduce the selection to the third line
        // before the copy.
        QTest::mouseDClick(dump->viewport(), Qt::LeftButton, Qt::ShiftModifier, third.center());
        QTRY_VERIFY(seen->shown);
        QCOMPARE(seen->text, QString::fromUtf8(Text(windowTexts[kCopySelectionQuestion])));
        QCOMPARE(dump->selectedItems().size(), 3);
        const QString got = QGuiApplication::clipboard()->text();
        if (!confirm) {
            QCOMPARE(got, QString("before"));
            return;
        }
        QCOMPARE(got,
                 QString("4000 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP\r\n"
                         "4010 51 52 53 54 55 56 57 58 59 5a 41 42 43 44 45 46  QRSTUVWXYZABCDEF\r\n"
                         "4020 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 55 56  GHIJKLMNOPQRSTUV\r\n"));
    }

    void SymbolFile() {
        // The first line is valid and the second is not, so the empty symbol list checked below
        // shows that a file is taken whole or not at all.
        TempDir::Write(machineSetUp.dir().File("bad.sym"),
                       {'s', 't', 'a', 'r', 't', ' ', 'E', 'Q', 'U', ' ', '0', '4', '0', '0', '0', 'H', '\n',
                        'n', 'o', 't', ' ', 'a', ' ', 's', 'y', 'm', 'b', 'o', 'l', '\n'});
        // Two spellings of a definition: a name without a colon, EQU and a value ending in H, and
        // a name with a colon, equ and a value starting with 0x.
        TempDir::Write(machineSetUp.dir().File("good.sym"),
                       {'s', 't', 'a', 'r', 't', ' ', 'E', 'Q', 'U', ' ', '0', '4', '0', '0', '0', 'H', '\n',
                        'p', 'a', 'r', 't', ':', ' ', 'e', 'q', 'u', ' ', '0', 'x', '4', '0', '1', '0', '\n'});
        Poke(0x4000, {0xC3, 0x10, 0x40});  // JP 4010h
        Open();
        auto seen = AnswerNextBox(QMessageBox::Ok);
        // Loads by path, without the file dialog; the box prepared above answers the error
        // message.
        w->LoadSymbols(QString::fromStdString(machineSetUp.dir().File("bad.sym")));
        QVERIFY(seen->shown);
        QVERIFY(seen->text.contains("line 2"));
        QVERIFY(DesktopSession().symbols.symbols.empty());  // a refused file changes nothing
        w->LoadSymbols(QString::fromStdString(machineSetUp.dir().File("good.sym")));
        QCOMPARE(DesktopSession().symbols.symbols.size(), size_t(2));
        // The line for 4000 carries its own label "start:" and, because the JP leads to 4010, the
        // name of its target as "-> part".
        const QString line = FirstLine(w->list(971));
        QVERIFY2(line.contains("start:") && line.contains("-> part"), qPrintable(line));
    }
};

// Supplies a main that creates the application object and runs the slots. The Q_OBJECT class
// stands in this source file, so its moc output is included below, after the class definition.
QTEST_MAIN(DebuggerWindowTest)
#include "debugger_window_test.moc"
#include "tests/support/desktop_record.h"
