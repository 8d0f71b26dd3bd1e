/*
 * Builds the modal settings dialog and carries values between its controls and the session. Show
 * fills the controls from a SettingsDialogState and Collect reads them back into one; the zoom,
 * frequency, volume and defaults buttons change only what is shown. ApplyFields is the one step
 * from the controls to the session: it hands the collected state to the core together with four
 * plain functions that act on the global main window. The constructor creates the controls without
 * captions, so SetTexts has to follow it, and it runs again after Apply because the language may
 * have changed.
 */
#include "desktop/windows/settings_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/settings/settings.h"
#include "desktop/window_texts.h"
#include "core/storage/storage_hooks.h"
#include "desktop/desktop.h"
#include "desktop/main_window.h"
#include "desktop/media_commands.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/platform/modal.h"
#include "desktop/screen_view.h"
#include "desktop/windows/window_support.h"

namespace {
// The zoom buttons' percentages, in their order.
constexpr int kZoomPercents[4] = {100, 200, 300, 400};

// The text is looked up anew on each call, which is what lets SetTexts change the captions of an
// open dialog.
QString TextOf(SettingsText text) { return QString::fromUtf8(Text(settingsTexts[text])); }

// Nine characters keep a typed number at 999999999 or less, which fits a 32-bit int. There is no
// validator, so letters can be typed too and reach ReadUnsignedField as they are.
QLineEdit* NumberEdit(int width) {
    auto* e = new QLineEdit;
    e->setAlignment(Qt::AlignRight);
    e->setMaxLength(9);
    e->setFixedWidth(width);
    return e;
}

// Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press the
// focused one. Turning that off leaves Enter to OK.
QPushButton* SmallButton() {
    auto* b = new QPushButton;
    b->setAutoDefault(false);
    return b;
}

// The cold start reads the media again: they are written back first, as
// the user says. The core's apply hooks have no context: they reach the
// main window.
bool ConfirmRestart() {
    // Without a main window there is no session to ask about, so the answer is no and the restart
    // counts as refused.
    if (!mainWindow) return false;
    Session& s = mainWindow->desktop().session;
    // A refusal returns before either write, so the tape and SD images on disk stay as they were.
    if (!AskConfirmation(s, windowTexts[kRestartQuestion])) return false;
    WriteTapeBack(s);
    WriteSdBack(s);
    return true;
}

// This hook and the two below do nothing without a main window: the dialog gets its Desktop as a
// parameter and can exist before or without one.
void Retranslate() {
    if (mainWindow) mainWindow->ApplyLanguage();
}
void Resize() {
    if (mainWindow) mainWindow->ResizeWindow();
}
void AfterApply() {
    if (!mainWindow) return;
    // The write setting may just have changed, so the media locks are brought up to date before
    // the menus and the status bar are redrawn.
    LockWritableMedia(mainWindow->desktop().session);
    mainWindow->UpdateMenuState();
    const HostInterface& host = mainWindow->desktop().session.host;
    // The tape window shows write enable and actual speed as well, so its boxes must follow this
    // dialog. Its constructor installs the hook, which can therefore still be null here.
    if (host.storage.tapeWindowRefreshChecks) host.storage.tapeWindowRefreshChecks(host.context);
    mainWindow->RefreshStatusBar();
}
}  // namespace

// The order at the end matters: Show needs every control to exist, and SetTexts comes before
// FixDialogSize so that the layout already counts the captions when the size is settled.
SettingsDialog::SettingsDialog(Desktop& desktop, QWidget* parent) : QDialog(parent), desktop_(desktop) {
    SetDialogFrame(this);
    setModal(true);
    // Creates a box of radio buttons and stores both pointers through the reference parameters.
    // The ids run from 0 to count - 1 and are the very values Collect puts into the state, so the
    // order of the buttons is part of their meaning.
    auto radioGroup = [this](QGroupBox*& box, QButtonGroup*& group, int count) {
        box = new QGroupBox;
        auto* column = new QVBoxLayout(box);
        group = new QButtonGroup(this);
        for (int k = 0; k < count; ++k) {
            auto* r = new QRadioButton;
            group->addButton(r, k);
            column->addWidget(r);
        }
        column->addStretch();
        return box;
    };

    auto* grid = new QGridLayout(this);
    // Top row: language, RAM, ROM, tape.
    auto* top = new QHBoxLayout;
    top->addWidget(radioGroup(languageGroup_, language_, 2));
    top->addWidget(radioGroup(ramGroup_, ram_, 3));
    top->addWidget(radioGroup(romGroup_, rom_, 3));
    tapeGroup_ = new QGroupBox;
    auto* tapeColumn = new QVBoxLayout(tapeGroup_);
    // The loop goes over the addresses of the members, since the pointers themselves are still to
    // be filled in.
    for (QCheckBox** box : {&tapeAudible_, &writeEnabled_, &actualSpeed_}) {
        *box = new QCheckBox;
        tapeColumn->addWidget(*box);
    }
    tapeColumn->addStretch();
    top->addWidget(tapeGroup_, 1);
    // The group boxes were made without a parent. Joining the grid, which belongs to the dialog,
    // makes the dialog their parent, and so their owner.
    grid->addLayout(top, 0, 0, 1, 2);

    // Devices, under the first groups.
    devicesGroup_ = new QGroupBox;
    auto* devicesColumn = new QVBoxLayout(devicesGroup_);
    sdInterface_ = new QCheckBox;
    devicesColumn->addWidget(sdInterface_);
    // How the PC keys reach the VG5000: by their place or by their character.
    typing_ = new QButtonGroup(this);
    byPosition_ = new QRadioButton;
    byCharacter_ = new QRadioButton;
    // Collect takes id 1 to mean typing by character, and Show uses the same two ids.
    typing_->addButton(byPosition_, 0);
    typing_->addButton(byCharacter_, 1);
    devicesColumn->addWidget(byPosition_);
    devicesColumn->addWidget(byCharacter_);
    // How far back rewind goes.
    auto* rewindRow = new QHBoxLayout;
    rewindLabel_ = new QLabel;
    rewindSeconds_ = NumberEdit(60);
    rewindUnit_ = new QLabel;
    rewindRow->addWidget(rewindLabel_);
    rewindRow->addWidget(rewindSeconds_);
    rewindRow->addWidget(rewindUnit_);
    rewindRow->addStretch();
    devicesColumn->addLayout(rewindRow);
    devicesColumn->addStretch();
    grid->addWidget(devicesGroup_, 1, 0);

    // Zoom factor, beside the devices.
    zoomGroup_ = new QGroupBox;
    auto* zoomGrid = new QGridLayout(zoomGroup_);
    zoomWidthLabel_ = new QLabel;
    zoomWidth_ = NumberEdit(60);
    zoomWidthUnit_ = new QLabel;
    zoomHeightLabel_ = new QLabel;
    zoomHeight_ = NumberEdit(60);
    zoomHeightUnit_ = new QLabel;
    zoomGrid->addWidget(zoomWidthLabel_, 0, 0);
    zoomGrid->addWidget(zoomWidth_, 0, 1);
    zoomGrid->addWidget(zoomWidthUnit_, 0, 2);
    zoomGrid->addWidget(zoomHeightLabel_, 1, 0);
    zoomGrid->addWidget(zoomHeight_, 1, 1);
    zoomGrid->addWidget(zoomHeightUnit_, 1, 2);
    auto* zoomKeys = new QHBoxLayout;
    // The buttons follow kZoomPercents, and SetTexts relies on the same order for their captions.
    // When there is no main window to ask, all four stay enabled.
    for (int k = 0; k < 4; ++k) {
        auto* b = SmallButton();
        zoomButtons_[k] = b;
        int percent = kZoomPercents[k];
        connect(b, &QPushButton::clicked, this, [this, percent] { SetZoom(percent); });
        // Only the zooms that fit the screen are offered.
        if (mainWindow) b->setEnabled(mainWindow->ZoomFits(percent, percent));
        zoomKeys->addWidget(b);
    }
    zoomGrid->addLayout(zoomKeys, 2, 0, 1, 3);
    smoothScaling_ = new QCheckBox;
    zoomGrid->addWidget(smoothScaling_, 3, 0, 1, 3);
    grid->addWidget(zoomGroup_, 1, 1);

    // Processor frequency.
    frequencyGroup_ = new QGroupBox;
    auto* frequencyRow = new QHBoxLayout(frequencyGroup_);
    frequency_ = NumberEdit(70);
    frequencyUnit_ = new QLabel;
    frequencyRow->addWidget(frequency_);
    frequencyRow->addWidget(frequencyUnit_);
    // The array is filled by enumerator here but walked from 0 to 4 in SetTexts. The enumerators
    // must therefore keep the values 0 to 4 in this order, or captions and actions would no longer
    // match.
    for (FrequencyButton which : {kFreqHalve, kFreqMinusOne, kFreqDefault, kFreqPlusOne, kFreqDouble}) {
        auto* b = SmallButton();
        b->setMaximumWidth(48);
        frequencyButtons_[which] = b;
        connect(b, &QPushButton::clicked, this, [this, which] { SetFrequency(which); });
        frequencyRow->addWidget(b);
    }
    grid->addWidget(frequencyGroup_, 2, 0);

    // Sound volume: the bar between its two buttons.
    volumeGroup_ = new QGroupBox;
    auto* volumeRow = new QHBoxLayout(volumeGroup_);
    volumeDown_ = SmallButton();
    volumeUp_ = SmallButton();
    volumeDown_->setMaximumWidth(32);
    volumeUp_->setMaximumWidth(32);
    volumeBar_ = new QLineEdit;
    // The bar is for display only. The value behind it is pendingVolume_, which the two buttons
    // change.
    volumeBar_->setEnabled(false);
    // Room for 72 bar characters in the field's own font, with 12 pixels to spare.
    volumeBar_->setMinimumWidth(QFontMetrics(volumeBar_->font()).horizontalAdvance(QString(72, '|')) + 12);
    volumeRow->addWidget(volumeDown_);
    volumeRow->addWidget(volumeBar_, 1);
    volumeRow->addWidget(volumeUp_);
    connect(volumeDown_, &QPushButton::clicked, this, [this] { StepVolume(false); });
    connect(volumeUp_, &QPushButton::clicked, this, [this] { StepVolume(true); });
    grid->addWidget(volumeGroup_, 2, 1);

    // Cancel, defaults, Apply, OK.
    auto* buttons = new QHBoxLayout;
    cancel_ = SmallButton();
    defaults_ = SmallButton();
    apply_ = SmallButton();
    // Not made by SmallButton: this one is the default button and is meant to answer Enter.
    ok_ = new QPushButton;
    ok_->setDefault(true);
    for (QPushButton* b : {cancel_, defaults_, apply_, ok_}) buttons->addWidget(b);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // Cancel has nothing to undo, because the controls have not touched the session before
    // ApplyFields runs.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaults_, &QPushButton::clicked, this, [this] {
        // The defaults are laid over the collected state, so a field that SettingsDialogDefaults
        // leaves alone keeps what the user entered. The result is only shown; it takes Apply or OK
        // to use it.
        SettingsDialogState s = Collect();
        SettingsDialogDefaults(s);
        Show(s);
    });
    connect(apply_, &QPushButton::clicked, this, [this] {
        // The fields go first: SetTexts must read the captions after the core has had the chance
        // to change the language.
        ApplyFields();
        SetTexts();
    });
    connect(ok_, &QPushButton::clicked, this, [this] {
        // ApplyFields returns nothing, so the dialog closes whatever came of it, even if the user
        // declined the restart.
        ApplyFields();
        accept();
    });

    Show(SettingsDialogFromSettings(desktop_.session));
    SetTexts();
    FixDialogSize(this);
}

// English has id 1; a different value gives the button with id 0. The cast holds because
// radioGroup puts nothing but radio buttons into the group.
QRadioButton* SettingsDialog::languageRadio(Language language) const {
    return static_cast<QRadioButton*>(language_->button(language == kEnglish ? 1 : 0));
}
// An id outside 0 to 2 gives a null pointer, here and in romRadio.
QRadioButton* SettingsDialog::ramRadio(int extension) const { return static_cast<QRadioButton*>(ram_->button(extension)); }
QRadioButton* SettingsDialog::romRadio(int choice) const { return static_cast<QRadioButton*>(rom_->button(choice)); }

// Gives null for a percentage without a button, such as 150.
QPushButton* SettingsDialog::zoomButton(int percent) const {
    for (int k = 0; k < 4; ++k)
        if (kZoomPercents[k] == percent) return zoomButtons_[k];
    return nullptr;
}

// Writes to every captioned control without a null check, so it can run only once the constructor
// has created them all. It leaves the values alone, and a half-edited field survives a change of
// language.
void SettingsDialog::SetTexts() {
    setWindowTitle(TextOf(kSettingsTitle));
    languageGroup_->setTitle(TextOf(kSettingsLanguage));
    languageRadio(kFrench)->setText(TextOf(kSettingsFrench));
    languageRadio(kEnglish)->setText(TextOf(kSettingsEnglish));
    ramGroup_->setTitle(TextOf(kSettingsRam));
    ramRadio(0)->setText(TextOf(kSettingsRam16));
    ramRadio(1)->setText(TextOf(kSettingsRam32));
    ramRadio(2)->setText(TextOf(kSettingsRam48));
    romGroup_->setTitle(TextOf(kSettingsRom));
    romRadio(0)->setText(TextOf(kSettingsBasic10));
    romRadio(1)->setText(TextOf(kSettingsBasic11));
    romRadio(2)->setText(TextOf(kSettingsRomFile));
    tapeGroup_->setTitle(TextOf(kSettingsTape));
    tapeAudible_->setText(TextOf(kSettingsTapeAudible));
    writeEnabled_->setText(TextOf(kSettingsWriteEnabled));
    actualSpeed_->setText(TextOf(kSettingsActualSpeed));
    devicesGroup_->setTitle(TextOf(kSettingsDevices));
    sdInterface_->setText(TextOf(kSettingsSdInterface));
    byPosition_->setText(TextOf(kSettingsByPosition));
    byCharacter_->setText(TextOf(kSettingsByCharacter));
    rewindLabel_->setText(TextOf(kSettingsRewind));
    rewindUnit_->setText(TextOf(kSettingsRewindSeconds));
    frequencyGroup_->setTitle(TextOf(kSettingsFrequency));
    frequencyUnit_->setText(TextOf(kSettingsKHz));
    // The order is that of the FrequencyButton enumerators that index frequencyButtons_.
    const SettingsText frequencyTexts[5] = {kSettingsFreqHalve, kSettingsFreqMinusOne, kSettingsFreqDefault,
                                            kSettingsFreqPlusOne, kSettingsFreqDouble};
    for (int k = 0; k < 5; ++k) frequencyButtons_[k]->setText(TextOf(frequencyTexts[k]));
    zoomGroup_->setTitle(TextOf(kSettingsZoom));
    zoomWidthLabel_->setText(TextOf(kSettingsZoomWidth));
    zoomWidthUnit_->setText(TextOf(kSettingsZoomWidthUnit));
    zoomHeightLabel_->setText(TextOf(kSettingsZoomHeight));
    zoomHeightUnit_->setText(TextOf(kSettingsZoomHeightUnit));
    const SettingsText zoomTexts[4] = {kSettingsZoom100, kSettingsZoom200, kSettingsZoom300, kSettingsZoom400};
    for (int k = 0; k < 4; ++k) zoomButtons_[k]->setText(TextOf(zoomTexts[k]));
    smoothScaling_->setText(TextOf(kSettingsSmooth));
    volumeGroup_->setTitle(TextOf(kSettingsVolume));
    volumeDown_->setText(TextOf(kSettingsVolumeDown));
    volumeUp_->setText(TextOf(kSettingsVolumeUp));
    cancel_->setText(TextOf(kSettingsCancel));
    defaults_->setText(TextOf(kSettingsDefaults));
    apply_->setText(TextOf(kSettingsApply));
    ok_->setText(TextOf(kSettingsOk));
}

// Reads the controls only and changes nothing. A group with no radio checked yields -1, which Show
// turns back into a group with none checked.
SettingsDialogState SettingsDialog::Collect() const {
    SettingsDialogState s;
    s.language = language_->checkedId();
    s.ramExtension = ram_->checkedId();
    s.romChoice = rom_->checkedId();
    s.tapeAudible = tapeAudible_->isChecked();
    s.writeEnabled = writeEnabled_->isChecked();
    s.actualSpeed = actualSpeed_->isChecked();
    s.sdInterface = sdInterface_->isChecked();
    s.typeByCharacter = typing_->checkedId() == 1;
    s.smoothScaling = smoothScaling_->isChecked();
    // The Latin-1 bytes are a temporary that lives until the end of the statement.
    // ReadUnsignedField can use the pointer during the call, but it must not be kept.
    s.cpuKHz = ReadUnsignedField(frequency_->text().toLatin1().constData());
    s.zoomWidthPercent = ReadUnsignedField(zoomWidth_->text().toLatin1().constData());
    s.zoomHeightPercent = ReadUnsignedField(zoomHeight_->text().toLatin1().constData());
    // The volume has no editable field, so it comes from the member and not from the text of the
    // bar.
    s.pendingVolume = pendingVolume_;
    s.rewindSeconds = ReadUnsignedField(rewindSeconds_->text().toLatin1().constData());
    return s;
}

// The reverse of Collect: it overwrites every field, including those edited by hand. Setting the
// texts and checks here applies nothing.
void SettingsDialog::Show(const SettingsDialogState& s) {
    auto check = [](QButtonGroup* group, int id) {
        if (QAbstractButton* b = group->button(id)) {
            b->setChecked(true);
            return;
        }
        // Nothing valid to show: no radio of the group is checked.
        group->setExclusive(false);
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted
        // around this loop and restored after it.
        for (QAbstractButton* b : group->buttons()) b->setChecked(false);
        group->setExclusive(true);
    };
    // The language falls back to id 0 for a value other than 1, so one of its radios is always
    // checked. RAM and ROM are passed as they are and may end up with none.
    check(language_, s.language == 1 ? 1 : 0);
    check(ram_, s.ramExtension);
    check(rom_, s.romChoice);
    tapeAudible_->setChecked(s.tapeAudible);
    writeEnabled_->setChecked(s.writeEnabled);
    actualSpeed_->setChecked(s.actualSpeed);
    sdInterface_->setChecked(s.sdInterface);
    typing_->button(s.typeByCharacter ? 1 : 0)->setChecked(true);
    smoothScaling_->setChecked(s.smoothScaling);
    frequency_->setText(QString::number(s.cpuKHz));
    zoomWidth_->setText(QString::number(s.zoomWidthPercent));
    zoomHeight_->setText(QString::number(s.zoomHeightPercent));
    rewindSeconds_->setText(QString::number(s.rewindSeconds));
    // Must be set before ShowVolume, which draws the bar from it.
    pendingVolume_ = s.pendingVolume;
    ShowVolume();
}

// Starts from the number in the field, not from the session, so a value typed by hand counts and
// repeated clicks build on each other.
void SettingsDialog::SetFrequency(FrequencyButton which) {
    long long current = ReadUnsignedField(frequency_->text().toLatin1().constData());
    frequency_->setText(QString::number(FrequencyButtonValue(which, current)));
}

// A button sets both directions alike; different width and height percentages have to be typed.
void SettingsDialog::SetZoom(int percent) {
    zoomWidth_->setText(QString::number(percent));
    zoomHeight_->setText(QString::number(percent));
}

void SettingsDialog::StepVolume(bool up) {
    // The new level stays in the dialog until Collect passes it on, so Cancel simply drops it.
    pendingVolume_ = VolumeButtonValue(pendingVolume_, up);
    ShowVolume();
}

void SettingsDialog::ShowVolume() {
    // VolumeBarText has to fit its text and the closing zero into these 80 bytes.
    char bar[80];
    VolumeBarText(pendingVolume_, bar);
    volumeBar_->setText(QString::fromLatin1(bar));
}

void SettingsDialog::ApplyFields() {
    // The hooks are given by position: language, window size, restart question, then the work
    // after applying. Swapping two of them would still compile if their signatures match.
    SettingsApplyHooks hooks{Retranslate, Resize, ConfirmRestart, AfterApply};
    SettingsDialogApply(desktop_.session, Collect(), hooks);
}

// The zoom is read only from a visible window that is neither full screen nor minimized, since its
// size then says something about the normal zoom. Otherwise the stored percentages are shown.
// These two values go straight into the settings before the dialog opens, so Cancel does not take
// them back.
void RunSettingsDialog(Desktop& desktop) {
    if (mainWindow && mainWindow->isVisible() && !mainWindow->IsFullScreen() && !mainWindow->isMinimized()) {
        // A window resized by hand shows its zoom in the dialog.
        ZoomPercents zoom = mainWindow->NormalZoom();
        desktop.session.settings.zoomWidthPercent = zoom.width;
        desktop.session.settings.zoomHeightPercent = zoom.height;
    }
    HeapModal<SettingsDialog> dialog(new SettingsDialog(desktop, mainWindow));
    dialog.Exec();
}
