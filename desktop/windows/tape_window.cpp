/*
 * Shows the tape deck of the running machine and lets the user wind, load, eject and write-enable
 * the tape. The buttons act on the deck or its settings first and then call Refresh, while the
 * displays are always read back from the deck. The constructor also installs three host hooks
 * through which other code can ask for a refresh; they find the open window by way of the main
 * window. A timer covers what no hook reports, namely a save that is still changing the tape. The
 * cassette picture is painted in code at the end.
 */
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
#include "desktop/desktop.h"
#include "desktop/main_window.h"
#include "desktop/media_commands.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/windows/window_support.h"

// A replaceable source for the picture. If it is null or returns a null image, the window reports
// the failure and still opens, with an empty view.
QImage (*tapePictureSource)() = DrawTapePicture;

namespace {
// Each list item keeps its original line, tab included, under this role, because the visible text
// has been padded.
constexpr int kListingRole = Qt::UserRole;
constexpr int kNameColumn = 7;    // "0002 : " before the name
constexpr int kTypeColumn = 15;   // where the tab brings the type byte

// How often the listing is checked against the deck while the window is open.
constexpr int kListingCheckMs = 250;

QString ShownListingLine(const std::string& line) {
    // The tab before the type byte becomes spaces up to its column.
    QString text = QString::fromLatin1(line.c_str());
    // With "0002 : ABCD" before the tab, the tab stands at 11; four spaces bring the text to 15,
    // and the type byte lands in column 15, counted from 0. Text already longer than that is not
    // cut, and only the tab goes. The columns line up because the list uses a fixed-width font.
    int tab = text.indexOf('\t');
    if (tab >= 0) text = text.left(tab).leftJustified(kTypeColumn, ' ') + text.mid(tab + 1);
    return text;
}

// The hooks' context is the main window.
TapeWindow* OpenTape(void* context) {
    // The hooks stay installed when the window closes and deletes itself. Each call therefore asks
    // for the current window instead of keeping a pointer, and does nothing when there is none.
    auto* window = static_cast<MainWindow*>(context);
    return window ? window->tools().tape() : nullptr;
}
void HookCounter(void* context) {
    if (TapeWindow* tape = OpenTape(context)) tape->RefreshCounter();
}
void HookListing(void* context) {
    if (TapeWindow* tape = OpenTape(context)) tape->RefreshListing();
}
void HookChecks(void* context) {
    if (TapeWindow* tape = OpenTape(context)) tape->RefreshChecks();
}
}  // namespace

// The cassette picture over the controls, at the largest whole factor of
// its size that fits, centred; it never shrinks below its own size.
class CassetteView : public QWidget {
public:
    CassetteView(const QImage& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
        // A null picture asks for no room, so the controls move up to the top of the window.
        QSize size = picture_.isNull() ? QSize(0, 0) : picture_.size();
        setMinimumSize(size);
        // The fixed height comes from sizeHint, the picture's own height. Extra height in the
        // window goes to the listing instead.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QRect PictureRect() const {
        if (picture_.isNull()) return QRect();
        // Whole-number division gives whole factors: a 300 x 110 picture in a 650 x 240 view gets
        // min(2, 2) = 2 and is drawn 600 x 220 at (25, 10). The lower limit of 1 covers a view
        // smaller than the picture, where the division gives 0.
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

// Qt::Window makes this a window of its own although it has a parent.
TapeWindow::TapeWindow(Desktop& desktop, QWidget* parent) : QWidget(parent, Qt::Window), desktop_(desktop) {
    SetDialogFrame(this);
    // Closing destroys the object, so it must be created with new, and pointers to it do not
    // outlive the close.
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
    // The buttons take no keyboard focus, so a click on one does not move the focus to it.
    auto button = [this](TapeText text) {
        auto* b = new QPushButton(QString::fromUtf8(Text(tapeTexts[text])), this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    toStart_ = button(kTapeToStart);
    toEnd_ = button(kTapeToEnd);
    stepBack_ = button(kTapeStepBack);
    stepForward_ = button(kTapeStepForward);
    load_ = button(kTapeLoad);
    unload_ = button(kTapeUnload);
    writeEnabled_ = new QCheckBox(QString::fromUtf8(Text(tapeTexts[kTapeWriteEnabled])), this);
    actualSpeed_ = new QCheckBox(QString::fromUtf8(Text(tapeTexts[kTapeActualSpeed])), this);
    Session& s = desktop_.session;
    // The handlers below keep references to this session and this machine. Both must remain the
    // same objects for as long as the window is open.
    Vg5000& m = *s.machine;
    connect(toStart_, &QPushButton::clicked, this, [this, &s, &m] {
        TapeSeek(m, s.host, 0);
        Refresh(false);
    });
    connect(toEnd_, &QPushButton::clicked, this, [this, &s, &m] {
        // The end is read at the moment of the click, so it is right even after a save has made
        // the tape longer.
        TapeSeek(m, s.host, m.tapeDeck.length);
        Refresh(false);
    });
    // Neither step checks the ends of the tape here; the target goes to TapeSeek as computed.
    connect(stepBack_, &QPushButton::clicked, this, [this, &s, &m] {
        TapeSeek(m, s.host, m.tapeDeck.position - kTapeCounterUnit);
        Refresh(false);
    });
    connect(stepForward_, &QPushButton::clicked, this, [this, &s, &m] {
        TapeSeek(m, s.host, m.tapeDeck.position + kTapeCounterUnit);
        Refresh(false);
    });
    // clicked is sent for the user's clicks but not for setChecked, so RefreshChecks can set the
    // boxes without running these handlers.
    connect(actualSpeed_, &QCheckBox::clicked, this, [this, &m](bool on) {
        m.config.tapeActualSpeed = on;
        Refresh(false);
    });
    connect(writeEnabled_, &QCheckBox::clicked, this, [this, &s, &m](bool on) {
        // The box says "enabled" and the setting says "protected", hence the negation. The setting
        // changes first so that LockWritableMedia sees the new value.
        m.config.tapeWriteProtect = !on;
        LockWritableMedia(s);
        Refresh(false);
    });
    connect(load_, &QPushButton::clicked, this, [this] {
        LoadTapeCommand(desktop_.session);
        // Passing true updates the menus as well, since a tape may have come or gone. This runs
        // whatever the command did, and it does not rebuild the listing.
        Refresh(true);
    });
    connect(unload_, &QPushButton::clicked, this, [this] {
        EjectTapeCommand(desktop_.session);
        Refresh(true);
    });
    // The picture, then counter and winding, the name and the listing,
    // loading, the write switch and the steps: each in its own row.
    auto* column = new QVBoxLayout(this);
    column->addWidget(view_);
    auto* windRow = new QHBoxLayout;
    // Wide enough for five digits, although the counter is padded to only four.
    counter_->setMinimumWidth(QFontMetrics(counter_->font()).horizontalAdvance("00000") + 8);
    windRow->addWidget(counter_);
    windRow->addWidget(toStart_);
    windRow->addWidget(toEnd_);
    windRow->addStretch();
    windRow->addWidget(actualSpeed_);
    column->addLayout(windRow);
    column->addWidget(name_);
    // At least six lines stay visible, and the stretch below gives the listing the extra height of
    // a larger window.
    listing_->setMinimumHeight(QFontMetrics(fixed).height() * 6);
    column->addWidget(listing_, 1);
    auto* loadRow = new QHBoxLayout;
    loadRow->addWidget(load_);
    loadRow->addStretch();
    loadRow->addWidget(unload_);
    column->addLayout(loadRow);
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(writeEnabled_);
    stepRow->addStretch();
    stepRow->addWidget(stepBack_);
    stepRow->addWidget(stepForward_);
    column->addLayout(stepRow);
    setWindowTitle(QString::fromUtf8(Text(tapeTexts[kTapeTitle])));

    // OpenTape casts the context it is given to MainWindow, so host.context must hold exactly that
    // pointer.
    desktop_.session.host.tapeWindowRefreshCounter = HookCounter;
    desktop_.session.host.storage.tapeWindowRefreshListing = HookListing;
    desktop_.session.host.storage.tapeWindowRefreshChecks = HookChecks;
    RefreshCounter();
    RefreshListing();
    RefreshChecks();
    // A save writes the deck byte by byte, with nobody to tell when it
    // ends: a tape that grew or was written since the listing was made
    // gets a new one.
    connect(&listingCheck_, &QTimer::timeout, this, [this] {
        const TapeDeck& deck = desktop_.machine().tapeDeck;
        // A save at the end of the tape shows as a new length. One that overwrites an existing
        // part leaves the length alone, so there a modified deck whose position has moved counts
        // instead. RefreshListing records both values, so the rebuilding stops once the tape
        // stands still. An empty deck is skipped.
        if (deck.loaded && (deck.length != listedLength_ || (deck.modified && deck.position != listedPosition_)))
            RefreshListing();
    });
    listingCheck_.start(kListingCheckMs);
}

QRect TapeWindow::pictureRect() const {
    // PictureRect is relative to the view; adding the view's position gives window coordinates.
    QRect r = static_cast<const CassetteView*>(view_)->PictureRect();
    return r.translated(view_->pos());
}

TapeWindow::~TapeWindow() = default;

QList<QWidget*> TapeWindow::controls() const {
    return {counter_, name_, listing_, toStart_, toEnd_, stepBack_, stepForward_, load_, unload_, writeEnabled_,
            actualSpeed_};
}

void TapeWindow::RefreshCounter() {
    char text[16];
    // The padding is a minimum: 37 units show as 0037, and 12345 would show in full. The 16 bytes
    // hold any 32-bit int with its sign and closing zero.
    std::snprintf(text, sizeof text, "%04d", static_cast<int>(desktop_.machine().tapeDeck.position / kTapeCounterUnit));
    counter_->setText(QString::fromLatin1(text));
}

void TapeWindow::RefreshListing() {
    // Recorded before the early return below, so the timer compares against the deck as this call
    // saw it, with or without a tape.
    listedLength_ = desktop_.machine().tapeDeck.length;
    listedPosition_ = desktop_.machine().tapeDeck.position;
    name_->setText(desktop_.machine().tapeDeck.loaded ? QString::fromLocal8Bit(PathFileName(desktop_.session.media.tape.name.c_str()))
                                   : QString::fromUtf8(MessageText(kMsgTapeEmpty)));
    // Cleared before the check for a tape, so that ejecting one leaves an empty list and not the
    // old lines.
    listing_->clear();
    if (!desktop_.machine().tapeDeck.loaded || !desktop_.machine().tapeDeck.data) return;
    for (const std::string& line : TapeListing(desktop_.machine().tapeDeck.data, desktop_.machine().tapeDeck.length)) {
        auto* item = new QListWidgetItem(ShownListingLine(line));
        item->setData(kListingRole, QString::fromLatin1(line.c_str()));
        listing_->addItem(item);
    }
}

void TapeWindow::RefreshChecks() {
    // Shows the reverse of the protect setting, matching the negation in the click handler.
    writeEnabled_->setChecked(!desktop_.machine().config.tapeWriteProtect);
    actualSpeed_->setChecked(desktop_.machine().config.tapeActualSpeed);
}

QString TapeWindow::counterText() const { return counter_->text(); }
QString TapeWindow::nameText() const { return name_->text(); }

// Returns the lines as TapeListing made them, with the tab, not the padded text on screen.
QStringList TapeWindow::listingLines() const {
    QStringList lines;
    for (int k = 0; k < listing_->count(); ++k) lines << listing_->item(k)->data(kListingRole).toString();
    return lines;
}

// The counter needs only the deck and is updated even without a main window; the status bar and
// menus need one.
void TapeWindow::Refresh(bool mediumChanged) {
    RefreshCounter();
    if (!mainWindow) return;
    mainWindow->RefreshStatusBar();
    if (mediumChanged) mainWindow->UpdateMenuState();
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
    // Six teeth, 60 degrees apart, are drawn around the origin, with save and restore undoing each
    // turn. For a radius of 17 a tooth reaches from 7.14 down to 4.42 from the centre, inside the
    // hub's 7.65.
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

// Leaves its font and pen set in the painter, so shapes drawn afterwards are outlined in the text
// colour until the pen is changed.
void Label(QPainter& p, const QRectF& box, const char* text, int pixelSize = 9, QColor colour = QColor(230, 230, 230)) {
    QFont f("Sans");
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, QString::fromUtf8(text));
}
}  // namespace

// The coordinates below are fixed for 300 x 110, so a new size means reworking them all. Drawing
// text needs the Qt application object to exist already.
QImage DrawTapePicture() {
    QImage image(300, 110, QImage::Format_RGB32);
    // The image is null if its memory could not be had; the window's constructor checks for that.
    if (image.isNull()) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Body: dark grey case with a lighter top edge.
    QLinearGradient body(0, 0, 0, 110);
    body.setColorAt(0, QColor(88, 90, 96));
    body.setColorAt(1, QColor(46, 47, 52));
    // A new QImage starts with undefined pixels, so the gradient has to cover the whole area
    // before anything else is drawn.
    p.fillRect(image.rect(), body);
    p.setPen(QPen(QColor(20, 20, 22), 3));
    p.setBrush(Qt::NoBrush);
    // The pen is 3 wide, so the outline reaches 1.5 beyond the rectangle, from 0.5 to 299.5
    // across, and just stays inside the image.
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
    // The pen is still the one Label set, which gives the tape window a pale outline.
    p.drawRoundedRect(QRectF(80, 43, 140, 40), 18, 18);
    // The centres lie 40 to either side of the middle at 150. The larger reel is 34 across and
    // fits the window's height of 40; the different radii show more tape wound on the left.
    Reel(p, QPointF(110, 63), 17);
    Reel(p, QPointF(190, 63), 13);
    return image;
}
