/*
 * Builds two windows from stored texts: a modal box with version, description and licence, and a
 * free-standing list of help lines. Both fetch their texts in the constructor, so a language
 * change shows only in a window opened afterwards. RunAboutBox creates and runs the box in one
 * call, while the help window deletes itself when closed, so a pointer to it must not be used
 * after that.
 */
#include "desktop/windows/about_box.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/help_text.h"
#include "desktop/preferences.h"
#include "desktop/window_texts.h"
#include "desktop/main_window.h"
#include "desktop/platform/modal.h"
#include "desktop/windows/window_support.h"

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    SetDialogFrame(this);
    setModal(true);
    setWindowTitle(QString::fromUtf8(Text(aboutTexts[kAboutTitle])));
    char version[256];
    AboutVersionLine(version, sizeof version);

    auto* column = new QVBoxLayout(this);
    auto* head = new QGroupBox(QString::fromUtf8(version));
    auto* headColumn = new QVBoxLayout(head);
    for (AboutText t : {kAboutDescription, kAboutWebPage}) {
        auto* line = new QLabel(QString::fromUtf8(Text(aboutTexts[t])));
        line->setAlignment(Qt::AlignCenter);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        headColumn->addWidget(line);
    }
    column->addWidget(head);

    auto* licence = new QGroupBox(QString::fromUtf8(Text(aboutTexts[kAboutLicenceTitle])));
    auto* licenceColumn = new QVBoxLayout(licence);
    auto* text = new QLabel(QString::fromUtf8(Text(aboutTexts[kAboutLicence])));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Lines of about 80 characters, not a tall narrow column.
    text->setMinimumWidth(text->fontMetrics().averageCharWidth() * 80);
    licenceColumn->addWidget(text);
    // The stretch of 1 gives spare height to the licence, while the head keeps its own size.
    column->addWidget(licence, 1);

    auto* ok = new QPushButton(QString::fromUtf8(Text(aboutTexts[kAboutOk])));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addStretch();
    column->addLayout(row);
    FixDialogSize(this);
}

void RunAboutBox() {
    HeapModal<AboutBox> box(new AboutBox(mainWindow));
    box.Exec();
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(Text(windowTexts[kHelpTitle])));
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Without focus on the list, key presses go to the window, where Escape is handled.
    list_->setFocusPolicy(Qt::NoFocus);
    // The texts line up their columns with spaces.
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (const std::string& line : HelpLines(Preferences().language)) list_->addItem(QString::fromStdString(line));
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(list_);
    // The widest lines whole, and about 40 of them, as far as the screen allows.
    const QFontMetrics metrics(list_->font());
    // With characters 8 pixels wide the width is 126 * 8 + 40 = 1048 pixels. boundedTo then takes
    // the smaller width and the smaller height separately.
    resize(QSize(metrics.horizontalAdvance(QString(126, ' ')) + 40, metrics.lineSpacing() * 40)
               .boundedTo(AvailableSize(this)));
}

// A plain QWidget does not close on Escape as a QDialog does, so it is done here; other keys go on
// to the base class.
void HelpWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}
