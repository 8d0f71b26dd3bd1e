// Small helpers shared by the dialogs and tool windows: frames and sizes
// that fit the screen.
#pragma once

#include <QString>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include "desktop/window_texts.h"

// A dialog's frame: a title and a close button, no minimise or maximise.
inline void SetDialogFrame(QWidget* w) {
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

// A dialog that keeps the size of its layout: no resizing, no maximising.
inline void FixDialogSize(QWidget* w) {
    if (w->layout()) w->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Room a window manager's frame takes around a window, kept free when a
// window is sized to its screen.
constexpr int kFrameRoomWide = 16;
constexpr int kFrameRoomHigh = 48;

// The part of the screen a top-level window may take, frame room kept.
inline QSize AvailableSize(const QWidget* w) {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return QSize(1 << 16, 1 << 16);
    return screen->availableGeometry().size() - QSize(kFrameRoomWide, kFrameRoomHigh);
}

// A tool window at its layout's size, never larger than its screen allows.
inline void FitToScreen(QWidget* w) { w->resize(w->sizeHint().boundedTo(AvailableSize(w))); }
