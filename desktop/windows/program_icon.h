// The program's icon, drawn at start-up: a small home computer with its
// keyboard, in the sizes a desktop asks for.
#pragma once

#include <QIcon>
#include <QImage>

QImage DrawProgramIcon(int size);
QIcon ProgramIcon();
