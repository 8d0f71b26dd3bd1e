/*
 * Gives a control that needs it a smaller font, measured afresh from the parent's font on each
 * call, so a text that becomes shorter gets its size back.
 */
#include "desktop/windows/fit_text.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
constexpr double kSmallestPoints = 6.0;

// Room the control leaves around its text (indicator, frame, margins).
int Padding(const QWidget* w) {
    if (qobject_cast<const QRadioButton*>(w) || qobject_cast<const QCheckBox*>(w)) return 22;
    if (qobject_cast<const QPushButton*>(w)) return 8;
    return 0;
}

void Fit(QWidget* w, const QString& text) {
    if (text.isEmpty()) return;
    QFont font = w->parentWidget() ? w->parentWidget()->font() : w->font();
    const int room = w->width() - Padding(w);
    double points = font.pointSizeF();
    if (points <= 0) return;  // pixel-sized fonts are left alone
    // Half-point steps: a 9-point text that first fits at 8 takes two rounds. A font already at 6
    // points or less is not shrunk further.
    while (QFontMetrics(font).horizontalAdvance(text) > room && points > kSmallestPoints) {
        points -= 0.5;
        font.setPointSizeF(points);
    }
    w->setFont(font);
}
}  // namespace

void FitTexts(QWidget* window) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // Wrapped labels can use more lines, and the width of rich text would be measured with its
        // markup.
        if (!label->wordWrap() && label->textFormat() != Qt::RichText) Fit(label, label->text());
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QPushButton*>(button) || qobject_cast<QRadioButton*>(button) ||
            qobject_cast<QCheckBox*>(button))
            Fit(button, button->text());
    }
}
