/*
 * Paints the key caps and the keyboard picture, and turns the template units of both keyboard
 * windows into pixel rectangles. The emulated key's index ties everything together: the place
 * tables, the legends and the cap store are all read with it, so their rows must stay in the same
 * order. The first call of KeyCapPicture paints the whole store; PaintKeyboardPicture then lays
 * the released caps on the case at the rectangles from GraphicKeyboardRect. The mapping window has
 * its own scale, in MapRect, and KeyMapCapIndex lends it the arrow caps for the joysticks.
 */
#include "desktop/windows/key_pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cstring>
#include <vector>

#include "core/keyboard/key_table.h"

// clang-format off
// Template rows of the graphic keyboard: the keys of each row are about 29
// units apart, as on the machine.
const KeyButtonPlace graphicKeyboardPlaces[63] = {
    {20, 16, 46},
    {78, 16, 17}, {107, 16, 17}, {136, 16, 17}, {165, 16, 17}, {194, 16, 17},
    {222, 16, 17}, {251, 16, 17}, {280, 16, 17}, {309, 16, 17}, {338, 16, 17},
    {394, 16, 46},
    {64, 40, 17}, {93, 40, 17}, {122, 40, 17}, {151, 40, 17}, {180, 40, 17}, {208, 40, 17}, {237, 40, 17},
    {364, 40, 17}, {393, 40, 17}, {422, 40, 17},
    {21, 64, 17}, {50, 64, 17}, {78, 64, 17}, {107, 64, 17}, {136, 64, 17},
    {165, 64, 17}, {194, 64, 17}, {222, 64, 17}, {251, 64, 17}, {280, 64, 17},
    {365, 64, 17}, {394, 64, 17}, {423, 64, 17},
    {35, 88, 17}, {64, 88, 17}, {93, 88, 17}, {122, 88, 17}, {151, 88, 17},
    {180, 88, 17}, {208, 88, 17}, {237, 88, 17}, {266, 88, 17}, {295, 88, 17},
    {365, 88, 17}, {394, 88, 17}, {423, 88, 17},
    {50, 112, 17}, {78, 112, 17}, {107, 112, 17}, {136, 112, 17}, {165, 112, 17}, {194, 112, 17}, {222, 112, 17},
    {280, 112, 46},
    {394, 112, 17}, {423, 112, 17},
    {50, 136, 17}, {93, 136, 104}, {222, 136, 17}, {394, 136, 17}, {423, 136, 17},
};

// Template rows of the mapping window: keys 20 units apart, the joystick
// crosses on the right.
const KeyButtonPlace keyMapPlaces[75] = {
    {10, 17, 37},
    {50, 17, 17}, {70, 17, 17}, {90, 17, 17}, {110, 17, 17}, {130, 17, 17},
    {150, 17, 17}, {170, 17, 17}, {190, 17, 17}, {210, 17, 17}, {230, 17, 17},
    {250, 17, 37},
    {42, 32, 17}, {62, 32, 17}, {82, 32, 17}, {102, 32, 17}, {122, 32, 17}, {142, 32, 17}, {162, 32, 17},
    {230, 32, 17}, {250, 32, 17}, {270, 32, 17},
    {10, 47, 17}, {30, 47, 17}, {50, 47, 17}, {70, 47, 17}, {90, 47, 17},
    {110, 47, 17}, {130, 47, 17}, {150, 47, 17}, {170, 47, 17}, {190, 47, 17},
    {230, 47, 17}, {250, 47, 17}, {270, 47, 17},
    {22, 62, 17}, {42, 62, 17}, {62, 62, 17}, {82, 62, 17}, {102, 62, 17},
    {122, 62, 17}, {142, 62, 17}, {162, 62, 17}, {182, 62, 17}, {201, 62, 17},
    {230, 62, 17}, {250, 62, 17}, {270, 62, 17},
    {30, 77, 17}, {50, 77, 17}, {70, 77, 17}, {90, 77, 17}, {110, 77, 17}, {130, 77, 17}, {150, 77, 17},
    {182, 77, 37},
    {250, 77, 17}, {270, 77, 17},
    {30, 92, 17}, {50, 92, 97}, {150, 92, 17}, {250, 92, 17}, {270, 92, 17},
    // joystick 0: up, right, down, left, first button; the second has no button
    {318, 70, 17}, {336, 83, 17}, {318, 96, 17}, {300, 83, 17}, {358, 96, 17}, {0, 0, 0},
    // joystick 1
    {318, 13, 17}, {336, 26, 17}, {318, 39, 17}, {300, 26, 17}, {358, 39, 17}, {0, 0, 0},
};

// The firmware's decoding tables: plain and shifted characters by key.
const KeyLegend keyLegends[63] = {
    {"CTRL", ""}, {"1", "!"}, {"2", "\""}, {"3", "#"}, {"4", "$"}, {"5", "%"},
    {"6", "&"}, {"7", "'"}, {"8", "("}, {"9", ")"}, {"0", "@"}, {"DELTA", ""},
    {":", "^"}, {";", "\\"}, {"]", "["}, {".", "|"}, {",", "?"}, {"<", ">"}, {"PRT", ""},
    {"+", "~"}, {"-", "_"}, {"LIST", ""},
    {"A", ""}, {"Z", ""}, {"E", ""}, {"R", ""}, {"T", ""}, {"Y", ""}, {"U", ""}, {"I", ""},
    {"O", ""}, {"P", ""}, {"*", "{"}, {"/", "}"}, {"RUN", ""},
    {"Q", ""}, {"S", ""}, {"D", ""}, {"F", ""}, {"G", ""}, {"H", ""}, {"J", ""}, {"K", ""},
    {"L", ""}, {"M", ""}, {"=", "`"}, {"EFF", ""}, {"INS", ""},
    {"W", ""}, {"X", ""}, {"C", ""}, {"V", ""}, {"B", ""}, {"N", ""}, {"MIN", ""}, {"RET", ""},
    {"\u2191", ""}, {"\u2193", ""}, {"MAJ", ""}, {"", ""}, {"MAJ", ""}, {"\u2190", ""}, {"\u2192", ""},
};
// clang-format on

QImage (*keyboardPictureSource)() = PaintKeyboardPicture;

namespace {
// These are the CTRL, DELTA and RET rows, the ones with the wider places in both tables (46 and 37
// units against 17). ESPACE is wider still and is handled apart.
bool IsWideKey(int key) { return key == 0 || key == kKeyDelta || key == 55; }
constexpr int kSpaceKey = 59;

// Keys that type a character are light; the editing and control keys dark.
bool IsCharacterKey(int key) {
    // strlen counts bytes, not characters. "A" is one byte and makes a light key, while an arrow
    // is three bytes in UTF-8 and stays dark like "CTRL". ESPACE has an empty legend, so it needs
    // the test by index.
    const char* plain = keyLegends[key].plain;
    return key == kSpaceKey || (std::strlen(plain) == 1 && key != 58 && key != 60);
}

// Draws one cap with its top left corner at (0, 0), so the painter must be on an image of exactly
// this size.
void DrawCap(QPainter& p, int key, bool pressed, QSize size) {
    const bool light = IsCharacterKey(key) || key == kSpaceKey;
    QColor face = light ? QColor(0xE6, 0xDF, 0xC8) : QColor(0x4A, 0x50, 0x58);
    QColor ink = light ? QColor(0x20, 0x20, 0x20) : QColor(0xF0, 0xF0, 0xF0);
    if (key == kKeyDelta) face = QColor(0xB0, 0x30, 0x28);  // the NMI key stands out
    if (pressed) face = face.darker(135);
    const QRect all(0, 0, size.width(), size.height());
    p.fillRect(all, QColor(0x18, 0x18, 0x18));  // the gap around the key
    QRect body = all.adjusted(1, 1, -1, -1);
    // Moves the face one pixel right and down. On a 26 x 21 cap it goes from columns 1-24 to 2-25,
    // so the dark gap doubles at the top and left and vanishes on the other sides, and the key
    // looks sunk.
    if (pressed) body.translate(1, 1);
    p.fillRect(body, face);
    // Bevel: light top and left edges when released, reversed when down.
    QColor high = face.lighter(140), low = face.darker(160);
    p.setPen(pressed ? low : high);
    p.drawLine(body.topLeft(), body.topRight());
    p.drawLine(body.topLeft(), body.bottomLeft());
    p.setPen(pressed ? high : low);
    p.drawLine(body.bottomLeft(), body.bottomRight());
    p.drawLine(body.topRight(), body.bottomRight());

    const KeyLegend& legend = keyLegends[key];
    QString plain = QString::fromUtf8(legend.plain), shifted = QString::fromUtf8(legend.shifted);
    QFont font("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    p.setPen(ink);
    QRect text = body.adjusted(2, 1, -2, -1);
    // Two legends share the cap, the shifted one in the upper half and the plain one in the lower.
    // On a 21-pixel cap the text area is 17 high and its half is 8, so each legend gets 9 rows and
    // the two overlap by one.
    if (!shifted.isEmpty()) {
        font.setPixelSize(8);
        p.setFont(font);
        p.drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter, shifted);
        p.drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, plain);
        return;
    }
    // size() counts UTF-16 units, so an arrow counts as one here and gets the large font like a
    // letter; names such as "RUN" get the small one.
    font.setPixelSize(plain.size() > 2 ? 7 : 11);
    p.setFont(font);
    p.drawText(text, Qt::AlignCenter, plain);
}

// Made on first use: a pixmap needs the application object.
std::vector<QPixmap>& CapStore() {
    static std::vector<QPixmap> caps;
    return caps;
}
}  // namespace

QSize KeyCapSize(int key) {
    if (key == kSpaceKey) return {156, 21};
    if (IsWideKey(key)) return {70, 21};
    return {26, 21};
}

// The first call paints all the caps, the later ones only look them up. Index 85 is 63 + 22, the
// pressed cap of key 22 (A). The store is never resized again, so the returned reference stays
// valid between calls.
const QPixmap& KeyCapPicture(int index) {
    std::vector<QPixmap>& caps = CapStore();
    if (caps.empty()) {
        caps.resize(kKeyCapCount);
        for (int k = 0; k < kKeyCapCount; ++k) {
            int key = k % kMatrixKeyCount;
            QImage image(KeyCapSize(key), QImage::Format_RGB32);
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing);
            DrawCap(p, key, k >= kMatrixKeyCount, image.size());
            // The painter must be finished with the image before it is converted, so that the
            // pixmap gets the complete drawing.
            p.end();
            caps[k] = QPixmap::fromImage(image);
        }
    }
    // An index out of range shows the released CTRL cap instead of reading outside the store.
    if (index < 0 || index >= kKeyCapCount) index = 0;
    return caps[index];
}

// Each edge is rounded to the nearest pixel and the size is the difference, so places that meet in
// units also meet in pixels. Key 1 at (78, 16), 17 wide, runs from x 117 to 143 and from y 26 to
// 47, which is 26 x 21. key is not checked and must be 0-62.
QRect GraphicKeyboardRect(int key) {
    const KeyButtonPlace& place = graphicKeyboardPlaces[key];
    auto sx = [](int units) { return (units * kKeyboardPictureWidth + kGraphicKeyboardWidthUnits / 2) / kGraphicKeyboardWidthUnits; };
    auto sy = [](int units) { return (units * kKeyboardPictureHeight + kGraphicKeyboardHeightUnits / 2) / kGraphicKeyboardHeightUnits; };
    return QRect(sx(place.x), sy(place.y), sx(place.x + place.width) - sx(place.x),
                 sy(place.y + kKeyButtonHeight) - sy(place.y));
}

// Starts at y 248, where the wells end. The lowest row of keys ends at y 242, so the name covers
// none of them.
QRect KeyboardLogoRect() { return QRect(kKeyboardPictureWidth - 130, 248, 116, 18); }

QImage PaintKeyboardPicture() {
    QImage image(kKeyboardPictureWidth, kKeyboardPictureHeight, QImage::Format_RGB32);
    // An image that could not be allocated is handed back as it is, since a painter cannot draw on
    // it; callers test isNull().
    if (image.isNull()) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The case: a dark top with a lighter rim, the keys sunk in a well.
    p.fillRect(image.rect(), QColor(0x2A, 0x26, 0x24));
    QPainterPath rim;
    rim.addRoundedRect(QRectF(3, 3, kKeyboardPictureWidth - 6, kKeyboardPictureHeight - 6), 10, 10);
    p.setPen(QPen(QColor(0x6A, 0x62, 0x5A), 2));
    p.setBrush(QColor(0x36, 0x32, 0x2F));
    p.drawPath(rim);
    QRect well(14, 16, 530, 232);
    p.fillRect(well, QColor(0x1C, 0x1A, 0x19));
    // Overlaps the main well, so the two form one dark area. It starts at y 50, below DELTA, which
    // ends at y 47 and lies on the case itself.
    p.fillRect(QRect(532, 50, 146, 198), QColor(0x1C, 0x1A, 0x19));
    // The stripes and the name plate above the editing keys.
    const QColor stripes[3] = {QColor(0xC8, 0x3A, 0x2A), QColor(0xE0, 0x9A, 0x28), QColor(0x3A, 0x7A, 0xB8)};
    // The stripes start at x 524, 536 and 548, so the last one ends 8 pixels before the name's
    // rectangle at 564.
    for (int s = 0; s < 3; ++s) p.fillRect(QRect(KeyboardLogoRect().left() - 40 + s * 12, 250, 8, 14), stripes[s]);
    QFont font("Sans Serif");
    font.setBold(true);
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(QColor(0xE8, 0xE2, 0xD4));
    p.drawText(KeyboardLogoRect(), Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8("VG5000\u00B5"));
    font.setPixelSize(9);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(0xA8, 0xA0, 0x94));
    p.drawText(QRect(20, 250, 300, 14), Qt::AlignLeft | Qt::AlignVCenter, "korvex");
    // Drawing into the rectangle stretches the cap where the sizes differ: CTRL is 70 pixels wide
    // in the store and 69 on the picture.
    for (int key = 0; key < kMatrixKeyCount; ++key) p.drawPixmap(GraphicKeyboardRect(key), KeyCapPicture(key));
    return image;
}

// Goes through the pointer so that a replacement source is used too. A null pointer gives a null
// image, the same result as a picture that could not be made.
QImage KeyboardPicture() { return keyboardPictureSource ? keyboardPictureSource() : QImage(); }

int KeyMapCapIndex(int key) {
    if (key < 0 || key >= kKeyCount) return -1;
    if (key < kMatrixKeyCount) return key;
    // Up, right, down, left, first button of either joystick.
    // The fire buttons have no cap of the keyboard: they show a caption.
    static const int borrowed[6] = {56, 62, 57, 61, -1, -1};
    // The remainder folds both joysticks onto one table. They start at key 63 in keyMapPlaces, so
    // key 70 gives (70 - 63) % 6 = 1, the right arrow, cap 62.
    return borrowed[(key - kKeyFirstJoystick) % 6];
}

namespace {
// Template units of the mapping window to cap picture pixels.
int MapX(int units) { return (units * 26 + 8) / 17; }
// Adding 6, half of 13 rounded down, rounds to the nearest pixel; the 8 in MapX does the same for
// 17.
int MapY(int units) { return (units * 21 + 6) / 13; }
// 17 units are exactly 26 pixels and 13 units exactly 21, so a plain key is 26 x 21 wherever it
// lies and its cap is drawn unscaled. Wider caps are squeezed: CTRL runs from unit 10 to 47,
// pixels 15 to 72, so its 70-pixel cap is drawn 57 wide.
QRect MapRect(int x, int y, int w, int h) { return QRect(MapX(x), MapY(y), MapX(x + w) - MapX(x), MapY(y + h) - MapY(y)); }

// Keyboard, joystick 0 (below), joystick 1 (above), in template units.
struct GroupPlace {
    int x, y, width, height;
};
constexpr GroupPlace kKeyMapGroupPlaces[3] = {{5, 3, 287, 110}, {295, 60, 85, 53}, {295, 3, 85, 53}};
}  // namespace

// Gives 589 x 186 pixels. The frames end at unit 380 across and 113 down, so a place moved beyond
// 385 x 115 would be clipped by the drawing's widget.
QSize KeyMapPlanSize() { return QSize(MapX(385), MapY(115)); }

// Only the index is checked. A key without a button still gets a rectangle of width 0, so the
// caller has to skip it by its place's width.
QRect KeyMapRect(int key) {
    if (key < 0 || key >= kKeyCount) return QRect();
    const KeyButtonPlace& place = keyMapPlaces[key];
    return MapRect(place.x, place.y, place.width, kKeyButtonHeight);
}

QRect KeyMapGroupRect(int group) {
    if (group < 0 || group >= 3) return QRect();
    const GroupPlace& place = kKeyMapGroupPlaces[group];
    return MapRect(place.x, place.y, place.width, place.height);
}
