// The printer's file: the bytes the machine puts out on its printer port
// (PrinterPort, core/machine/machine.h), appended to the session's printer
// file (Media::printer) one line at a time.
#pragma once

#include <cstdint>

struct Media;
struct Session;

// Makes the session's printer file where its machine's printer port goes
// (s.host.printer).
void ConnectPrinter(Session& s);
// One byte of the printer port. The machine ends its lines with CR or
// CR LF; the file gets one LF, so it reads as text. A file that cannot be
// appended to loses the byte and is said once to s.host.files.
void PrinterOutput(Session& s, uint8_t value);
// Closes the printer file if a line is still open (program exit).
void PrinterClose(Media& media);
// Printer output file; null or empty: the data directory's
// korvex-printer.txt.
void PrinterSetPath(Session& s, const char* path);
// While muted the printer takes its bytes and writes nothing.
void PrinterMute(Session& s, bool muted);
