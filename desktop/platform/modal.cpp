/*
 * Runs dialogs in nested event loops and keeps the running ones in a stack, which CancelOpenModals
 * walks to reject them. Once the closing flag is set it stays set, and ExecModal then refuses
 * without showing anything.
 */
#include "desktop/platform/modal.h"

#include <QApplication>
#include <QMenu>
#include <vector>

namespace {
std::vector<QPointer<QDialog>> openModals;
bool closingOnSignal = false;
}  // namespace

int ExecModal(QDialog* dialog) {
    if (!dialog || closingOnSignal) return QDialog::Rejected;
    QPointer<QDialog> guard = dialog;
    openModals.push_back(guard);
    int answer = dialog->exec();
    // Nested calls return innermost first, so the last entry is this call's own, even when its
    // dialog was deleted.
    openModals.pop_back();
    return guard ? answer : QDialog::Rejected;
}

bool ModalOpen() { return !openModals.empty(); }

bool CancelOpenModals() {
    bool any = false;
    // The newest first: a question asked from a dialog closes before it.
    for (auto it = openModals.rbegin(); it != openModals.rend(); ++it)
        if (QDialog* d = it->data()) {
            d->reject();
            any = true;
        }
    // One not made through ExecModal (Qt's own).
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        d->reject();
        any = true;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        any = true;
    }
    return any;
}

void SetClosingOnSignal() { closingOnSignal = true; }
bool ClosingOnSignal() { return closingOnSignal; }
