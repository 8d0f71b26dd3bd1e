/*
 * Turns the bytes of the machine's printer port into lines of text appended to a file. The port
 * calls PrinterByte, which passes each byte to PrinterOutput; that opens the file when a byte has
 * to be written and closes it after a line feed or an error. The stream, the CR flag and the
 * failure flag persist between bytes in the media's PrinterFile.
 */
#include "core/shell/printer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/files/files.h"
#include "core/machine/media.h"
#include "core/shell/session.h"

static void PrinterByte(void* context, uint8_t value) { PrinterOutput(*static_cast<Session*>(context), value); }

// The port keeps the session's address, so the session must stay where it is while the port is
// connected.
void ConnectPrinter(Session& s) { s.host.printer = PrinterPort{&s, PrinterByte}; }

void PrinterSetPath(Session& s, const char* path) {
    // The old file is closed first, so the next byte opens the new path. Clearing failureSaid lets
    // that path report its own failure.
    PrinterClose(s.media);
    PrinterFile& p = s.media.printer;
    p.path = path ? path : "";
    p.failureSaid = false;
    p.afterCr = false;
}

void PrinterMute(Session& s, bool muted) { s.media.printer.muted = muted; }

static void PrinterFailed(Session& s, const std::string& path, const std::string& reason) {
    PrinterFile& p = s.media.printer;
    if (p.failureSaid) return;
    p.failureSaid = true;
    WriteOutcome outcome = {false, false, path, "cannot append to it: " + reason};
    ReportOutcome(s.host.files, outcome);
}

void PrinterClose(Media& media) {
    PrinterFile& p = media.printer;
    if (p.open) std::fclose(p.open);
    p.open = nullptr;
}

void PrinterOutput(Session& s, uint8_t value) {
    PrinterFile& p = s.media.printer;
    bool afterCr = p.afterCr;
    // Updated before the muted test, so a CR LF pair stays one line end across a change of muting.
    // CR LF LF gives two line feeds.
    p.afterCr = value == 0x0D;
    if (value == 0x0A && afterCr) return;
    if (value == 0x0D) value = 0x0A;
    if (p.muted) return;
    std::string path = p.path.empty() ? s.media.dataDirectory + "korvex-printer.txt" : p.path.string();
    if (!p.open) {
        std::string reason;
        int fd = OpenForAppending(path.c_str(), reason);
        p.open = fd >= 0 ? fdopen(fd, "ab") : nullptr;
        if (fd >= 0 && !p.open) {
            reason = ErrnoText(errno);
            close(fd);
        }
        if (!p.open) {
            PrinterFailed(s, path, reason);  // byte lost; the next one tries again
            return;
        }
    }
    bool ok = std::fputc(value, p.open) != EOF;
    if (value == 0x0A || !ok) {
        // Each line reaches the disk at once.
        ok = std::fflush(p.open) == 0 && ok;
        // Saved first because the fclose in PrinterClose may change errno.
        int error = errno;
        PrinterClose(s.media);
        if (!ok) PrinterFailed(s, path, ErrnoText(error));
    }
}
