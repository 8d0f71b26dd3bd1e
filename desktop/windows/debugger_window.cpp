/*
 * Shows the emulated machine's registers, code, memory and video chip in a dialog, and runs the
 * machine forwards or backwards from there. Build files the controls by number in controls_, and
 * the texts, refreshes and handlers find them again by that number. Handlers pass the typed text
 * to the core's debugger functions together with session.debugger, then refresh what they show. A
 * longer run goes on through runTimer_, tick by tick, until session.debugger.running is false.
 * OpenDebuggerWindow takes the pause lock before it creates the window, and closing or destroying
 * the window gives it back.
 */
#include "desktop/windows/debugger_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFileDialog>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <cstdio>
#include <cstring>

#include "core/debugger/clipboard.h"
#include "core/debugger/debugger.h"
#include "core/debugger/fields.h"
#include "core/debugger/listing.h"
#include "core/debugger/memory_tools.h"
#include "core/debugger/symbols.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "desktop/window_texts.h"
#include "core/z80/z80.h"
#include "desktop/desktop.h"
#include "desktop/app.h"
#include "desktop/platform/modal.h"
#include "desktop/windows/window_support.h"
#include "desktop/main_window.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/windows/fit_text.h"
#include "desktop/windows/key_pictures.h"


namespace {
// Texts of the controls beyond the classic layout.
const TextPair kExtraGroup = {"Plus", "More"};
const TextPair kStepOutText = {"Sortie de routine", "Step out"};
const TextPair kWatchText = {"Surveillance", "Watch"};
const TextPair kWatchAddress = {"Adresse", "Address"};
const TextPair kSymbolGroup = {"Symboles", "Symbols"};
const TextPair kSymbolButtonText = {"Fichier de symboles...", "Symbol file..."};
const TextPair kNoSymbols = {"Aucun symbole", "No symbols"};
// %1 is a QString::arg placeholder here and in the texts below, not a printf conversion.
const TextPair kSymbolCount = {"%1 symboles", "%1 symbols"};
const TextPair kSymbolRefused = {"Fichier de symboles refusé (%1 erreurs) :", "Symbol file refused (%1 errors):"};
const TextPair kSymbolLine = {"ligne %1 : %2", "line %1: %2"};
const TextPair kSymbolFilter = {"Fichiers de symboles (*.sym *.txt *.lst)", "Symbol files (*.sym *.txt *.lst)"};
// Indexed by session.debugger.stopReason. ShowStopReason reads entries 1 to 5 and leaves the field
// empty for 0, so a new reason needs an entry here and a higher bound there.
const TextPair kStopTexts[6] = {
    {"", ""},
    {"Arrêt : point d'arrêt", "Stopped: breakpoint"},
    {"Arrêt : retour de routine", "Stopped: routine returned"},
    {"Arrêt : octet modifié", "Stopped: byte changed"},
    {"Arrêt demandé", "Stopped by the user"},
    {"Début de l'historique", "At the start of the history"},
};
const TextPair kStepBackText = {"Pas arrière", "Step back"};
const TextPair kRunBackText = {"Retour arrière", "Run back"};
const TextPair kHistoryLost = {"Historique repris ici (la machine a changé hors du débogueur)",
                               "History started again here (the machine changed outside the debugger)"};
const TextPair kRunningText = {"En cours...", "Running..."};

// Lines with tab characters drawn at fixed tab stops, as the host's list
// boxes show them.
class TabStopDelegate : public QStyledItemDelegate {
public:
    // The tab width is kept at 1 or more because Layout divides by it.
    TabStopDelegate(int tabPixels, QObject* parent) : QStyledItemDelegate(parent), tab_(tabPixels > 0 ? tabPixels : 1) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The text is saved and then removed from the option, so the style draws just the
        // background and selection. Left in, it would be drawn once by the style and again by the
        // loop below.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // The painter is shared with the other rows, so the font and pen set here must not outlast
        // this item.
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect r = opt.rect.adjusted(kMargin, 0, 0, 0);
        Layout(QFontMetrics(opt.font), text, [&](int x, const QString& part) {
            painter->drawText(QRect(r.left() + x, r.top(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter, part);
        });
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QFontMetrics metrics(opt.font);
        // The same Layout that places the parts for painting measures them here, with a place
        // function that does nothing, so the measured width always fits what is painted.
        const int width = Layout(metrics, opt.text, [](int, const QString&) {});
        return QSize(width + 2 * kMargin, metrics.height());
    }

private:
    static constexpr int kMargin = 2;
    // Calls place(x, part) for each tab-separated part; returns the width.
    template <typename Place>
    int Layout(const QFontMetrics& metrics, const QString& text, Place place) const {
        int x = 0;
        const QStringList parts = text.split('\t');
        for (int k = 0; k < parts.size(); ++k) {
            // Goes to the first tab stop strictly after x. With stops every 64 pixels, a part
            // ending at 70 is followed by one at 128, and so is a part ending exactly at 64, so
            // two columns never touch.
            if (k > 0) x = (x / tab_ + 1) * tab_;
            place(x, parts[k]);
            x += metrics.horizontalAdvance(parts[k]);
        }
        return x;
    }

    int tab_;
};

// A list whose first size is given: so many characters across, so many
// lines down.
class SizedList : public QListWidget {
public:
    explicit SizedList(QSize hint) : hint_(hint) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding); }
    QSize sizeHint() const override { return hint_; }
    // Lets the window shrink below its first size: a hint of 300 by 100 gives a minimum of 150 by
    // 60.
    QSize minimumSizeHint() const override { return QSize(hint_.width() / 2, hint_.height() * 3 / 5); }

private:
    QSize hint_;
};

QString Latin(const std::string& text) { return QString::fromLatin1(text.c_str()); }
QString Utf(const TextPair& pair) { return QString::fromUtf8(Text(pair)); }
// Gives empty bytes when there is no such field. Callers take constData() within the same
// expression, as the temporary array, and the pointer with it, is gone at the end of the
// statement.
QByteArray FieldBytes(QLineEdit* field) { return field ? field->text().toLatin1() : QByteArray(); }

// The code list lines: the listing in upper case, then the symbols of the
// address and of the operand's target when a symbol file is loaded.
QString CodeText(Desktop& desktop, uint16_t address, int* length) {
    // The line's length in bytes goes out through the pointer, and callers add it to the address
    // to find the next line.
    CodeLine line = DisassemblyLine(desktop.machine(), desktop.session.symbols, address);
    *length = line.length;
    // Only the instruction is put in upper case; symbol names are added afterwards and keep their
    // case. A line with the label start and the target loop ends in a tab and "; start: -> loop".
    QString text = Latin(UpperCase(line.text));
    QString note;
    if (!line.label.empty()) note = QString::fromStdString(line.label) + ":";
    if (!line.targetLabel.empty()) note += (note.isEmpty() ? "" : " ") + QString("-> ") + QString::fromStdString(line.targetLabel);
    if (!note.isEmpty()) text += "\t; " + note;
    return text;
}

// Updates are off while the list is emptied and filled, so the intermediate states are not
// painted. The current row goes back to the first line, so a selection made by the user does not
// survive a refresh.
void FillList(QListWidget* list, const QStringList& lines) {
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(lines);
    if (list->count() > 0) list->setCurrentRow(0);
    list->setUpdatesEnabled(true);
}

QStringList ToList(const std::vector<std::string>& lines) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) out << Latin(line);
    return out;
}

// A missing field is passed over. setText from code does not emit textEdited, so the upper-case
// handler set up in Build is not run and the conversion is done here.
void SetField(QLineEdit* field, const std::string& text) {
    if (field) field->setText(Latin(text).toUpper());
}
}  // namespace

DebuggerWindow::DebuggerWindow(Desktop& desktop, QWidget* owner) : QDialog(owner), desktop_(desktop) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    runTimer_.setInterval(kTickPeriodMs);
    // Its steps go back on into the rewind's history of the time before.
    StepHistoryOpen(desktop_.machine(), history_, mainWindow ? &mainWindow->rewindRing() : nullptr);
    // The session now points at this window's history_, so it has to be detached before the window
    // is gone; done does this, or else the destructor.
    StepHistoryAttach(desktop_.session.debugger, history_);
    connect(&runTimer_, &QTimer::timeout, this, &DebuggerWindow::Tick);
    Build();
}

DebuggerWindow::~DebuggerWindow() {
    // A window destroyed without a close (program exit) still gives back the
    // pause it took.
    if (!closing_ && desktop_.session.debugger.open) {
        // Null is passed for the three texts, where done passes the contents of the memory fields.
        DebuggerClose(desktop_.session.debugger, nullptr, nullptr, nullptr);
        PauseUnlock(desktop_.session.pause, desktop_.session.host);
    }
    // The comparison leaves alone a history that is not this window's. After an ordinary close,
    // done has already detached it.
    if (desktop_.session.debugger.history.context == &history_) StepHistoryDetach(desktop_.session.debugger);
}

// The cast gives null when the control is not a line edit, which is why SetField and FieldBytes
// test for null.
QLineEdit* DebuggerWindow::field(int id) const { return qobject_cast<QLineEdit*>(control(id)); }
QListWidget* DebuggerWindow::list(int id) const { return qobject_cast<QListWidget*>(control(id)); }

// The ids given here tie the window together: they must match the caption tables, and later code
// uses static_cast on some of them, so a control may not change its type without changing those
// places. Captions come later, from SetTexts; the field labels get theirs here.
void DebuggerWindow::Build() {
    setSizeGripEnabled(true);
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    fixed.setPixelSize(13);
    // List tab stops count in quarters of the list font's average width.
    const int listCharWidth = QFontMetrics(fixed).averageCharWidth();
    const int listLineHeight = QFontMetrics(fixed).height();

    auto group = [&](int id, QLayout* inside) {
        auto* g = new QGroupBox;
        g->setLayout(inside);
        controls_[id] = g;
        return g;
    };
    auto text = [&](int id, Qt::Alignment align) {
        auto* l = new QLabel;
        l->setAlignment(align | Qt::AlignVCenter);
        // An id of 0 makes a label that is not registered: SetTexts cannot reach it, and the
        // caller sets its text.
        if (id) controls_[id] = l;
        return l;
    };
    auto edit = [&](int id, int chars, bool output) {
        auto* e = new QLineEdit;
        e->setReadOnly(output);
        e->setFont(fixed);
        // Room for the value and the frame, no more.
        e->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(chars, '0')) + 12);
        if (!output) {
            // Upper-case entry, as the fields show their values.
            connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
                // setText moves the cursor to the end, so the position is kept and put back;
                // otherwise typing in the middle of a value would jump. textEdited comes from user
                // input only, so this setText does not call the handler again.
                int cursor = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(cursor);
            });
        }
        controls_[id] = e;
        return e;
    };
    // An output field with its label to its left, in a grid.
    auto labelled = [&](QGridLayout* grid, int row, int column, int id, int chars) {
        auto* l = text(0, Qt::AlignRight);
        l->setText(QString::fromUtf8(CaptionText(debuggerFieldLabels, id)));
        grid->addWidget(l, row, column);
        grid->addWidget(edit(id, chars, true), row, column + 1);
    };
    // A list as wide as its lines (chars) and rows high at first; it grows
    // with the window.
    auto list = [&](int id, int chars, int rows, int tabUnits) {
        auto* l = new SizedList(QSize(chars * listCharWidth + 28, rows * listLineHeight + 8));
        l->setFont(fixed);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setUniformItemSizes(true);
        // The 2 rounds the division by four to the nearest pixel. With 8-pixel characters, 32
        // units give (256 + 2) / 4 = 64 pixels, or eight characters, and 11 units give 90 / 4 =
        // 22.
        l->setItemDelegate(new TabStopDelegate((tabUnits * listCharWidth + 2) / 4, l));
        connect(l, &QListWidget::itemDoubleClicked, this, [this, l] { CopyToClipboard(l); });
        controls_[id] = l;
        return l;
    };
    auto button = [&](int id) {
        auto* b = new QPushButton;
        // Push buttons in a QDialog are auto-default at first, so Enter would press the one with
        // the focus. Only Exec gets this back, below.
        b->setAutoDefault(false);
        controls_[id] = b;
        return b;
    };

    // Registers and cycle counters.
    auto* registers = new QGridLayout;
    const int regRows[3][5] = {{911, 912, 913, 914, 925}, {917, 918, 919, 920, 915}, {921, 922, 923, 924, 916}};
    // Each register takes two grid columns, label then field. The last of a row is a two-digit
    // one: row 1, c = 4 puts id 915 in columns 8 and 9, while the others have four digits.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 5; ++c) labelled(registers, row, 2 * c, regRows[row][c], c == 4 ? 2 : 4);
    auto* cycles = new QGridLayout;
    // The caption is an unregistered label and the value a registered one with the id 991 + k,
    // which RefreshRegisters fills.
    for (int k = 0; k < 3; ++k) {
        auto* l = text(0, Qt::AlignLeft);
        l->setText(QString::fromUtf8(CaptionText(debuggerFieldLabels, 991 + k)));
        cycles->addWidget(l, k, 0);
        cycles->addWidget(text(991 + k, Qt::AlignRight), k, 1);
    }
    // Ports: its three lines fit across, no horizontal bar to take a line's room.
    auto* portsBox = new QVBoxLayout;
    auto* ports = list(961, 74, 3, 11);
    ports->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ports->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    portsBox->addWidget(ports);
    auto* top = new QHBoxLayout;
    top->addWidget(group(910, registers));
    top->addWidget(group(990, cycles));
    top->addWidget(group(960, portsBox), 1);

    // Code at pc, execution, step out / watch.
    auto* codeBox = new QVBoxLayout;
    codeBox->addWidget(list(971, 34, 4, 32));
    auto* execution = new QGridLayout;
    execution->addWidget(text(931, Qt::AlignLeft), 0, 0);
    execution->addWidget(edit(932, 4, false), 0, 1);
    auto* exec = button(933);
    exec->setDefault(true);
    exec->setAutoDefault(true);
    execution->addWidget(exec, 0, 2);
    execution->addWidget(button(934), 1, 2);
    // Back through the history, under the forward controls (their
    // shortcuts are set with the texts, which would clear them).
    auto* stepBack = button(kStepBackButton);
    auto* runBack = button(kRunBackButton);
    execution->addWidget(stepBack, 2, 2);
    execution->addWidget(runBack, 3, 2);
    connect(stepBack, &QPushButton::clicked, this, &DebuggerWindow::StepBack);
    connect(runBack, &QPushButton::clicked, this, &DebuggerWindow::RunBack);
    modes_ = new QButtonGroup(this);
    // The id in the button group is the run mode itself, so Exec can use checkedId() directly.
    // Modes 0 to 3 fill rows 1 and 2 in pairs: mode 3 goes to row 1 + 3 / 2 = 2, column 1.
    for (int m = 0; m < 4; ++m) {
        auto* r = new QRadioButton;
        modes_->addButton(r, m);
        controls_[935 + m] = r;
        execution->addWidget(r, 1 + m / 2, m % 2);
    }
    execution->setRowStretch(4, 1);
    connect(exec, &QPushButton::clicked, this, &DebuggerWindow::Exec);
    connect(static_cast<QPushButton*>(control(934)), &QPushButton::clicked, this, &DebuggerWindow::Stop);
    // Beyond the classic layout: step out, watch, symbols.
    auto* extra = new QGridLayout;
    // These two join the same button group, so choosing one clears the four modes although they
    // stand in another box. The loop needs the watch mode and its radio id to follow directly
    // after those of step out.
    for (int m = 0; m < 2; ++m) {
        auto* r = new QRadioButton;
        modes_->addButton(r, kRunStepOut + m);
        controls_[kStepOutRadio + m] = r;
        extra->addWidget(r, m, 0, 1, 2);
    }
    extra->addWidget(text(9397, Qt::AlignLeft), 2, 0);
    extra->addWidget(edit(kWatchField, 4, false), 2, 1);
    auto* stopText = text(kStopText, Qt::AlignLeft);
    stopText->setWordWrap(true);
    extra->addWidget(stopText, 3, 0, 1, 2);
    extra->setRowStretch(4, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(group(970, codeBox), 1);
    middle->addWidget(group(930, execution));
    middle->addWidget(group(9390, extra));

    // Memory tools and symbols.
    auto* tools = new QGridLayout;
    const int toolRows[4][3] = {{943, 944, 945}, {946, 947, 948}, {949, 950, 951}, {952, 953, 954}};
    // Rows 1 and 3 hold a byte, two digits wide; rows 0 and 2 hold an address, four digits wide.
    for (int r = 0; r < 4; ++r) {
        tools->addWidget(text(toolRows[r][0], Qt::AlignRight), r, 0);
        tools->addWidget(edit(toolRows[r][1], r == 1 || r == 3 ? 2 : 4, false), r, 1, Qt::AlignLeft);
        tools->addWidget(button(toolRows[r][2]), r, 2);
    }
    tools->setRowStretch(4, 1);
    auto* memoryTop = new QHBoxLayout;
    memoryTop->addWidget(list(941, 34, 4, 32), 1);
    memoryTop->addLayout(tools);
    auto* memory = new QVBoxLayout;
    memory->addLayout(memoryTop, 1);
    memory->addWidget(list(942, 74, 4, 10), 1);
    connect(static_cast<QPushButton*>(control(945)), &QPushButton::clicked, this, [this] {
        // The typed address has to be stored first, because RefreshMemory writes the field again
        // from the session and would otherwise bring back the old one.
        desktop_.session.debugger.memoryAddress = ReadAddressField(FieldBytes(field(944)).constData());
        RefreshMemory();
    });
    connect(static_cast<QPushButton*>(control(948)), &QPushButton::clicked, this, &DebuggerWindow::Modify);
    connect(static_cast<QPushButton*>(control(951)), &QPushButton::clicked, this, &DebuggerWindow::LoadBinary);
    connect(static_cast<QPushButton*>(control(954)), &QPushButton::clicked, this, &DebuggerWindow::Fill);
    auto* symbols = new QVBoxLayout;
    symbols->addWidget(button(kSymbolButton));
    auto* symbolText = text(kSymbolText, Qt::AlignTop);
    symbolText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    symbolText->setWordWrap(true);
    symbols->addWidget(symbolText, 1);
    connect(static_cast<QPushButton*>(control(kSymbolButton)), &QPushButton::clicked, this,
            &DebuggerWindow::AskSymbolFile);
    auto* lower = new QHBoxLayout;
    lower->addWidget(group(940, memory), 1);
    lower->addWidget(group(9398, symbols));

    // EF9345 registers and memory.
    auto* videoRegisters = new QGridLayout;
    for (int k = 0; k < 8; ++k) labelled(videoRegisters, 0, 2 * k, 980 + k, 2);
    for (int k = 0; k < 5; ++k) labelled(videoRegisters, 1, 2 * k, 900 + k, 2);
    labelled(videoRegisters, 1, 10, 905, 2);
    labelled(videoRegisters, 1, 12, 906, 4);
    // R7 ends in column 15, so the empty column 16 takes the spare width and the fields stay
    // together on the left.
    videoRegisters->setColumnStretch(16, 1);
    auto* video = new QVBoxLayout;
    video->addLayout(videoRegisters);
    video->addWidget(list(959, 74, 3, 10), 1);

    auto* window = new QVBoxLayout(this);
    window->setSpacing(4);
    window->setContentsMargins(6, 6, 6, 6);
    window->addLayout(top);
    // Spare height is shared 1 : 2 : 1 between the code row, the memory row and the video box; the
    // register row gets none.
    window->addLayout(middle, 1);
    window->addLayout(lower, 2);
    window->addWidget(group(958, video), 1);
    window->addWidget(text(956, Qt::AlignHCenter));
}

// Runs when the window opens and again after a symbol file is read, since it also writes the
// symbol count.
void DebuggerWindow::SetTexts() {
    setWindowTitle(QString::fromUtf8(CaptionText(debuggerCaptions, kCaptionTitle)));
    for (auto it = controls_.cbegin(); it != controls_.cend(); ++it) {
        const char* caption = CaptionText(debuggerCaptions, it.key());
        // Fields, lists and the controls named one by one below have no entry in the table and are
        // passed over.
        if (!caption) continue;
        QString t = QString::fromUtf8(caption);
        if (auto* g = qobject_cast<QGroupBox*>(it.value()))
            g->setTitle(t);
        else if (auto* l = qobject_cast<QLabel*>(it.value()))
            l->setText(t);
        else if (auto* b = qobject_cast<QAbstractButton*>(it.value()))
            b->setText(t);
    }
    static_cast<QGroupBox*>(control(9390))->setTitle(Utf(kExtraGroup));
    static_cast<QAbstractButton*>(control(kStepOutRadio))->setText(Utf(kStepOutText));
    static_cast<QAbstractButton*>(control(kStepBackButton))->setText(Utf(kStepBackText) + "  (F7)");
    static_cast<QAbstractButton*>(control(kRunBackButton))->setText(Utf(kRunBackText) + "  (Shift+F7)");
    // F5 runs forward as Exec (and Enter) does, F7 steps back, Shift+F7 runs back.
    static_cast<QAbstractButton*>(control(933))->setShortcut(QKeySequence(Qt::Key_F5));
    static_cast<QAbstractButton*>(control(kStepBackButton))->setShortcut(QKeySequence(Qt::Key_F7));
    static_cast<QAbstractButton*>(control(kRunBackButton))->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F7));
    static_cast<QAbstractButton*>(control(kWatchRadio))->setText(Utf(kWatchText));
    static_cast<QLabel*>(control(9397))->setText(Utf(kWatchAddress));
    static_cast<QGroupBox*>(control(9398))->setTitle(Utf(kSymbolGroup));
    static_cast<QAbstractButton*>(control(kSymbolButton))->setText(Utf(kSymbolButtonText));
    const int count = static_cast<int>(desktop_.session.symbols.symbols.size());
    static_cast<QLabel*>(control(kSymbolText))
        ->setText(count ? Utf(kSymbolCount).arg(count) : Utf(kNoSymbols));
    // The layouts size the controls to their texts.
}

void DebuggerWindow::RefreshRegisters() {
    const RegisterTexts r = DebugRegisterTexts(desktop_.machine());
    // The table holds pointers into r, so r must live until the loop has used them.
    const std::pair<int, const std::string*> registers[] = {
        {911, &r.pc},  {912, &r.sp},  {913, &r.iy},  {914, &r.ix},  {917, &r.af}, {918, &r.bc},
        {919, &r.de},  {920, &r.hl},  {921, &r.af2}, {922, &r.bc2}, {923, &r.de2}, {924, &r.hl2},
        {925, &r.iff}, {915, &r.i},   {916, &r.r},
    };
    for (const auto& [id, value] : registers) SetField(field(id), *value);
    const Ef9345Texts v = DebugEf9345Texts(desktop_.machine());
    for (int k = 0; k < 8; ++k) SetField(field(980 + k), v.reg[k]);
    SetField(field(900), v.tgs);
    SetField(field(901), v.mat);
    SetField(field(902), v.pat);
    SetField(field(903), v.dor);
    SetField(field(904), v.ror);
    SetField(field(905), v.status);
    SetField(field(906), v.index);
    QStringList ports;
    for (const std::string& line : PortLatchLines(desktop_.machine())) ports << Latin(line);
    FillList(list(961), ports);
    static_cast<QLabel*>(control(991))->setText(Latin(r.frameCounter));
    static_cast<QLabel*>(control(992))->setText(Latin(r.lineCounter));
    static_cast<QLabel*>(control(993))->setText(Latin(r.lineIndex));
}

void DebuggerWindow::RefreshCode() {
    DebugRefreshCode(desktop_.machine(), desktop_.session.debugger);
    QStringList lines;
    uint16_t address = desktop_.machine().cpu.pc;
    for (int k = 0; k < kCodeLinesAtPc; ++k) {
        int length = 1;
        lines << CodeText(desktop_, address, &length);
        // The cast makes the address wrap as the Z80's does: a three-byte instruction at FFFEh is
        // followed by the line at 0001h.
        address = static_cast<uint16_t>(address + length);
    }
    FillList(list(971), lines);
}

void DebuggerWindow::RefreshMemory() {
    const MemoryFieldTexts f = DebugMemoryFieldTexts(desktop_.machine(), desktop_.session.debugger);
    // The fields are overwritten with the session's values, so text typed but not yet taken up by
    // a button is lost here.
    SetField(field(944), f.address);
    SetField(field(947), f.value);
    SetField(field(950), f.loadAddress);
    SetField(field(953), f.fillByte);
    const unsigned start = desktop_.session.debugger.memoryAddress;
    // The sum is made in unsigned, wider than 16 bits, so it does not wrap, and the end is held at
    // FFFFh.
    const unsigned end = start + kFillBytes < 0xFFFF ? start + kFillBytes : 0xFFFF;
    QStringList code;
    // Unlike in RefreshCode, the address is not cut to 16 bits as it advances, so passing the end
    // leaves the loop instead of starting again at 0. The loop relies on a length of at least 1 to
    // make progress.
    for (unsigned address = start; address < end;) {
        int length = 1;
        code << CodeText(desktop_, static_cast<uint16_t>(address), &length);
        address += static_cast<unsigned>(length);
    }
    FillList(list(941), code);
    FillList(list(942), ToList(DumpListing(desktop_.machine(), desktop_.session.debugger.memoryAddress)));
    FillList(list(959), ToList(VideoDumpListing(desktop_.machine())));
}

void DebuggerWindow::ShowBreakpoint() {
    SetField(field(932), DebugBreakpointText(desktop_.session.debugger));
    // A run mode without a radio button gives null and leaves the choice as it is.
    if (QAbstractButton* b = modes_->button(desktop_.session.debugger.runMode)) b->setChecked(true);
}

void DebuggerWindow::ShowStopReason() {
    QString t;
    // The order sets the priority: a run under way hides the other messages, and a lost history
    // hides the stop reason. When nothing applies, the empty string clears the old message.
    if (desktop_.session.debugger.running)
        t = Utf(kRunningText);
    else if (historyLost_)
        t = Utf(kHistoryLost);
    else if (desktop_.session.debugger.stopReason > 0 && desktop_.session.debugger.stopReason < 6)
        t = Utf(kStopTexts[desktop_.session.debugger.stopReason]);
    static_cast<QLabel*>(control(kStopText))->setText(t);
}

// Shared end of a forward step and both backward commands. historyLost_ must be set before the
// call, as ShowStopReason reads it. The memory lists are not read again here.
void DebuggerWindow::AfterStep() {
    runTimer_.stop();
    RefreshRegisters();
    RefreshCode();
    ShowStopReason();
    // The picture as the video processor's memory shows it: drawing it
    // must not move the chip's row state between two steps.
    RedrawScreen(desktop_.machine(), desktop_.run);
}

void DebuggerWindow::Exec() {
    // Going forward drops the message about the lost history, which would otherwise hide the next
    // stop reason.
    historyLost_ = false;
    int mode = modes_->checkedId();
    // checkedId() is -1 when no mode is chosen; the button then does a single step.
    if (mode < 0) mode = kRunNextStep;
    DebugExec(desktop_.machine(), desktop_.session.debugger, mode, FieldBytes(field(932)).constData(), FieldBytes(field(kWatchField)).constData(),
              desktop_.run);
    ShowBreakpoint();  // the field shows the user's breakpoint, also in "next line"
    // When the machine is no longer running, the work was finished within DebugExec and no timer
    // is needed. Otherwise Tick carries on with it.
    if (!desktop_.session.debugger.running) {
        AfterStep();
        return;
    }
    RefreshCode();
    ShowStopReason();
    runTimer_.start();  // a new Exec while running restarts the timer
}

void DebuggerWindow::Stop() {
    // The timer stops first, so no further tick is started for a run that has been ended.
    runTimer_.stop();
    DebugStop(desktop_.machine(), desktop_.session.debugger);
    RefreshCode();
    RefreshRegisters();
    ShowStopReason();
}

// Registers are renewed at each tick, but the code list and the message only once the run has
// ended, which spares rebuilding the list all through the run.
void DebuggerWindow::Tick() {
    DebugTick(desktop_.machine(), desktop_.session.debugger, desktop_.run);
    if (!desktop_.session.debugger.running) {
        runTimer_.stop();
        RefreshCode();
        ShowStopReason();
    }
    RefreshRegisters();
}

void DebuggerWindow::StepBack() {
    // A result other than kBackLost clears the flag, so the message lasts until the next step or
    // run.
    historyLost_ = DebugStepBack(desktop_.machine(), desktop_.session.debugger, history_) == kBackLost;
    AfterStep();
}

void DebuggerWindow::RunBack() {
    // The text of the breakpoint field goes along as in Exec, and ShowBreakpoint then writes back
    // the form the session keeps.
    historyLost_ = DebugRunBack(desktop_.machine(), desktop_.session.debugger, history_, FieldBytes(field(932)).constData()) == kBackLost;
    ShowBreakpoint();
    AfterStep();
}

void DebuggerWindow::Modify() {
    DebugModify(desktop_.machine(), desktop_.session.debugger, FieldBytes(field(944)).constData(), FieldBytes(field(947)).constData());
    // Shows the changed byte in the lists and puts the fields back in the session's form.
    RefreshMemory();
}

void DebuggerWindow::LoadBinary() {
    // Stored before the file dialog opens, so the address is kept even when the dialog is
    // cancelled.
    desktop_.session.debugger.loadAddress = ReadAddressField(FieldBytes(field(950)).constData());
    char path[kPathSize] = "";
    if (!AskFileName(kFileBinary, path, kDialogOpenExisting)) return;
    DebugLoadBinary(desktop_.machine(), desktop_.session.debugger, FieldBytes(field(950)).constData(), path);  // a file that cannot be opened is ignored
}

// The start address comes from field 950, the one LoadBinary uses, and not from the address of the
// listing above it.
void DebuggerWindow::Fill() { DebugFillFromFields(desktop_.machine(), desktop_.session.debugger, FieldBytes(field(950)).constData(), FieldBytes(field(953)).constData()); }

void DebuggerWindow::AskSymbolFile() {
    QString path = QFileDialog::getOpenFileName(this, QString(), QString(), Utf(kSymbolFilter) + ";;" + Utf(kAllFiles));
    // An empty path means the dialog was cancelled; the symbols already loaded then stay.
    if (!path.isEmpty()) LoadSymbols(path);
}

void DebuggerWindow::LoadSymbols(const QString& path) {
    SymbolReadResult result = LoadSymbolFile(desktop_.session.symbols, QFile::encodeName(path).constData());
    if (!result.ok) {
        QString text = Utf(kSymbolRefused).arg(result.errorCount);
        // The line number is filled in before the message, so a percent sign within the message is
        // not taken for a placeholder.
        for (const SymbolError& e : result.errors)
            text += "\n" + Utf(kSymbolLine).arg(e.line).arg(QString::fromStdString(e.message));
        // The list of errors can be shorter than the count: with 30 errors and 10 kept, the box
        // says 30, lists 10 and ends with the dots.
        if (result.errorCount > static_cast<int>(result.errors.size())) text += "\n...";
        HeapModal<QMessageBox> box(new QMessageBox(QMessageBox::Warning, QString::fromUtf8(Text(windowTexts[kWarningTitle])),
                                                   text, QMessageBox::Ok, this));
        box.Exec();
    }
    // Done after a refusal too, so that the count and both listings agree with the symbols as the
    // read left them.
    SetTexts();
    RefreshCode();
    RefreshMemory();
}

void DebuggerWindow::CopyToClipboard(QListWidget* list) {
    // A double click also selects a line, so the question keeps it from replacing the clipboard
    // unasked.
    if (!list || !AskConfirmation(desktop_.session, windowTexts[kCopySelectionQuestion])) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        ShowPlainBox(Text(kClipboardFailed), kErrorTitle);
        return;
    }
    std::vector<std::string> lines;
    // The rows are walked from top to bottom, so the lines are copied in list order, whatever the
    // order they were selected in.
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (item->isSelected()) lines.push_back(item->text().toLatin1().toStdString());
    }
    clipboard->setText(QString::fromLatin1(ClipboardText(lines).c_str()));
}

void DebuggerWindow::done(int result) {
    // Escape or the close box: the memory fields go back to the settings and
    // the pause of the opening is restored.
    if (!closing_) {
        // Set before the clean-up, so a second pass through done, or the destructor, does not
        // repeat it and the pause is given back only once.
        closing_ = true;
        runTimer_.stop();
        // The session lets go of the history before the history itself is closed. The fields are
        // read just after, while the controls still exist.
        StepHistoryDetach(desktop_.session.debugger);
        StepHistoryClose(desktop_.machine(), history_);
        DebuggerClose(desktop_.session.debugger, FieldBytes(field(944)).constData(), FieldBytes(field(950)).constData(),
                      FieldBytes(field(953)).constData());
        PauseUnlock(desktop_.session.pause, desktop_.session.host);
    }
    QDialog::done(result);
    // Hiding a window does not delete it; WA_DeleteOnClose acts on a close.
    close();
}

DebuggerWindow* OpenDebuggerWindow(Desktop& desktop, QWidget* owner) {
    // When the core refuses, no lock has been taken and no window made, so there is nothing to
    // undo.
    if (!DebuggerOpen(desktop.machine(), desktop.session.debugger)) return nullptr;
    // The window runs the machine itself from now: the main window's runs
    // wait, and pause requests do nothing, until it closes.
    PauseLock(desktop.session.pause, desktop.session.host);
    auto* window = new DebuggerWindow(desktop, owner);
    // The texts come before FitToScreen and show, because the layouts size the controls by them.
    window->SetTexts();
    window->RefreshRegisters();
    window->RefreshCode();
    window->ShowBreakpoint();
    window->RefreshMemory();
    FitToScreen(window);
    window->show();
    // The window deletes itself when closed, so the caller must not use this pointer after that.
    return window;
}
