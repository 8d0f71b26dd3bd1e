// Pictures and button places of the two keyboard windows.
//
// The 126 key caps (the 63 keyboard keys released, then the same pressed)
// and the keyboard picture are painted with QPainter the first time they are
// asked for. A cap is 26 x 21 pixels, 70 x 21 for CTRL, DELTA and RET and
// 156 x 21 for ESPACE; its legends are those of the firmware's layout (the
// shifted character above the plain one). The keyboard picture is 694 x 270
// and carries the released caps where the graphic keyboard's buttons lie.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>

constexpr int kKeyCapCount = 126;  // 63 released, then 63 pressed
constexpr int kKeyboardPictureWidth = 694;
constexpr int kKeyboardPictureHeight = 270;

// Size of the cap picture of keyboard key 0-62.
QSize KeyCapSize(int key);
// Cap picture 0-125 (63 + key for the pressed one).
const QPixmap& KeyCapPicture(int index);

// The keyboard picture; a null image when it could not be made.
QImage KeyboardPicture();
// Where the keyboard picture comes from (PaintKeyboardPicture unless a test
// replaces it).
extern QImage (*keyboardPictureSource)();
QImage PaintKeyboardPicture();
// Where the picture shows the machine's name, clear of every key.
QRect KeyboardLogoRect();

// A button of a window template in dialog units (13 units high).
struct KeyButtonPlace {
    short x, y, width;  // width 0: the key has no button
};
constexpr int kKeyButtonHeight = 13;
// Graphic keyboard (template 462 x 166): button 200 + key.
constexpr int kGraphicKeyboardWidthUnits = 462;
constexpr int kGraphicKeyboardHeightUnits = 166;
extern const KeyButtonPlace graphicKeyboardPlaces[63];
// Keyboard mapping (template 385 x 155): button 400 + key, 75 keys; the
// second fire buttons (68 and 74) have none.
extern const KeyButtonPlace keyMapPlaces[75];
// The mapping window's drawing of the keyboard and the two joysticks, in
// the pixels of the cap pictures (a 17 x 13 key is a 26 x 21 cap): its
// size, the button of key 0-74 and the frames of its three groups
// (keyboard, joystick 0, joystick 1).
QSize KeyMapPlanSize();
QRect KeyMapRect(int key);
QRect KeyMapGroupRect(int group);

// The button of key 0-62 on the keyboard picture, in its pixels.
QRect GraphicKeyboardRect(int key);

// Legends of a key cap: plain and shifted character (UTF-8), or a name for
// the keys that type no character.
struct KeyLegend {
    const char* plain;
    const char* shifted;
};
extern const KeyLegend keyLegends[63];

// Picture entry the mapping window shows for key 0-74 (the joystick
// directions borrow the arrows); -1 for the fire buttons, which show a
// caption instead.
int KeyMapCapIndex(int key);
