// Modal dialogs and boxes: made on the heap and reached through a guard,
// since the window a dialog belongs to may close while it is open and
// delete it with its children. The open ones are listed, so that a signal
// can close them all as Cancel before the program closes.
#pragma once

#include <QDialog>
#include <QPointer>

// dialog->exec(), the dialog listed while it runs; QDialog::Rejected when it
// went with its owner meanwhile, or at once when the program is closing on
// a signal (nobody is there to answer).
int ExecModal(QDialog* dialog);
// Whether any ExecModal is still running.
bool ModalOpen();
// Every open modal dialog rejected (Cancel) and any open menu closed; true
// when there was one.
bool CancelOpenModals();

// From the first SIGTERM or SIGINT on, no question is asked: boxes and file
// dialogs answer Cancel without showing.
void SetClosingOnSignal();
bool ClosingOnSignal();

// Owns a dialog made on the heap: deleted at the end of the scope unless
// its owner took it first.
template <class Dialog>
class HeapModal {
public:
    explicit HeapModal(Dialog* dialog) : dialog_(dialog) {}
    ~HeapModal() { delete dialog_.data(); }
    HeapModal(const HeapModal&) = delete;
    HeapModal& operator=(const HeapModal&) = delete;

    int Exec() { return ExecModal(dialog_.data()); }
    // Null once the dialog is gone.
    Dialog* get() const { return dialog_.data(); }
    Dialog* operator->() const { return dialog_.data(); }

private:
    QPointer<Dialog> dialog_;
};
