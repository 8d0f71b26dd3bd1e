// The text tables the core and every front end share.
#include "core/shell/texts.h"

const char* TextIn(const TextPair& pair, Language language) {
    // The pair's own pointer is handed out, not a copy, so callers must not free it.
    return language == kEnglish ? pair.english : pair.french;
}

// clang-format off
constexpr TextPair messageCatalogue[kMessageCount] = {
    /* 20 */ {"Erreur d'ouverture du fichier K7", "K7 file open error"},
    /* 21 */ {"Pas de cassette", "Tape unit is empty"},
    /* 22 */ {"Fin de cassette. Rembobinage nécessaire.", "End of tape. Please rewind."},
    /* 23 */ {"Le fichier K7 n'a pas pu être écrit : la cassette reste en mémoire",
              "The K7 file could not be written: the tape stays in memory"},
    /* 24 */ {"Fichier K7 protégé en écriture", "K7 is write protected"},
};
// clang-format on

const char* MessageText(int n, Language language) {
    // With five messages from 20, the numbers 20 to 24 pass; 19 or 25 gives an empty string, never
    // null.
    if (n < kFirstMessage || n >= kFirstMessage + kMessageCount) return "";
    // Message 22 reads index 2, the end-of-tape pair, so the table's order has to follow
    // MessageNumber.
    return TextIn(messageCatalogue[n - kFirstMessage], language);
}

// The extern declaration in texts.h gives this const pointer external linkage; without it the name
// would be private to this source file.
const char* const versionText = KORVEX_VERSION;

// These initialisers are positional: swapping the two strings would still compile but show each
// user the other language.
const TextPair kScreenshotMaxText = {"Le nombre maximum de copies d'écrans est 99", "Maximum screenshot number is 99"};
const TextPair kScreenshotErrorTitle = {"Erreur de copie d'écran", "Screenshot error"};
const TextPair kScreenshotSavedTitle = {"Nouvelle copie d'écran effectuée", "New screenshot saved"};
const TextPair kSnapshotMaxText = {"Le nombre maximum de sauvegardes est 99", "Maximum snapshot number is 99"};
const TextPair kSnapshotErrorTitle = {"Erreur de sauvegarde", "Snapshot error"};
const TextPair kSnapshotSavedTitle = {"Nouvelle sauvegarde effectuée", "New snapshot saved"};
const TextPair kSnapshotLoadedTitle = {"Sauvegarde restaurée", "Snapshot loaded"};
