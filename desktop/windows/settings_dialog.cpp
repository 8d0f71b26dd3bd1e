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
#include "desktop/machine_record.h"
#include "desktop/main_window.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/platform/modal.h"
#include "desktop/screen_view.h"
#include "desktop/windows/window_support.h"

namespace {
const CaptionTable& kCaptions = settingsDialogCaptions;

// The push buttons that only change the dialog.
struct FrequencyKey {
    int id;
    FrequencyButton button;
};
constexpr FrequencyKey kFrequencyKeys[] = {
    {663, kFreqHalve}, {664, kFreqMinusOne}, {665, kFreqDefault}, {666, kFreqPlusOne}, {667, kFreqDouble},
};
struct ZoomKey {
    int id;
    int percent;
};
constexpr ZoomKey kZoomKeys[] = {{692, 100}, {693, 200}, {694, 300}, {695, 400}};

QLineEdit* NumberEdit(int width) {
    auto* e = new QLineEdit;
    e->setAlignment(Qt::AlignRight);
    e->setMaxLength(9);
    e->setFixedWidth(width);
    return e;
}

QPushButton* SmallButton() {
    auto* b = new QPushButton;
    b->setAutoDefault(false);
    return b;
}

bool ConfirmRestart() { return AskConfirmation(kMsgRestartConfirm); }

void Retranslate() {
    if (mainWindow) mainWindow->ApplyLanguage();
}
void Resize() {
    if (mainWindow) mainWindow->ResizeWindow();
}
void AfterApply() {
    if (mainWindow) mainWindow->UpdateMenuState();
    const HostInterface& host = DesktopSession().host;
    if (host.storage.tapeWindowRefreshChecks) host.storage.tapeWindowRefreshChecks(host.context);
    if (mainWindow) mainWindow->RefreshStatusBar();
}
}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {
    SetDialogFrame(this);
    setModal(true);
    auto add = [this](int id, QWidget* w) {
        controls_[id] = w;
        return w;
    };
    auto radioGroup = [&](int boxId, int firstId, int count, QButtonGroup*& group) {
        auto* box = static_cast<QGroupBox*>(add(boxId, new QGroupBox));
        auto* column = new QVBoxLayout(box);
        group = new QButtonGroup(this);
        for (int k = 0; k < count; ++k) {
            auto* r = new QRadioButton;
            add(firstId + k, r);
            group->addButton(r, k);
            column->addWidget(r);
        }
        column->addStretch();
        return box;
    };

    auto* grid = new QGridLayout(this);
    // Top row: language, RAM, ROM, tape.
    auto* top = new QHBoxLayout;
    top->addWidget(radioGroup(610, 611, 2, language_));
    top->addWidget(radioGroup(615, 616, 3, ram_));
    top->addWidget(radioGroup(620, 621, 3, rom_));
    auto* tape = static_cast<QGroupBox*>(add(635, new QGroupBox));
    auto* tapeColumn = new QVBoxLayout(tape);
    for (int id : {636, 637, 638}) tapeColumn->addWidget(add(id, new QCheckBox));
    tapeColumn->addStretch();
    top->addWidget(tape, 1);
    grid->addLayout(top, 0, 0, 1, 2);

    // Devices, under the first groups.
    auto* devices = static_cast<QGroupBox*>(add(640, new QGroupBox));
    auto* devicesColumn = new QVBoxLayout(devices);
    devicesColumn->addWidget(add(641, new QCheckBox));
    // How the PC keys reach the VG5000: by their place or by their character.
    typing_ = new QButtonGroup(this);
    for (int k = 0; k < 2; ++k) {
        auto* r = new QRadioButton;
        add(642 + k, r);
        typing_->addButton(r, k);
        devicesColumn->addWidget(r);
    }
    // How far back rewind goes.
    auto* rewindRow = new QHBoxLayout;
    rewindRow->addWidget(add(644, new QLabel));
    rewindRow->addWidget(add(645, NumberEdit(60)));
    rewindRow->addWidget(add(646, new QLabel));
    rewindRow->addStretch();
    devicesColumn->addLayout(rewindRow);
    devicesColumn->addStretch();
    grid->addWidget(devices, 1, 0);

    // Zoom factor, beside the devices.
    auto* zoom = static_cast<QGroupBox*>(add(685, new QGroupBox));
    auto* zoomGrid = new QGridLayout(zoom);
    zoomGrid->addWidget(add(686, new QLabel), 0, 0);
    zoomGrid->addWidget(add(687, NumberEdit(60)), 0, 1);
    zoomGrid->addWidget(add(688, new QLabel), 0, 2);
    zoomGrid->addWidget(add(689, new QLabel), 1, 0);
    zoomGrid->addWidget(add(690, NumberEdit(60)), 1, 1);
    zoomGrid->addWidget(add(691, new QLabel), 1, 2);
    auto* zoomKeys = new QHBoxLayout;
    for (const ZoomKey& z : kZoomKeys) {
        auto* b = SmallButton();
        add(z.id, b);
        int percent = z.percent;
        connect(b, &QPushButton::clicked, this, [this, percent] { SetZoom(percent); });
        // Only the zooms that fit the screen are offered.
        if (mainWindow) b->setEnabled(mainWindow->ZoomFits(percent, percent));
        zoomKeys->addWidget(b);
    }
    zoomGrid->addLayout(zoomKeys, 2, 0, 1, 3);
    zoomGrid->addWidget(add(696, new QCheckBox), 3, 0, 1, 3);
    grid->addWidget(zoom, 1, 1);

    // Processor frequency.
    auto* frequency = static_cast<QGroupBox*>(add(660, new QGroupBox));
    auto* frequencyRow = new QHBoxLayout(frequency);
    frequencyRow->addWidget(add(661, NumberEdit(70)));
    frequencyRow->addWidget(add(662, new QLabel));
    for (const FrequencyKey& f : kFrequencyKeys) {
        auto* b = SmallButton();
        b->setMaximumWidth(48);
        add(f.id, b);
        FrequencyButton which = f.button;
        connect(b, &QPushButton::clicked, this, [this, which] { SetFrequency(which); });
        frequencyRow->addWidget(b);
    }
    grid->addWidget(frequency, 2, 0);

    // Sound volume: the bar between its two buttons.
    auto* volume = static_cast<QGroupBox*>(add(670, new QGroupBox));
    auto* volumeRow = new QHBoxLayout(volume);
    auto* down = SmallButton();
    auto* up = SmallButton();
    down->setMaximumWidth(32);
    up->setMaximumWidth(32);
    auto* bar = new QLineEdit;
    bar->setEnabled(false);
    bar->setMinimumWidth(QFontMetrics(bar->font()).horizontalAdvance(QString(72, '|')) + 12);
    volumeRow->addWidget(add(672, down));
    volumeRow->addWidget(add(674, bar), 1);
    volumeRow->addWidget(add(673, up));
    connect(down, &QPushButton::clicked, this, [this] { StepVolume(false); });
    connect(up, &QPushButton::clicked, this, [this] { StepVolume(true); });
    grid->addWidget(volume, 2, 1);

    // Cancel, defaults, Apply, OK.
    auto* buttons = new QHBoxLayout;
    auto* cancel = SmallButton();
    auto* defaults = SmallButton();
    auto* apply = SmallButton();
    auto* ok = new QPushButton;
    ok->setDefault(true);
    for (auto [id, b] : {std::pair{2, cancel}, {4, defaults}, {6, apply}, {1, ok}}) buttons->addWidget(add(id, b));
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, [this] {
        SettingsDialogState s = Collect();
        SettingsDialogDefaults(s);
        Show(s);
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        ApplyFields();
        SetCaptions();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        ApplyFields();
        accept();
    });

    Show(SettingsDialogFromSettings(DesktopMachine()));
    SetCaptions();
    FixDialogSize(this);
}

QAbstractButton* SettingsDialog::button(int id) const { return qobject_cast<QAbstractButton*>(control(id)); }
QLineEdit* SettingsDialog::edit(int id) const { return qobject_cast<QLineEdit*>(control(id)); }

void SettingsDialog::SetCaptions() {
    setWindowTitle(CaptionOf(kCaptions, kCaptionTitle));
    for (auto it = controls_.begin(); it != controls_.end(); ++it) {
        const char* text = CaptionText(kCaptions, it.key());
        if (!text) continue;
        QString caption = QString::fromUtf8(text);
        if (auto* box = qobject_cast<QGroupBox*>(it.value()))
            box->setTitle(caption);
        else if (auto* b = qobject_cast<QAbstractButton*>(it.value()))
            b->setText(caption);
        else if (auto* label = qobject_cast<QLabel*>(it.value()))
            label->setText(caption);
    }
}

SettingsDialogState SettingsDialog::Collect() const {
    SettingsDialogState s;
    s.language = language_->checkedId();
    s.ramExtension = ram_->checkedId();
    s.romChoice = rom_->checkedId();
    s.tapeAudible = button(636)->isChecked();
    s.writeEnabled = button(637)->isChecked();
    s.actualSpeed = button(638)->isChecked();
    s.sdInterface = button(641)->isChecked();
    s.typeByCharacter = typing_->checkedId() == 1;
    s.smoothScaling = button(696)->isChecked();
    s.cpuKHz = ReadUnsignedField(edit(661)->text().toLatin1().constData());
    s.zoomWidthPercent = ReadUnsignedField(edit(687)->text().toLatin1().constData());
    s.zoomHeightPercent = ReadUnsignedField(edit(690)->text().toLatin1().constData());
    s.pendingVolume = pendingVolume_;
    s.rewindSeconds = ReadUnsignedField(edit(645)->text().toLatin1().constData());
    return s;
}

void SettingsDialog::Show(const SettingsDialogState& s) {
    auto check = [](QButtonGroup* group, int id) {
        if (QAbstractButton* b = group->button(id)) {
            b->setChecked(true);
            return;
        }
        // Nothing valid to show: no radio of the group is checked.
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons()) b->setChecked(false);
        group->setExclusive(true);
    };
    check(language_, s.language == 1 ? 1 : 0);
    check(ram_, s.ramExtension);
    check(rom_, s.romChoice);
    button(636)->setChecked(s.tapeAudible);
    button(637)->setChecked(s.writeEnabled);
    button(638)->setChecked(s.actualSpeed);
    button(641)->setChecked(s.sdInterface);
    typing_->button(s.typeByCharacter ? 1 : 0)->setChecked(true);
    button(696)->setChecked(s.smoothScaling);
    edit(661)->setText(QString::number(s.cpuKHz));
    edit(687)->setText(QString::number(s.zoomWidthPercent));
    edit(690)->setText(QString::number(s.zoomHeightPercent));
    edit(645)->setText(QString::number(s.rewindSeconds));
    pendingVolume_ = s.pendingVolume;
    ShowVolume();
}

void SettingsDialog::SetFrequency(FrequencyButton which) {
    long long current = ReadUnsignedField(edit(661)->text().toLatin1().constData());
    edit(661)->setText(QString::number(FrequencyButtonValue(which, current)));
}

void SettingsDialog::SetZoom(int percent) {
    edit(687)->setText(QString::number(percent));
    edit(690)->setText(QString::number(percent));
}

void SettingsDialog::StepVolume(bool up) {
    pendingVolume_ = VolumeButtonValue(pendingVolume_, up);
    ShowVolume();
}

void SettingsDialog::ShowVolume() {
    char bar[80];
    VolumeBarText(pendingVolume_, bar);
    edit(674)->setText(QString::fromLatin1(bar));
}

void SettingsDialog::ApplyFields() {
    SettingsApplyHooks hooks{Retranslate, Resize, ConfirmRestart, AfterApply};
    SettingsDialogApply(DesktopSession(), Collect(), hooks);
}

void RunSettingsDialog() {
    if (mainWindow && mainWindow->isVisible() && !mainWindow->IsFullScreen() && !mainWindow->isMinimized()) {
        // A window resized by hand shows its zoom in the dialog.
        ZoomPercents zoom = mainWindow->NormalZoom();
        settings.zoomWidthPercent = zoom.width;
        settings.zoomHeightPercent = zoom.height;
    }
    HeapModal<SettingsDialog> dialog(new SettingsDialog(mainWindow));
    dialog.Exec();
}
