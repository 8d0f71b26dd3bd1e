// The settings dialog (Options > Settings): language, RAM, ROM, tape options, SD
// interface, processor frequency, zoom and volume. Nothing takes effect
// before OK or Apply; the rules are the core's (core/shell/settings_file.h).
#pragma once

#include <QDialog>

#include "core/shell/settings_file.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct Desktop;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(Desktop& desktop, QWidget* parent);

    // The controls, for the tests.
    QRadioButton* languageRadio(Language language) const;
    QRadioButton* ramRadio(int extension) const;  // 0 standard, 1 +16K, 2 +32K
    QRadioButton* romRadio(int choice) const;     // 0 Basic 1.0, 1 Basic 1.1, 2 korvex.rom
    QCheckBox* tapeAudibleBox() const { return tapeAudible_; }
    QCheckBox* writeEnabledBox() const { return writeEnabled_; }
    QCheckBox* actualSpeedBox() const { return actualSpeed_; }
    QCheckBox* sdInterfaceBox() const { return sdInterface_; }
    QRadioButton* byPositionRadio() const { return byPosition_; }
    QRadioButton* byCharacterRadio() const { return byCharacter_; }
    QCheckBox* smoothScalingBox() const { return smoothScaling_; }
    QLineEdit* rewindSecondsField() const { return rewindSeconds_; }
    QLineEdit* frequencyField() const { return frequency_; }
    QPushButton* frequencyButton(FrequencyButton which) const { return frequencyButtons_[which]; }
    QLineEdit* zoomWidthField() const { return zoomWidth_; }
    QLineEdit* zoomHeightField() const { return zoomHeight_; }
    QPushButton* zoomButton(int percent) const;  // 100, 200, 300 or 400
    QPushButton* volumeDownButton() const { return volumeDown_; }
    QPushButton* volumeUpButton() const { return volumeUp_; }
    QLineEdit* volumeBar() const { return volumeBar_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* defaultsButton() const { return defaults_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* okButton() const { return ok_; }
    int pendingVolume() const { return pendingVolume_; }

    // What the controls show now, as OK or Apply would read it.
    SettingsDialogState Collect() const;
    void Show(const SettingsDialogState& state);
    // OK and Apply: the core applies the fields; Apply keeps the dialog open
    // with its texts in the language now chosen.
    void ApplyFields();

private:
    void SetTexts();
    void SetFrequency(FrequencyButton which);
    void SetZoom(int percent);
    void StepVolume(bool up);
    void ShowVolume();

    Desktop& desktop_;
    QGroupBox* languageGroup_;
    QGroupBox* ramGroup_;
    QGroupBox* romGroup_;
    QButtonGroup* language_;
    QButtonGroup* ram_;
    QButtonGroup* rom_;
    QGroupBox* tapeGroup_;
    QCheckBox* tapeAudible_;
    QCheckBox* writeEnabled_;
    QCheckBox* actualSpeed_;
    QGroupBox* devicesGroup_;
    QCheckBox* sdInterface_;
    QButtonGroup* typing_;
    QRadioButton* byPosition_;
    QRadioButton* byCharacter_;
    QLabel* rewindLabel_;
    QLineEdit* rewindSeconds_;
    QLabel* rewindUnit_;
    QGroupBox* zoomGroup_;
    QLabel* zoomWidthLabel_;
    QLineEdit* zoomWidth_;
    QLabel* zoomWidthUnit_;
    QLabel* zoomHeightLabel_;
    QLineEdit* zoomHeight_;
    QLabel* zoomHeightUnit_;
    QPushButton* zoomButtons_[4];
    QCheckBox* smoothScaling_;
    QGroupBox* frequencyGroup_;
    QLineEdit* frequency_;
    QLabel* frequencyUnit_;
    QPushButton* frequencyButtons_[5];
    QGroupBox* volumeGroup_;
    QPushButton* volumeDown_;
    QLineEdit* volumeBar_;
    QPushButton* volumeUp_;
    QPushButton* cancel_;
    QPushButton* defaults_;
    QPushButton* apply_;
    QPushButton* ok_;
    int pendingVolume_ = 4;
};

// Modal, from Options > Settings: zoom taken from the main window's size first.
void RunSettingsDialog(Desktop& desktop);
