/*
 * Ends a session: closes the printer, then unlocks tape and SD image.
 */
#include "core/shell/session.h"

#include "core/files/files.h"
#include "core/shell/printer.h"

Session::~Session() {
    PrinterClose(media);
    UnlockFile(media.tape.lock);
    UnlockFile(media.sd.lock);
}
