// The browser page's texts, in French and in English, looked up by number
// like the message catalogue (the page numbers its elements the same way).
#pragma once

#include "core/shell/texts.h"

enum WebText : int {
    kWebTitle,
    kWebOpen,
    kWebDropHint,
    kWebReset,
    kWebProgramReset,
    kWebPause,
    kWebFullScreen,
    kWebSaveTape,
    kWebSaveSnapshot,
    kWebSaveScreenshot,
    kWebKeysByPosition,
    kWebKeysByCharacter,
    kWebLanguage,
    kWebSpeed,        // "%d %%" of real time
    kWebPaused,
    kWebSoundHint,
    kWebUnknownFile,  // the file's name follows
    kWebUnreadableFile,
    kWebNoTape,
    kWebResumed,
    kWebScreenLabel,
    kWebSpecialKeys,
    kWebKeyLeft,
    kWebKeyUp,
    kWebKeyDown,
    kWebKeyRight,
    kWebKeyboardHint,
    kWebBadAddress,
    kWebSaveSd,
    kWebNoSd,
    kWebShare,
    kWebShareCopied,  // the link follows, for when the clipboard refused it
    kWebNoProgram,
    kWebTapeTooLarge,
    kWebTouchKeyboard,
    kWebTypeHere,
    kWebRewind,
    kWebNothingToRewind,
    kWebToolbar,
    kWebShareTape,
    kWebTextCount
};
extern const TextPair webTexts[kWebTextCount];

// Text n in language; "" outside the table.
const char* WebPageText(int n, Language language);
