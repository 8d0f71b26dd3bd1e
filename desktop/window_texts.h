// The desktop's own texts, in French and in English: the window title and
// the message boxes' texts it formats, the captions of the dialogs and tool
// windows, the kinds of file its dialogs offer. Each window has one caption
// table, keyed by the control ids of its layout, with kCaptionTitle for the
// window title; captions that do not depend on the language are in the
// tables too, with the same text twice, so a window finds every caption in
// one place.
#pragma once

#include <cstddef>

#include "core/shell/texts.h"

// Look-ups in the language of the desktop's session.
const char* Text(const TextPair& pair);
const char* MessageText(int n);

// The language of a first start, from the locale's variables as the C
// library ranks them: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty decides; French for "fr" and its regions ("fr_CA.UTF-8"),
// English for any other, and English when none is set. Null stands for unset.
Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The texts of the three kinds of message box, formatted into out (always
// terminated, cut to size).
void MainWindowTitle(char* out, size_t size);
void AboutVersionLine(char* out, size_t size);
// Message n, two line feeds, then the hint of message 16.
void WarningBoxText(int n, char* out, size_t size);
// "%s\nError #%i" with message n and the host's error code.
void FatalBoxText(int n, int errorCode, char* out, size_t size);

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

extern const CaptionTable settingsDialogCaptions;
extern const CaptionTable aboutCaptions;
extern const CaptionTable tapeWindowCaptions;
extern const CaptionTable keyMapWindowCaptions;
extern const CaptionTable graphicKeyboardCaptions;
extern const CaptionTable keyboardSimCaptions;
extern const CaptionTable debuggerCaptions;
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
