// The debugger window: Z80 registers, cycle counters, port latches, the code
// at pc, execution control (the four run modes plus step out and watch, a
// breakpoint, a 100 ms run timer, Step back and Run back through the
// history of the debugger's steps), the memory tools (code list and dump of
// any address, patch, binary load, 4 KB fill), the EF9345 registers and
// memory, copy of list lines to the clipboard, and a symbol file for labels.
//
// The logic is the core's (core/debugger); this window shows what it leaves
// in the machine and calls it from its buttons and its timer. The machine
// is paused while the window is open, and its pause state is given back on
// closing.
#pragma once

#include <QDialog>
#include <QHash>
#include <QTimer>

#include "core/shell/step_back.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
struct Desktop;

class DebuggerWindow : public QDialog {
    Q_OBJECT
public:
    DebuggerWindow(Desktop& desktop, QWidget* owner);
    ~DebuggerWindow() override;

    // Control by the id of the window's layout (910-993, 900-906), or by one
    // of the extra ids below; null when there is none.
    QWidget* control(int id) const { return controls_.value(id, nullptr); }
    QLineEdit* field(int id) const;
    QListWidget* list(int id) const;
    bool timerRunning() const { return runTimer_.isActive(); }

    void SetTexts();
    void RefreshRegisters();
    void RefreshCode();
    void RefreshMemory();
    void ShowBreakpoint();
    // Reads the symbol file at path; errors are shown in a box.
    void LoadSymbols(const QString& path);
    // A double click in one of the five lists: asks, then copies its
    // selected lines.
    void CopyToClipboard(QListWidget* list);

    // The extra controls.
    static constexpr int kStepOutRadio = 9391;
    static constexpr int kWatchRadio = 9392;
    static constexpr int kWatchField = 9393;
    static constexpr int kStopText = 9394;
    static constexpr int kSymbolButton = 9395;
    static constexpr int kSymbolText = 9396;
    static constexpr int kStepBackButton = 9380;
    static constexpr int kRunBackButton = 9381;

protected:
    void done(int result) override;

private:
    void Build();
    void Exec();
    void Stop();
    void Tick();
    void StepBack();
    void RunBack();
    void AfterStep();
    void Modify();
    void LoadBinary();
    void Fill();
    void AskSymbolFile();
    void ShowStopReason();

    Desktop& desktop_;
    QHash<int, QWidget*> controls_;
    QButtonGroup* modes_ = nullptr;
    QTimer runTimer_;
    StepHistory history_;
    bool historyLost_ = false;  // the last step back found the history broken  // from the opening: what Step back and Run back go through
    bool closing_ = false;
};

// Opens a window owned by owner (F9, the Debugger command); null when the
// debugger cannot start (the machine is already held by another run).
DebuggerWindow* OpenDebuggerWindow(Desktop& desktop, QWidget* owner);
