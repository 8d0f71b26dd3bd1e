// Every text the user sees, in French and in English.
//
// A TextPair holds the French text first and the English one second; the
// one shown is chosen at each look-up by the language the caller gives (its
// session's preference), so a language change takes effect at the next
// look-up. Texts are UTF-8. Here are the
// texts the core says and those every front end shows; each front end keeps
// its windows' own texts.
#pragma once

#include "core/settings/settings.h"

struct TextPair {
    const char* french;
    const char* english;
};

// The member of the pair for language (French for any value but kEnglish).
const char* TextIn(const TextPair& pair, Language language);

// The messages the core posts as warnings (HostPostWarning), numbered 20-24;
// message n is messageCatalogue[n - kFirstMessage].
enum MessageNumber : int {
    kMsgTapeOpenError = 20,
    kMsgTapeEmpty = 21,
    kMsgTapeEnd = 22,
    kMsgTapeWriteError = 23,
    kMsgTapeWriteProtected = 24,
};
constexpr int kFirstMessage = kMsgTapeOpenError;
constexpr int kMessageCount = 5;
extern const TextPair messageCatalogue[kMessageCount];

// Message n in language; "" for a number outside the catalogue.
const char* MessageText(int n, Language language);

// Version of the program, KORVEX_VERSION of the build ("0.1"): the same in
// both programs' --version, the window title, the About box and the package.
extern const char* const versionText;

// Quick and menu snapshot / screenshot boxes.
extern const TextPair kScreenshotMaxText;
extern const TextPair kScreenshotErrorTitle;
extern const TextPair kScreenshotSavedTitle;
extern const TextPair kSnapshotMaxText;
extern const TextPair kSnapshotErrorTitle;
extern const TextPair kSnapshotSavedTitle;
extern const TextPair kSnapshotLoadedTitle;
