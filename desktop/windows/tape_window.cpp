#include "desktop/windows/tape_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <cstdio>

#include "core/settings/settings.h"
#include "desktop/window_texts.h"
#include "core/storage/storage_hooks.h"
#include "core/storage/tape_deck.h"
#include "core/storage/tape_listing.h"
#include "desktop/machine_record.h"
#include "desktop/main_window.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/windows/window_support.h"

QImage (*tapePictureSource)() = DrawTapePicture;

namespace {
constexpr int kListingRole = Qt::UserRole;
constexpr int kNameColumn = 7;    // "0002 : " before the name
constexpr int kTypeColumn = 15;   // where the tab brings the type byte

// How often the listing is checked against the deck while the window is open.
constexpr int kListingCheckMs = 250;

QString ShownListingLine(const std::string& line) {
    // The tab before the type byte becomes spaces up to its column.
    QString text = QString::fromLatin1(line.c_str());
    int tab = text.indexOf('\t');
    if (tab >= 0) text = text.left(tab).leftJustified(kTypeColumn, ' ') + text.mid(tab + 1);
    return text;
}

TapeWindow* OpenTape() { return mainWindow ? mainWindow->tools().tape() : nullptr; }
void HookCounter(void*) {
    if (TapeWindow* tape = OpenTape()) tape->RefreshCounter();
}
void HookListing(void*) {
    if (TapeWindow* tape = OpenTape()) tape->RefreshListing();
}
void HookChecks(void*) {
    if (TapeWindow* tape = OpenTape()) tape->RefreshChecks();
}
}  // namespace

// The cassette picture over the controls, at the largest whole factor of
// its size that fits, centred; it never shrinks below its own size.
class CassetteView : public QWidget {
public:
    CassetteView(const QImage& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
        QSize size = picture_.isNull() ? QSize(0, 0) : picture_.size();
        setMinimumSize(size);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QRect PictureRect() const {
        if (picture_.isNull()) return QRect();
        int factor = qMax(1, qMin(width() / picture_.width(), height() / picture_.height()));
        QSize size = picture_.size() * factor;
        return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) return;
        QPainter p(this);
        p.drawImage(PictureRect(), picture_);
    }

private:
    QImage picture_;
};

TapeWindow::TapeWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    SetDialogFrame(this);
    setAttribute(Qt::WA_DeleteOnClose);

    picture_ = tapePictureSource ? tapePictureSource() : QImage();
    if (picture_.isNull()) ShowPlainBox(Text(kTapePictureFailed), kErrorTitle);
    view_ = new CassetteView(picture_, this);

    // The deck's display: dark text on a pale panel.
    const QString panelStyle = "background:#e8f0d8; color:#102010; border:1px solid #404040;";
    counter_ = new QLabel(this);
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setStyleSheet(panelStyle);
    name_ = new QLabel(this);
    name_->setStyleSheet(panelStyle + " padding-left:2px;");
    listing_ = new QListWidget(this);
    listing_->setSelectionMode(QAbstractItemView::NoSelection);
    listing_->setFocusPolicy(Qt::NoFocus);
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    listing_->setFont(fixed);
    listing_->setStyleSheet("QListWidget { background:#e8f0d8; color:#102010; border:1px solid #404040; }");
    controls_[853] = counter_;
    controls_[850] = name_;
    controls_[851] = listing_;
    for (int id : {860, 861, 863, 864, 880, 881}) {
        auto* b = new QPushButton(this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        controls_[id] = b;
        connect(b, &QPushButton::clicked, this, [this, id] { Command(id); });
    }
    for (int id : {852, 862}) {
        auto* c = new QCheckBox(this);
        controls_[id] = c;
        connect(c, &QCheckBox::clicked, this, [this, id] { Command(id); });
    }
    // The picture, then counter and winding, the name and the listing,
    // loading, the write switch and the steps: each in its own row.
    auto* column = new QVBoxLayout(this);
    column->addWidget(view_);
    auto* windRow = new QHBoxLayout;
    counter_->setMinimumWidth(QFontMetrics(counter_->font()).horizontalAdvance("00000") + 8);
    windRow->addWidget(counter_);
    windRow->addWidget(controls_[860]);
    windRow->addWidget(controls_[861]);
    windRow->addStretch();
    windRow->addWidget(controls_[862]);
    column->addLayout(windRow);
    column->addWidget(name_);
    listing_->setMinimumHeight(QFontMetrics(fixed).height() * 6);
    column->addWidget(listing_, 1);
    auto* loadRow = new QHBoxLayout;
    loadRow->addWidget(controls_[880]);
    loadRow->addStretch();
    loadRow->addWidget(controls_[881]);
    column->addLayout(loadRow);
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(controls_[852]);
    stepRow->addStretch();
    stepRow->addWidget(controls_[863]);
    stepRow->addWidget(controls_[864]);
    column->addLayout(stepRow);
    for (auto it = controls_.begin(); it != controls_.end(); ++it) {
        if (auto* b = qobject_cast<QAbstractButton*>(it.value())) b->setText(CaptionOf(tapeWindowCaptions, it.key()));
    }
    setWindowTitle(CaptionOf(tapeWindowCaptions, kCaptionTitle));

    DesktopSession().host.tapeWindowRefreshCounter = HookCounter;
    DesktopSession().host.storage.tapeWindowRefreshListing = HookListing;
    DesktopSession().host.storage.tapeWindowRefreshChecks = HookChecks;
    RefreshCounter();
    RefreshListing();
    RefreshChecks();
    // A save writes the deck byte by byte, with nobody to tell when it
    // ends: a tape that grew or was written since the listing was made
    // gets a new one.
    connect(&listingCheck_, &QTimer::timeout, this, [this] {
        const TapeDeck& deck = DesktopMachine().tapeDeck;
        if (deck.loaded && (deck.length != listedLength_ || (deck.modified && deck.position != listedPosition_)))
            RefreshListing();
    });
    listingCheck_.start(kListingCheckMs);
}

QRect TapeWindow::pictureRect() const {
    QRect r = static_cast<const CassetteView*>(view_)->PictureRect();
    return r.translated(view_->pos());
}

TapeWindow::~TapeWindow() = default;

QAbstractButton* TapeWindow::button(int id) const { return qobject_cast<QAbstractButton*>(control(id)); }

void TapeWindow::RefreshCounter() {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", static_cast<int>(DesktopMachine().tapeDeck.position / kTapeCounterUnit));
    counter_->setText(QString::fromLatin1(text));
}

void TapeWindow::RefreshListing() {
    listedLength_ = DesktopMachine().tapeDeck.length;
    listedPosition_ = DesktopMachine().tapeDeck.position;
    name_->setText(DesktopMachine().tapeDeck.loaded ? QString::fromLocal8Bit(PathFileName(settings.tapePath))
                                   : QString::fromUtf8(MessageText(kMsgTapeEmpty)));
    listing_->clear();
    if (!DesktopMachine().tapeDeck.loaded || !DesktopMachine().tapeDeck.data) return;
    for (const std::string& line : TapeListing(DesktopMachine().tapeDeck.data, DesktopMachine().tapeDeck.length)) {
        auto* item = new QListWidgetItem(ShownListingLine(line));
        item->setData(kListingRole, QString::fromLatin1(line.c_str()));
        listing_->addItem(item);
    }
}

void TapeWindow::RefreshChecks() {
    button(852)->setChecked(!DesktopMachine().config.tapeWriteProtect);
    button(862)->setChecked(DesktopMachine().config.tapeActualSpeed);
}

QString TapeWindow::counterText() const { return counter_->text(); }
QString TapeWindow::nameText() const { return name_->text(); }

QStringList TapeWindow::listingLines() const {
    QStringList lines;
    for (int k = 0; k < listing_->count(); ++k) lines << listing_->item(k)->data(kListingRole).toString();
    return lines;
}

void TapeWindow::Command(int id) {
    Session& s = DesktopSession();
    Vg5000& m = *s.machine;
    switch (id) {
        case 860: TapeSeek(m, s.host, 0); break;
        case 861: TapeSeek(m, s.host, m.tapeDeck.length); break;
        case 863: TapeSeek(m, s.host, m.tapeDeck.position - kTapeCounterUnit); break;
        case 864: TapeSeek(m, s.host, m.tapeDeck.position + kTapeCounterUnit); break;
        case 862: m.config.tapeActualSpeed = button(862)->isChecked(); break;
        case 852: m.config.tapeWriteProtect = !button(852)->isChecked(); break;
        case 880: TapeLoad(m, m.media, s.host, true); break;
        case 881: TapeUnload(m, m.media, s.host); break;
        default: return;
    }
    RefreshCounter();
    if (mainWindow) {
        mainWindow->RefreshStatusBar();
        if (id == 880 || id == 881) mainWindow->UpdateMenuState();
    }
}


// --- The picture -----------------------------------------------------------

namespace {
void Reel(QPainter& p, QPointF centre, double radius) {
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(70, 55, 45));
    p.drawEllipse(centre, radius, radius);  // wound tape
    p.setBrush(QColor(235, 235, 230));
    p.drawEllipse(centre, radius * 0.45, radius * 0.45);  // hub
    p.setBrush(QColor(40, 40, 40));
    for (int k = 0; k < 6; ++k) {
        p.save();
        p.translate(centre);
        p.rotate(k * 60.0);
        p.drawRect(QRectF(-1.5, -radius * 0.42, 3, radius * 0.16));
        p.restore();
    }
    p.drawEllipse(centre, radius * 0.12, radius * 0.12);
}

void Screw(QPainter& p, QPointF at) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(170, 170, 170));
    p.drawEllipse(at, 4, 4);
    p.drawLine(at + QPointF(-3, 0), at + QPointF(3, 0));
}

void Label(QPainter& p, const QRectF& box, const char* text, int pixelSize = 9, QColor colour = QColor(230, 230, 230)) {
    QFont f("Sans");
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, QString::fromUtf8(text));
}
}  // namespace

QImage DrawTapePicture() {
    QImage image(300, 110, QImage::Format_RGB32);
    if (image.isNull()) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Body: dark grey case with a lighter top edge.
    QLinearGradient body(0, 0, 0, 110);
    body.setColorAt(0, QColor(88, 90, 96));
    body.setColorAt(1, QColor(46, 47, 52));
    p.fillRect(image.rect(), body);
    p.setPen(QPen(QColor(20, 20, 22), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 2, 296, 106), 10, 10);
    for (QPointF s : {QPointF(12, 12), QPointF(288, 12), QPointF(12, 98), QPointF(288, 98)}) Screw(p, s);

    // Cassette door with the window onto the tape.
    QRectF door(30, 9, 240, 92);
    p.setPen(QPen(QColor(15, 15, 15), 2));
    p.setBrush(QColor(28, 30, 34));
    p.drawRoundedRect(door, 6, 6);
    QRectF cassette(44, 17, 212, 76);
    p.setBrush(QColor(200, 196, 186));
    p.drawRoundedRect(cassette, 4, 4);
    p.setBrush(QColor(160, 40, 36));
    p.drawRect(QRectF(52, 23, 196, 14));
    Label(p, QRectF(52, 23, 196, 14), "KORVEX  C60", 9);
    p.setBrush(QColor(30, 30, 30));
    p.drawRoundedRect(QRectF(80, 43, 140, 40), 18, 18);
    Reel(p, QPointF(110, 63), 17);
    Reel(p, QPointF(190, 63), 13);
    return image;
}
