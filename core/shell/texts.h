// Every text the user sees, in French and in English.
//
// A TextPair holds the French text first and the English one second; the
// one shown is chosen by settings.language at each look-up, so a language
// change takes effect at the next look-up. Texts are UTF-8 here; each window
// has one caption table below, keyed by the control ids of its layout, with
// kCaptionTitle for the window title. Captions that do not depend on the
// language are in the tables too, with the same text twice, so a front end
// finds every caption of a window in one place.
#pragma once

#include <cstddef>

#include "core/settings/settings.h"

struct TextPair {
    const char* french;
    const char* english;
};

// The member of the pair for settings.language (French for any value but 1).
const char* Text(const TextPair& pair);
const char* TextIn(const TextPair& pair, Language language);

// Numbered messages for the warning, fatal-error and confirmation boxes and
// the window titles. Numbers without a text in use hold empty texts.
enum MessageNumber : int {
    kMsgMainTitle = 0,  // %s = versionText
    kMsgAboutTitle = 1,
    kMsgAboutVersion = 2,  // %s = versionText
    kMsgAboutDescription = 3,
    kMsgAboutWebPage = 4,
    kMsgAboutLicenceTitle = 5,
    kMsgAboutLicence = 6,
    kMsgHelpTitle = 8,
    kMsgWarningTitle = 10,
    kMsgFatalTitle = 11,
    kMsgConfirmTitle = 12,
    kMsgRestartConfirm = 15,
    kMsgWarningHint = 16,
    kMsgWindowRegistration = 17,
    kMsgWindowCreation = 18,
    kMsgFrameBufferBitmap = 19,
    kMsgTapeOpenError = 20,
    kMsgTapeEmpty = 21,
    kMsgTapeEnd = 22,
    kMsgTapeWriteProtected = 24,
    kMsgCopySelection = 25,
};
constexpr int kMessageCount = 30;
extern const TextPair messageCatalogue[kMessageCount];

// The language of a first start, from the locale's variables as the C
// library ranks them: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty decides; French for "fr" and its regions ("fr_CA.UTF-8"),
// English for any other, and English when none is set. Null stands for unset.
Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

// Message n in the current language; "" for a number outside the catalogue.
const char* MessageText(int n);

// Version of the program, KORVEX_VERSION of the build ("0.1"): the same in
// both programs' --version, the window title, the About box and the package.
extern const char* const versionText;

// The texts of the three kinds of message box, formatted into out (always
// terminated, cut to size).
void MainWindowTitle(char* out, size_t size);
void AboutVersionLine(char* out, size_t size);
// Message n, two line feeds, then the hint of message 16.
void WarningBoxText(int n, char* out, size_t size);
// "%s\nError #%i" with message n and the host's error code.
void FatalBoxText(int n, int errorCode, char* out, size_t size);

// Main menu: four pop-ups, then every entry in the order it appears; id 0 is
// a separator. The shortcut is shown beside the item; the key itself is
// handled by the main window.
struct MenuEntry {
    int popup;  // 0 File, 1 Options, 2 Tools, 3 Help
    int id;     // command number, 0 for a separator
    bool initiallyGrayed;
    TextPair text;
    const char* shortcut = nullptr;  // key name in the portable form ("F12", "Esc"); null: none
};
constexpr int kMenuPopupCount = 4;
extern const TextPair menuPopups[kMenuPopupCount];
constexpr int kMenuEntryCount = 24;
extern const MenuEntry menuEntries[kMenuEntryCount];
// Text of a command id in the current language; null for an unknown id.
const char* MenuText(int id);

// A window caption: control id (kCaptionTitle for the window's title).
constexpr int kCaptionTitle = -1;
struct Caption {
    int id;
    TextPair text;
};
struct CaptionTable {
    const Caption* entries;
    int count;
};
// Caption of id in the table, current language; null when absent.
const char* CaptionText(const CaptionTable& table, int id);

extern const CaptionTable settingsDialogCaptions;   // "korvexoptions"
extern const CaptionTable aboutCaptions;            // "korvexabout" (texts also in the catalogue)
extern const CaptionTable tapeWindowCaptions;       // "korvexcassette"
extern const CaptionTable keyMapWindowCaptions;     // "korvexkeybcustomisation"
extern const CaptionTable graphicKeyboardCaptions;  // "korvexkeybtool"
extern const CaptionTable keyboardSimCaptions;      // "korvexkeybsimulation"
extern const CaptionTable debuggerCaptions;         // "korvexdebug", both groups
// Labels of the debugger's output fields, keyed by the field they name.
extern const CaptionTable debuggerFieldLabels;

// Window texts that are not control captions.
extern const TextPair kKeyMapNotEmulated;     // field 503, key map entry 0
extern const TextPair kKeyMapKeyTextUnknown;  // field 503, host has no name
extern const TextPair kKeyMapAlreadyUsed;     // "%02xh" matrix code, "%s" key name
extern const TextPair kClipboardAccessError;  // keyboard simulation
extern const char* const kErrorTitle;         // "Error", boxes that exist in English only
// Debugger run modes 0-3: "Inactif", "Statique", "Pas à pas", "Ligne suivante".
extern const TextPair debuggerRunModes[4];

// Quick and menu snapshot / screenshot boxes.
extern const TextPair kScreenshotMaxText;
extern const TextPair kScreenshotErrorTitle;
extern const TextPair kScreenshotSavedTitle;
extern const TextPair kSnapshotMaxText;
extern const TextPair kSnapshotErrorTitle;
extern const TextPair kSnapshotSavedTitle;
extern const TextPair kSnapshotLoadedTitle;

// The open-file dialog's kinds: filter names and patterns, default extension.
enum FileKind : int { kFileTape, kFileSdImage, kFileScreenshot, kFileSnapshot, kFileText, kFileBinary };
struct FileFilter {
    TextPair name;  // with the pattern in brackets
    const char* pattern;
};
// The filter every kind but the screenshot ends with.
extern const TextPair kAllFiles;
struct FileKindInfo {
    FileFilter filters[3];  // a null pattern ends the list
    const char* defaultExtension;
};
extern const FileKindInfo fileKinds[6];
