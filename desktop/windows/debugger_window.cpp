#include "desktop/windows/debugger_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFileDialog>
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
#include "core/shell/settings.h"
#include "core/shell/texts.h"
#include "core/z80/z80.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/windows/fit_text.h"
#include "desktop/windows/key_pictures.h"

QPointer<DebuggerWindow> debuggerWindow;

namespace {
// Texts of the controls beyond the classic layout.
const TextPair kExtraGroup = {"Plus", "More"};
const TextPair kStepOutText = {"Sortie de routine", "Step out"};
const TextPair kWatchText = {"Surveillance", "Watch"};
const TextPair kWatchAddress = {"Adresse", "Address"};
const TextPair kSymbolGroup = {"Symboles", "Symbols"};
const TextPair kSymbolButtonText = {"Fichier de symboles...", "Symbol file..."};
const TextPair kNoSymbols = {"Aucun symbole", "No symbols"};
const TextPair kSymbolCount = {"%1 symboles", "%1 symbols"};
const TextPair kSymbolRefused = {"Fichier de symboles refusé (%1 erreurs) :", "Symbol file refused (%1 errors):"};
const TextPair kSymbolLine = {"ligne %1 : %2", "line %1: %2"};
const TextPair kSymbolFilter = {"Fichiers de symboles (*.sym *.txt *.lst)", "Symbol files (*.sym *.txt *.lst)"};
const TextPair kStopTexts[5] = {
    {"", ""},
    {"Arrêt : point d'arrêt", "Stopped: breakpoint"},
    {"Arrêt : retour de routine", "Stopped: routine returned"},
    {"Arrêt : octet modifié", "Stopped: byte changed"},
    {"Arrêt demandé", "Stopped by the user"},
};
const TextPair kRunningText = {"En cours...", "Running..."};

// Lines with tab characters drawn at fixed tab stops, as the host's list
// boxes show them.
class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(int tabPixels, QObject* parent) : QStyledItemDelegate(parent), tab_(tabPixels > 0 ? tabPixels : 1) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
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
            if (k > 0) x = (x / tab_ + 1) * tab_;
            place(x, parts[k]);
            x += metrics.horizontalAdvance(parts[k]);
        }
        return x;
    }

    int tab_;
};

QString Latin(const std::string& text) { return QString::fromLatin1(text.c_str()); }
QString Utf(const TextPair& pair) { return QString::fromUtf8(Text(pair)); }
QByteArray FieldBytes(QLineEdit* field) { return field ? field->text().toLatin1() : QByteArray(); }

// The code list lines: the listing in upper case, then the symbols of the
// address and of the operand's target when a symbol file is loaded.
QString CodeText(uint16_t address, int* length) {
    CodeLine line = DisassemblyLine(address);
    *length = line.length;
    QString text = Latin(UpperCase(line.text));
    QString note;
    if (!line.label.empty()) note = QString::fromStdString(line.label) + ":";
    if (!line.targetLabel.empty()) note += (note.isEmpty() ? "" : " ") + QString("-> ") + QString::fromStdString(line.targetLabel);
    if (!note.isEmpty()) text += "\t; " + note;
    return text;
}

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

void SetField(QLineEdit* field, const std::string& text) {
    if (field) field->setText(Latin(text).toUpper());
}
}  // namespace

DebuggerWindow::DebuggerWindow(QWidget* owner) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    runTimer_.setInterval(kTickPeriodMs);
    connect(&runTimer_, &QTimer::timeout, this, &DebuggerWindow::Tick);
    Build();
}

DebuggerWindow::~DebuggerWindow() {
    // A window destroyed without a close (program exit) still gives back the
    // pause it took.
    if (!closing_ && debugger.open) DebuggerClose(nullptr, nullptr, nullptr);
}

QLineEdit* DebuggerWindow::field(int id) const { return qobject_cast<QLineEdit*>(control(id)); }
QListWidget* DebuggerWindow::list(int id) const { return qobject_cast<QListWidget*>(control(id)); }

void DebuggerWindow::Build() {
    const DialogUnits du = DialogUnitsOf(font());
    setFixedSize(du.X(430), du.Y(445));
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    fixed.setPixelSize(14);
    // List tab stops count in quarters of the list font's average width.
    const int listCharWidth = QFontMetrics(fixed).averageCharWidth();

    auto group = [&](int id, int x, int y, int w, int h) {
        auto* g = new QGroupBox(this);
        g->setGeometry(du.Rect(x, y, w, h));
        controls_[id] = g;
        return g;
    };
    auto text = [&](int id, int x, int y, int w, int h, Qt::Alignment align) {
        auto* l = new QLabel(this);
        l->setGeometry(du.Rect(x, y, w, h));
        l->setAlignment(align | Qt::AlignVCenter);
        if (id) controls_[id] = l;
        return l;
    };
    auto edit = [&](int id, int x, int y, int w, int h, bool output) {
        auto* e = new QLineEdit(this);
        e->setGeometry(du.Rect(x, y, w, h));
        e->setReadOnly(output);
        if (!output) {
            // Upper-case entry, as the fields show their values.
            connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
                int cursor = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(cursor);
            });
        }
        controls_[id] = e;
        return e;
    };
    // An output field with its label to its left.
    auto labelled = [&](int id, int x, int y, int w, int labelWidth) {
        auto* l = text(0, x - labelWidth - 2, y + 1, labelWidth, 8, Qt::AlignRight);
        l->setText(QString::fromUtf8(CaptionText(debuggerFieldLabels, id)));
        edit(id, x, y, w, 10, true);
    };
    auto list = [&](int id, int x, int y, int w, int h, int tabUnits) {
        auto* l = new QListWidget(this);
        l->setGeometry(du.Rect(x, y, w, h));
        l->setFont(fixed);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setUniformItemSizes(true);
        l->setItemDelegate(new TabStopDelegate((tabUnits * listCharWidth + 2) / 4, l));
        connect(l, &QListWidget::itemDoubleClicked, this, [this, l] { CopyToClipboard(l); });
        controls_[id] = l;
        return l;
    };
    auto button = [&](int id, int x, int y, int w, int h) {
        auto* b = new QPushButton(this);
        b->setGeometry(du.Rect(x, y, w, h));
        b->setAutoDefault(false);
        controls_[id] = b;
        return b;
    };

    group(910, 5, 5, 225, 55);
    const int regX[5] = {25, 70, 115, 160, 203};
    const int regRows[3][5] = {{911, 912, 913, 914, 925}, {917, 918, 919, 920, 915}, {921, 922, 923, 924, 916}};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 5; ++c) labelled(regRows[row][c], regX[c], 15 + 15 * row, c == 4 ? 14 : 25, c == 4 ? 12 : 18);
    group(990, 235, 5, 100, 55);
    for (int k = 0; k < 3; ++k) {
        auto* l = text(0, 240, 20 + 13 * k, 53, 8, Qt::AlignLeft);
        l->setText(QString::fromUtf8(CaptionText(debuggerFieldLabels, 991 + k)));
        text(991 + k, 295, 20 + 13 * k, 32, 8, Qt::AlignRight);
    }
    group(960, 5, 65, 330, 45);
    // Its three lines fit across: no horizontal bar to take a line's room.
    list(961, 10, 75, 320, 30, 11)->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    group(970, 5, 115, 195, 70);
    list(971, 10, 125, 185, 55, 32);

    group(930, 205, 115, 130, 70);
    text(931, 210, 131, 38, 8, Qt::AlignLeft);
    edit(932, 250, 130, 25, 10, false);
    auto* exec = button(933, 285, 130, 45, 11);
    exec->setDefault(true);
    exec->setAutoDefault(true);
    button(934, 285, 145, 45, 11);
    modes_ = new QButtonGroup(this);
    const int radioWidth[4] = {50, 50, 50, 100};
    for (int m = 0; m < 4; ++m) {
        auto* r = new QRadioButton(this);
        r->setGeometry(du.Rect(210, 142 + 10 * m, radioWidth[m], 10));
        modes_->addButton(r, m);
        controls_[935 + m] = r;
    }
    connect(exec, &QPushButton::clicked, this, &DebuggerWindow::Exec);
    connect(static_cast<QPushButton*>(control(934)), &QPushButton::clicked, this, &DebuggerWindow::Stop);

    // Beyond the classic layout: step out, watch, symbols.
    group(9390, 340, 115, 85, 70);
    for (int m = 0; m < 2; ++m) {
        auto* r = new QRadioButton(this);
        r->setGeometry(du.Rect(345, 126 + 12 * m, 78, 10));
        modes_->addButton(r, kRunStepOut + m);
        controls_[kStepOutRadio + m] = r;
    }
    text(9397, 345, 153, 32, 8, Qt::AlignLeft);
    edit(kWatchField, 380, 152, 25, 10, false);
    text(kStopText, 345, 167, 78, 14, Qt::AlignLeft)->setWordWrap(true);
    group(9398, 340, 190, 85, 135);
    button(kSymbolButton, 345, 202, 75, 11);
    auto* symbolText = text(kSymbolText, 345, 218, 75, 100, Qt::AlignTop);
    symbolText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    symbolText->setWordWrap(true);
    connect(static_cast<QPushButton*>(control(kSymbolButton)), &QPushButton::clicked, this,
            &DebuggerWindow::AskSymbolFile);

    group(940, 5, 190, 330, 135);
    list(941, 10, 200, 185, 55, 32);
    list(942, 10, 265, 320, 55, 10);
    text(943, 200, 201, 30, 8, Qt::AlignRight);
    edit(944, 235, 200, 25, 10, false);
    button(945, 265, 200, 65, 11);
    text(946, 200, 216, 30, 8, Qt::AlignRight);
    edit(947, 235, 215, 15, 10, false);
    button(948, 265, 215, 65, 11);
    text(949, 200, 236, 30, 8, Qt::AlignRight);
    edit(950, 235, 235, 25, 10, false);
    button(951, 265, 235, 65, 11);
    text(952, 200, 251, 30, 10, Qt::AlignRight);
    edit(953, 235, 250, 15, 10, false);
    button(954, 265, 250, 65, 11);
    connect(static_cast<QPushButton*>(control(945)), &QPushButton::clicked, this, [this] {
        settings.debugMemoryAddress = ReadAddressField(FieldBytes(field(944)).constData());
        RefreshMemory();
    });
    connect(static_cast<QPushButton*>(control(948)), &QPushButton::clicked, this, &DebuggerWindow::Modify);
    connect(static_cast<QPushButton*>(control(951)), &QPushButton::clicked, this, &DebuggerWindow::LoadBinary);
    connect(static_cast<QPushButton*>(control(954)), &QPushButton::clicked, this, &DebuggerWindow::Fill);

    group(958, 5, 330, 330, 102);
    for (int k = 0; k < 8; ++k) labelled(980 + k, 24 + 35 * k, 342, 14, 12);
    for (int k = 0; k < 5; ++k) labelled(900 + k, 30 + 40 * k, 357, 14, 18);
    labelled(905, 235, 357, 14, 24);
    labelled(906, 280, 357, 25, 20);
    list(959, 10, 372, 320, 55, 10);
    text(956, 5, 435, 330, 10, Qt::AlignHCenter);
}

void DebuggerWindow::SetTexts() {
    setWindowTitle(QString::fromUtf8(CaptionText(debuggerCaptions, kCaptionTitle)));
    for (auto it = controls_.cbegin(); it != controls_.cend(); ++it) {
        const char* caption = CaptionText(debuggerCaptions, it.key());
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
    static_cast<QAbstractButton*>(control(kWatchRadio))->setText(Utf(kWatchText));
    static_cast<QLabel*>(control(9397))->setText(Utf(kWatchAddress));
    static_cast<QGroupBox*>(control(9398))->setTitle(Utf(kSymbolGroup));
    static_cast<QAbstractButton*>(control(kSymbolButton))->setText(Utf(kSymbolButtonText));
    const int count = static_cast<int>(debugSymbols.symbols.size());
    static_cast<QLabel*>(control(kSymbolText))
        ->setText(count ? Utf(kSymbolCount).arg(count) : Utf(kNoSymbols));
    FitTexts(this);
}

void DebuggerWindow::RefreshRegisters() {
    const RegisterTexts r = DebugRegisterTexts();
    const std::pair<int, const std::string*> registers[] = {
        {911, &r.pc},  {912, &r.sp},  {913, &r.iy},  {914, &r.ix},  {917, &r.af}, {918, &r.bc},
        {919, &r.de},  {920, &r.hl},  {921, &r.af2}, {922, &r.bc2}, {923, &r.de2}, {924, &r.hl2},
        {925, &r.iff}, {915, &r.i},   {916, &r.r},
    };
    for (const auto& [id, value] : registers) SetField(field(id), *value);
    const Ef9345Texts v = DebugEf9345Texts();
    for (int k = 0; k < 8; ++k) SetField(field(980 + k), v.reg[k]);
    SetField(field(900), v.tgs);
    SetField(field(901), v.mat);
    SetField(field(902), v.pat);
    SetField(field(903), v.dor);
    SetField(field(904), v.ror);
    SetField(field(905), v.status);
    SetField(field(906), v.index);
    QStringList ports;
    for (const std::string& line : PortLatchLines()) ports << Latin(line);
    FillList(list(961), ports);
    static_cast<QLabel*>(control(991))->setText(Latin(r.frameCounter));
    static_cast<QLabel*>(control(992))->setText(Latin(r.lineCounter));
    static_cast<QLabel*>(control(993))->setText(Latin(r.lineIndex));
}

void DebuggerWindow::RefreshCode() {
    DebugRefreshCode();
    QStringList lines;
    uint16_t address = cpu.pc;
    for (int k = 0; k < kCodeLinesAtPc; ++k) {
        int length = 1;
        lines << CodeText(address, &length);
        address = static_cast<uint16_t>(address + length);
    }
    FillList(list(971), lines);
}

void DebuggerWindow::RefreshMemory() {
    const MemoryFieldTexts f = DebugMemoryFieldTexts();
    SetField(field(944), f.address);
    SetField(field(947), f.value);
    SetField(field(950), f.loadAddress);
    SetField(field(953), f.fillByte);
    const unsigned start = settings.debugMemoryAddress;
    const unsigned end = start + kFillBytes < 0xFFFF ? start + kFillBytes : 0xFFFF;
    QStringList code;
    for (unsigned address = start; address < end;) {
        int length = 1;
        code << CodeText(static_cast<uint16_t>(address), &length);
        address += static_cast<unsigned>(length);
    }
    FillList(list(941), code);
    FillList(list(942), ToList(DumpListing(settings.debugMemoryAddress)));
    FillList(list(959), ToList(VideoDumpListing()));
}

void DebuggerWindow::ShowBreakpoint() {
    SetField(field(932), DebugBreakpointText());
    if (QAbstractButton* b = modes_->button(debugger.runMode)) b->setChecked(true);
}

void DebuggerWindow::ShowStopReason() {
    QString t;
    if (debugger.running)
        t = Utf(kRunningText);
    else if (debugger.stopReason > 0 && debugger.stopReason < 5)
        t = Utf(kStopTexts[debugger.stopReason]);
    static_cast<QLabel*>(control(kStopText))->setText(t);
}

void DebuggerWindow::AfterStep() {
    runTimer_.stop();
    RefreshRegisters();
    RefreshCode();
    ShowStopReason();
    RefreshScreen();
}

void DebuggerWindow::Exec() {
    int mode = modes_->checkedId();
    if (mode < 0) mode = kRunNextStep;
    DebugExec(mode, FieldBytes(field(932)).constData(), FieldBytes(field(kWatchField)).constData());
    ShowBreakpoint();  // the field shows the user's breakpoint, also in "next line"
    if (!debugger.running) {
        AfterStep();
        return;
    }
    RefreshCode();
    ShowStopReason();
    runTimer_.start();  // a new Exec while running restarts the timer
}

void DebuggerWindow::Stop() {
    runTimer_.stop();
    DebugStop();
    RefreshCode();
    RefreshRegisters();
    ShowStopReason();
}

void DebuggerWindow::Tick() {
    DebugTick();
    if (!debugger.running) {
        runTimer_.stop();
        RefreshCode();
        ShowStopReason();
    }
    RefreshRegisters();
}

void DebuggerWindow::Modify() {
    DebugModify(FieldBytes(field(944)).constData(), FieldBytes(field(947)).constData());
    RefreshMemory();
}

void DebuggerWindow::LoadBinary() {
    settings.debugLoadAddress = ReadAddressField(FieldBytes(field(950)).constData());
    char path[kPathSize] = "";
    if (!AskFileName(kFileBinary, path, kDialogOpenExisting)) return;
    DebugLoadBinary(FieldBytes(field(950)).constData(), path);  // a file that cannot be opened is ignored
}

void DebuggerWindow::Fill() { DebugFillFromFields(FieldBytes(field(950)).constData(), FieldBytes(field(953)).constData()); }

void DebuggerWindow::AskSymbolFile() {
    QString path = QFileDialog::getOpenFileName(this, QString(), QString(), Utf(kSymbolFilter) + ";;All Files (*)");
    if (!path.isEmpty()) LoadSymbols(path);
}

void DebuggerWindow::LoadSymbols(const QString& path) {
    SymbolReadResult result = LoadSymbolFile(QFile::encodeName(path).constData());
    if (!result.ok) {
        QString text = Utf(kSymbolRefused).arg(result.errorCount);
        for (const SymbolError& e : result.errors)
            text += "\n" + Utf(kSymbolLine).arg(e.line).arg(QString::fromStdString(e.message));
        if (result.errorCount > static_cast<int>(result.errors.size())) text += "\n...";
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(MessageText(kMsgWarningTitle)), text, QMessageBox::Ok,
                        this);
        box.exec();
    }
    SetTexts();
    RefreshCode();
    RefreshMemory();
}

void DebuggerWindow::CopyToClipboard(QListWidget* list) {
    if (!list || !AskConfirmation(kMsgCopySelection)) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        ShowPlainBox(kOpenClipboardFailed, kErrorTitle);
        return;
    }
    std::vector<std::string> lines;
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
        closing_ = true;
        runTimer_.stop();
        DebuggerClose(FieldBytes(field(944)).constData(), FieldBytes(field(950)).constData(),
                      FieldBytes(field(953)).constData());
        debuggerWindow = nullptr;
    }
    QDialog::done(result);
    close();
}

void OpenDebuggerWindow() {
    if (debuggerWindow || !DebuggerOpen()) return;
    auto* window = new DebuggerWindow(mainWindow);
    debuggerWindow = window;
    window->SetTexts();
    window->RefreshRegisters();
    window->RefreshCode();
    window->ShowBreakpoint();
    window->RefreshMemory();
    window->show();
}
