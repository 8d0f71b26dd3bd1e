// Build tool: writes the program icon, as the window paints it, as PNG files
// for the icon theme: render_icons DIR SIZE... gives DIR/SIZExSIZE/apps/
// org.korvex.Korvex.png for each size.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "desktop/windows/program_icon.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_icons DIR SIZE...\n");
        return 2;
    }
    for (int k = 2; k < argc; ++k) {
        int size = std::atoi(argv[k]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "render_icons: bad size %s\n", argv[k]);
            return 2;
        }
        QString dir = QString::fromLocal8Bit(argv[1]) + QString("/%1x%1/apps").arg(size);
        QString file = dir + "/org.korvex.Korvex.png";
        if (!QDir().mkpath(dir) || !DrawProgramIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
