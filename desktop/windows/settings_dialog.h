// The settings dialog (menu 9101): language, RAM, ROM, tape options, SD
// interface, processor frequency, zoom and volume. Nothing takes effect
// before OK or Apply; the rules are the core's (core/shell/settings_file.h).
#pragma once

#include <QDialog>
#include <QMap>

#include "core/shell/settings_file.h"

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QWidget;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    // Controls by their ids (buttons, radios, check boxes, edits, group
    // boxes and labels); null for an unknown id.
    QWidget* control(int id) const { return controls_.value(id, nullptr); }
    QAbstractButton* button(int id) const;
    QLineEdit* edit(int id) const;
    int pendingVolume() const { return pendingVolume_; }

    // What the controls show now, as OK or Apply would read it.
    SettingsDialogState Collect() const;
    void Show(const SettingsDialogState& state);
    // OK and Apply: the core applies the fields; Apply keeps the dialog open
    // with its captions in the language now chosen.
    void ApplyFields();

private:
    void SetCaptions();
    void SetFrequency(FrequencyButton which);
    void SetZoom(int percent);
    void StepVolume(bool up);
    void ShowVolume();

    QMap<int, QWidget*> controls_;
    QButtonGroup* language_;
    QButtonGroup* ram_;
    QButtonGroup* rom_;
    QButtonGroup* typing_;
    int pendingVolume_ = 4;
};

// Modal, from menu 9101: zoom taken from the main window's size first.
void RunSettingsDialog();
