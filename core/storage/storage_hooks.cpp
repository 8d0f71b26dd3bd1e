#include "core/storage/storage_hooks.h"

#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"

StorageHooks storageHooks;

const char* PathFileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

void StorageFlushAtExit() {
    TapeFlush();
    SdWriteBack();
}
