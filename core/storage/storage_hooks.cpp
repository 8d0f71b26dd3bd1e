#include "core/storage/storage_hooks.h"

#include <sys/stat.h>

#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"

StorageHooks storageHooks;

bool PathIsRegularFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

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
