/*
 * Paints the program's icon in code: DrawProgramIcon draws one square size, and ProgramIcon
 * gathers seven sizes from 16 to 256 in one QIcon.
 */
#include "desktop/windows/program_icon.h"

#include <QPainter>
#include <QPixmap>

QImage DrawProgramIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All shapes below use a 64 x 64 grid. At size 16 the factor is 0.25, so the outlines 2 units
    // wide become half a pixel.
    p.scale(size / 64.0, size / 64.0);

    // Screen: a monitor with a blue picture and a cursor line.
    p.setPen(QPen(QColor(20, 20, 24), 2));
    p.setBrush(QColor(60, 62, 70));
    p.drawRoundedRect(QRectF(8, 3, 48, 34), 5, 5);
    p.setBrush(QColor(30, 60, 170));
    p.drawRect(QRectF(13, 8, 38, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 120));
    p.drawRect(QRectF(17, 12, 14, 3));
    p.drawRect(QRectF(17, 18, 22, 3));
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(QRectF(17, 24, 4, 4));

    // Keyboard: a wedge in the machine's dark grey and red.
    p.setPen(QPen(QColor(20, 20, 24), 2));
    QPolygonF wedge({QPointF(3, 60), QPointF(61, 60), QPointF(55, 42), QPointF(9, 42)});
    p.setBrush(QColor(45, 45, 50));
    p.drawPolygon(wedge);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawRect(QRectF(8, 55, 48, 3));
    p.setBrush(QColor(215, 215, 210));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 8; ++col) {
            // The lower row starts 1.5 units further left, at 10.5 instead of 12, following the
            // wedge as it widens downwards.
            double x = 12 + col * 5.2 - row * 1.5;
            p.drawRect(QRectF(x, 45 + row * 5, 3.8, 3.4));
        }
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(size)));
    return icon;
}
