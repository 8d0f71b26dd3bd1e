/*
 * Lets the user give a PC key to an emulated key. A click on a drawn key runs SelectKey, which
 * records it in selectedKey_ and brings the focus back to the window; the next key press then goes
 * from event through AssignPcKey into the session's key map, and ShowKeyInfo refreshes the fields.
 * The map is edited in place, so closing the window takes nothing back and only OK saves it.
 * ShowWindow has to follow the constructor, since it sets most texts and grays the menu items that
 * closeEvent enables again.
 */
#include "desktop/windows/key_map_window.h"

#include <QAction>
#include <QBoxLayout>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "core/keyboard/evdev_scan_codes.h"
#include "core/keyboard/key_map.h"
#include "core/keyboard/key_names.h"
#include "desktop/window_texts.h"
#include "desktop/desktop.h"
#include "desktop/main_window.h"
#include "desktop/platform/host_key_names.h"
#include "desktop/platform/modal.h"
#include "desktop/windows/window_support.h"
#include "desktop/windows/key_button.h"
#include "desktop/windows/key_pictures.h"
#include "desktop/windows/tool_windows.h"


namespace {
// Disabling works whenever there is a main window, but enabling is refused while the keyboard
// simulation window is open; the items then stay gray until that window enables them itself.
void SetMenuItemsEnabled(bool enabled) {
    if (!mainWindow) return;
    if (enabled && mainWindow->tools().keyboardSim()) return;  // it grays the same items while open
    for (Command command : {Command::Settings, Command::KeyMap}) mainWindow->action(command)->setEnabled(enabled);
}

QString TextOf(KeyMapText text) { return QString::fromUtf8(Text(keyMapTexts[text])); }

// Read-only alone is not enough: a click could still give the field the focus, and the next key
// press would go there instead of to KeyMapWindow::event.
QLineEdit* OutputField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

QPushButton* CommandButton(QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setFocusPolicy(Qt::NoFocus);  // Space and Enter are PC keys to assign
    b->setAutoDefault(false);
    return b;
}
}  // namespace

// Looks at the Qt key, before any conversion to a scan code. One range test covers the function
// keys because Qt numbers F1 to F35 consecutively.
static bool ReservedKey(int qtKey) {
    return qtKey == Qt::Key_Escape || qtKey == Qt::Key_Pause || (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35) ||
           qtKey == Qt::Key_PageUp || qtKey == Qt::Key_PageDown;
}

// selectedKey is kept as a reference, so the caller's variable must outlive the window. It must
// also hold a valid key index from the start: SelectKey and Unselect use it to index buttons_
// without a range check.
KeyMapWindow::KeyMapWindow(Desktop& desktop, QWidget* owner, int& selectedKey)
    : QWidget(owner, Qt::Window), desktop_(desktop), selectedKey_(selectedKey) {
    SetDialogFrame(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    // The keyboard and the joysticks: a drawing of keys at their places.
    auto* keys = new QWidget(this);
    // No layout manages the drawing. Frames and buttons get fixed rectangles from key_pictures, so
    // the widget needs a fixed size that holds them all.
    keys->setFixedSize(KeyMapPlanSize());
    // The frames are made before the buttons because later siblings lie on top; made afterwards,
    // they would cover the buttons and take their clicks.
    for (int g = 0; g < 3; ++g) {
        groups_[g] = new QGroupBox(keys);
        groups_[g]->setGeometry(KeyMapGroupRect(g));
        groups_[g]->setFocusPolicy(Qt::NoFocus);
    }
    // Keys without a place keep a null entry in buttons_, which is why SelectKey and Unselect test
    // the pointer. Buttons with no cap picture are also collected in fireButtons_, so that
    // ShowWindow can caption them in the current language.
    for (int key = 0; key < kKeyCount; ++key) {
        if (keyMapPlaces[key].width == 0) continue;  // second fire buttons
        auto* b = new KeyCapButton(key, KeyMapCapIndex(key), keys);
        if (KeyMapCapIndex(key) < 0) fireButtons_.push_back(b);
        b->setGeometry(KeyMapRect(key));
        // key is captured by value, since the loop variable is gone by the time a button is
        // clicked.
        connect(b, &QAbstractButton::clicked, this, [this, key] { SelectKey(key); });
        buttons_[key] = b;
    }
    for (QLabel*& label : labels_) label = new QLabel(this);
    labels_[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labels_[1]->setText("PC");
    labels_[2]->setWordWrap(true);
    labels_[3]->setWordWrap(true);
    // The code fields as wide as their digits, the name as a longer key name.
    const QFontMetrics metrics(font());
    code_ = OutputField(this);
    code_->setFixedWidth(metrics.horizontalAdvance("00") + 12);
    pcKey_ = OutputField(this);
    pcKey_->setFixedWidth(metrics.horizontalAdvance("000") + 12);
    keyName_ = OutputField(this);
    keyName_->setMinimumWidth(metrics.averageCharWidth() * 24);
    defaults_ = CommandButton(this);
    cancel_ = CommandButton(this);
    ok_ = CommandButton(this);

    auto* fields = new QHBoxLayout;
    fields->addWidget(labels_[0]);
    fields->addWidget(code_);
    fields->addWidget(labels_[1]);
    fields->addWidget(pcKey_);
    fields->addWidget(keyName_, 1);
    fields->addWidget(defaults_);
    fields->addWidget(cancel_);
    fields->addWidget(ok_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(keys, 0, Qt::AlignHCenter);
    column->addWidget(labels_[2]);
    column->addWidget(labels_[3]);
    column->addStretch();
    column->addLayout(fields);
    connect(defaults_, &QPushButton::clicked, this, &KeyMapWindow::RestoreDefaults);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    connect(ok_, &QPushButton::clicked, this, [this] {
        KeyMapWrite(desktop_.session.keyMap, desktop_.session.media.keyMapFile, desktop_.session.host.files);  // only a map that differs; a file that cannot be made is skipped
        close();
    });
}

KeyMapWindow::~KeyMapWindow() = default;

// An id outside 501 to 503 gives null, so the result needs a test unless the id is fixed.
QLineEdit* KeyMapWindow::field(int id) const {
    switch (id) {
        case 501: return code_;
        case 502: return pcKey_;
        case 503: return keyName_;
        default: return nullptr;
    }
}

// May be called again on an open window, to refresh the texts and bring it to the front.
// selectedKey_ is not reset: a key press before any click goes to the key selected last.
void KeyMapWindow::ShowWindow() {
    SetMenuItemsEnabled(false);
    ShowKeyInfo(-1);
    setWindowTitle(TextOf(kKeyMapTitle));
    labels_[0]->setText(TextOf(kKeyMapScanCode));
    labels_[2]->setText(TextOf(kKeyMapHowTo));
    labels_[3]->setText(TextOf(kKeyMapReserved));
    groups_[0]->setTitle(TextOf(kKeyMapKeyboard));
    groups_[1]->setTitle(TextOf(kKeyMapJoystick0));
    groups_[2]->setTitle(TextOf(kKeyMapJoystick1));
    for (QAbstractButton* fire : fireButtons_) fire->setText(TextOf(kKeyMapFire));
    defaults_->setText(TextOf(kKeyMapDefaults));
    cancel_->setText(TextOf(kKeyMapCancel));
    ok_->setText(TextOf(kKeyMapOk));
    show();
    raise();
    activateWindow();
    setFocus();
}

// An index outside the table empties the fields, and callers pass -1 for that. Codes are shown in
// hexadecimal with leading zeros: a PC code of 0x1e reads "01e".
void KeyMapWindow::ShowKeyInfo(int index) {
    if (index < 0 || index >= kKeyCount) {
        code_->clear();
        pcKey_->clear();
        keyName_->clear();
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02x", keyTable[index].matrixCode);
    code_->setText(text);
    const int32_t pc = desktop_.session.keyMap.pcKey[index];
    std::snprintf(text, sizeof text, "%03x", static_cast<unsigned>(pc));
    pcKey_->setText(text);
    // A character key by what the host's layout types with it, the others by
    // their names.
    QString host = pc == 0 ? QString() : HostKeyCharacter(pc);
    // A PC code of 0 means that no PC key is assigned. For other codes the host's character comes
    // first, then KeyName, then the "unknown" text when KeyName returns null.
    const char* name = pc == 0 ? Text(keyMapTexts[kKeyMapNotEmulated]) : KeyName(pc);
    keyName_->setText(!host.isEmpty() ? host : QString::fromUtf8(name ? name : Text(keyMapTexts[kKeyMapKeyTextUnknown])));
}

// The old button is released before the new one is held. In the other order, clicking the selected
// key again would leave it drawn as released.
void KeyMapWindow::SelectKey(int key) {
    if (buttons_[selectedKey_]) buttons_[selectedKey_]->SetHeld(false);
    if (buttons_[key]) buttons_[key]->SetHeld(true);
    selectedKey_ = key;
    ShowKeyInfo(key);
    activateWindow();
    setFocus();  // the next key press is the PC key to give
}

void KeyMapWindow::Unselect() {
    if (buttons_[selectedKey_]) buttons_[selectedKey_]->SetHeld(false);
    ShowKeyInfo(-1);
}

// Unselect comes last because the fields may still show an assignment that the defaults have just
// replaced.
void KeyMapWindow::RestoreDefaults() {
    KeyMapSetDefaults(desktop_.session.keyMap);
    KeyMapDelete(desktop_.session.media.keyMapFile);
    Unselect();
}

// Moves a PC key instead of sharing it. With key 12 selected and code 0x1e already on key 22, OK
// sets entry 22 to 0 and entry 12 to 0x1e; any other answer leaves both as they were.
void KeyMapWindow::AssignPcKey(int code) {
    if (code <= 0) return;  // a host key without a set-1 code cannot be stored
    int holder = -1;
    for (int j = 0; j < kKeyCount && holder < 0; ++j)
        if (desktop_.session.keyMap.pcKey[j] == code) holder = j;
    if (holder >= 0) {
        char text[512];
        // The translated text is itself the format string, so each language must have conversions
        // that fit these two arguments, an integer code and a string. Longer results are cut to
        // 511 bytes.
        std::snprintf(text, sizeof text, Text(keyMapTexts[kKeyMapAlreadyUsed]), keyTable[holder].matrixCode, keyTable[holder].name);
        HeapModal<QMessageBox> box(new QMessageBox(QMessageBox::Warning, QString::fromUtf8(Text(windowTexts[kWarningTitle])),
                                                   QString::fromUtf8(text), QMessageBox::Ok | QMessageBox::Cancel));
        if (box.Exec() != QMessageBox::Ok) return;
        desktop_.session.keyMap.pcKey[holder] = 0;
    }
    desktop_.session.keyMap.pcKey[selectedKey_] = code;
    ShowKeyInfo(selectedKey_);
}

// Key presses are taken here, ahead of QWidget::event, which would treat Tab as a focus move.
// Accepting ShortcutOverride makes Qt deliver the key as a normal press instead of running a menu
// shortcut.
bool KeyMapWindow::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ShortcutOverride:
            // Every key belongs to the mapping, menu shortcuts included.
            e->accept();
            return true;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            // The keys KORVEX keeps for itself (the hint names them) map nothing.
            if (ReservedKey(k->key())) return true;
            // The native scan code stands for the key's position, so the assignment does not
            // depend on the character the host's layout gives it.
            AssignPcKey(ScanCodeFromX11(static_cast<int>(k->nativeScanCode())));
            return true;
        }
        case QEvent::KeyRelease:
            return true;
        default:
            return QWidget::event(e);
    }
}

void KeyMapWindow::mousePressEvent(QMouseEvent* e) {
    // A click on the background: no key selected on screen, but selectedKey_
    // stays, so a following key press still goes to it.
    if (e->button() == Qt::LeftButton) Unselect();
    QWidget::mousePressEvent(e);
}

// Cancel and OK both end in close() and so pass through here. WA_DeleteOnClose then deletes the
// window, and pointers to it must not be kept.
void KeyMapWindow::closeEvent(QCloseEvent* e) {
    SetMenuItemsEnabled(true);
    QWidget::closeEvent(e);
}
