/*
 * Shows a picture of the keyboard with one button laid over each matrix key, and turns mouse
 * presses and releases into key events for the emulated machine. The constructor builds the hint,
 * the picture and the buttons, and wires each button to Press and Click. Those two share
 * keyDownState_, which lets the release of one shift key take account of the other.
 */
#include "desktop/windows/graphic_keyboard_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>

#include "core/keyboard/key_events.h"
#include "desktop/window_texts.h"
#include "desktop/desktop.h"
#include "desktop/main_window.h"
#include "desktop/platform/modal.h"
#include "desktop/windows/key_button.h"
#include "desktop/windows/key_pictures.h"
#include "desktop/windows/window_support.h"

namespace {
constexpr int kLeftShift = 58;
constexpr int kRightShift = 60;
}  // namespace

GraphicKeyboardWindow::GraphicKeyboardWindow(Desktop& desktop, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowDoesNotAcceptFocus), desktop_(desktop) {
    // Closing deletes the window, so a pointer kept from OpenGraphicKeyboardWindow dangles
    // afterwards unless it is guarded.
    setAttribute(Qt::WA_DeleteOnClose);
    // Clicks do not take the keyboard focus: the PC keys go on reaching the
    // main window while keys are held here.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QString::fromUtf8(Text(graphicKeyboardTexts[kGraphicKeyboardTitle])));
    // The hint under the picture, on the case's colour.
    hint_ = new QLabel(QString::fromUtf8(Text(graphicKeyboardTexts[kGraphicKeyboardHint])), this);
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setStyleSheet("QLabel { color:#e8e2d4; background:#2a2624; padding:3px; }");
    hint_->setFixedWidth(kKeyboardPictureWidth);
    hint_->move(0, kKeyboardPictureHeight);
    // The wrapped text's height depends on the width, font and padding, so this comes after they
    // are set; the window's height is then derived from it.
    hint_->setFixedHeight(hint_->heightForWidth(kKeyboardPictureWidth));
    setFixedSize(kKeyboardPictureWidth, kKeyboardPictureHeight + hint_->height());
    picture_ = KeyboardPicture();
    for (int key = 0; key < kMatrixKeyCount; ++key) {
        // -1 means up and 0 means held, the value Click tests for.
        keyDownState_[key] = -1;
        auto* b = new KeyCapButton(key, key, this);
        b->setGeometry(GraphicKeyboardRect(key));
        connect(b, &QAbstractButton::pressed, this, [this, key] { Press(key); });
        connect(b, &QAbstractButton::clicked, this, [this, key] { Click(key); });
        buttons_[key] = b;
    }
}

GraphicKeyboardWindow::~GraphicKeyboardWindow() = default;

void GraphicKeyboardWindow::Press(int key) {
    keyDownState_[key] = 0;
    buttons_[key]->SetHeld(true);
    KeyEvent(desktop_.machine(), key, 0);
}

void GraphicKeyboardWindow::Click(int key) {
    // Marked up before the shift test, so that the last shift released does send its event. With
    // 58 and 60 both held, releasing 58 finds 60 at 0 and returns; releasing 60 then finds 58 at
    // -1 and sends the release.
    keyDownState_[key] = -1;
    buttons_[key]->SetHeld(false);
    // The two shift keys share one matrix position: it stays down while the
    // other shift key is held here.
    if (key == kLeftShift && keyDownState_[kRightShift] == 0) return;
    if (key == kRightShift && keyDownState_[kLeftShift] == 0) return;
    KeyEvent(desktop_.machine(), key, 1);
}

void GraphicKeyboardWindow::paintEvent(QPaintEvent*) {
    // Without a picture the buttons still exist and work; only the background is missing.
    if (picture_.isNull()) return;
    QPainter p(this);
    p.drawImage(QRect(0, 0, kKeyboardPictureWidth, kKeyboardPictureHeight), picture_);
}

void GraphicKeyboardWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

GraphicKeyboardWindow* OpenGraphicKeyboardWindow(Desktop& desktop, QWidget* owner) {
    auto* window = new GraphicKeyboardWindow(desktop, owner);
    window->show();
    // A missing picture is reported but not fatal: the window is already shown and is returned
    // either way, never null.
    if (!window->hasPicture()) {
        HeapModal<QMessageBox> box(new QMessageBox(QMessageBox::NoIcon, QString::fromLatin1(kErrorTitle),
                                                   QString::fromUtf8(Text(kKeyboardPictureFailed)), QMessageBox::Ok, window));
        box.Exec();
    }
    return window;
}
