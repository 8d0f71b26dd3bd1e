// The desktop's own texts, in French and in English: the window title and
// the message boxes' texts it formats, the texts of the dialogs and tool
// windows, the kinds of file its dialogs offer. Each window has its texts
// in one array, named by an enum of its own; texts that do not depend on
// the language are there too, with the same text twice, so a window finds
// every text in one place. The debugger, whose controls go by number, has
// caption tables keyed by those numbers.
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

// The window title, the About box's version line and the warning box's text,
// formatted into out (always terminated, cut to size).
void MainWindowTitle(char* out, size_t size);
void AboutVersionLine(char* out, size_t size);
// Message n, two line feeds, then the warning hint.
void WarningBoxText(int n, char* out, size_t size);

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

extern const CaptionTable debuggerCaptions;
// Labels of the debugger's output fields, keyed by the field they name.
extern const CaptionTable debuggerFieldLabels;

// The settings dialog.
enum SettingsText : int {
    kSettingsTitle,
    kSettingsLanguage,
    kSettingsFrench,
    kSettingsEnglish,
    kSettingsRam,
    kSettingsRam16,
    kSettingsRam32,
    kSettingsRam48,
    kSettingsRom,
    kSettingsBasic10,
    kSettingsBasic11,
    kSettingsRomFile,
    kSettingsTape,
    kSettingsTapeAudible,
    kSettingsWriteEnabled,
    kSettingsActualSpeed,
    kSettingsDevices,
    kSettingsSdInterface,
    kSettingsByPosition,
    kSettingsByCharacter,
    kSettingsRewind,
    kSettingsRewindSeconds,
    kSettingsFrequency,
    kSettingsKHz,
    kSettingsFreqHalve,
    kSettingsFreqMinusOne,
    kSettingsFreqDefault,
    kSettingsFreqPlusOne,
    kSettingsFreqDouble,
    kSettingsZoom,
    kSettingsZoomWidth,
    kSettingsZoomWidthUnit,
    kSettingsZoomHeight,
    kSettingsZoomHeightUnit,
    kSettingsZoom100,
    kSettingsZoom200,
    kSettingsZoom300,
    kSettingsZoom400,
    kSettingsSmooth,
    kSettingsVolume,
    kSettingsVolumeDown,
    kSettingsVolumeUp,
    kSettingsCancel,
    kSettingsDefaults,
    kSettingsApply,
    kSettingsOk,
    kSettingsTextCount
};
extern const TextPair settingsTexts[kSettingsTextCount];

// The main window's title and its message boxes' titles and questions.
enum WindowText : int {
    kWindowTitle,  // %s = versionText
    kHelpTitle,
    kWarningTitle,
    kConfirmTitle,
    kRestartQuestion,
    kWarningHint,
    kCopySelectionQuestion,
    kWindowTextCount
};
extern const TextPair windowTexts[kWindowTextCount];

// The About box.
enum AboutText : int {
    kAboutTitle,
    kAboutVersion,  // %s = versionText
    kAboutDescription,
    kAboutWebPage,
    kAboutLicenceTitle,
    kAboutLicence,
    kAboutOk,
    kAboutTextCount
};
extern const TextPair aboutTexts[kAboutTextCount];

// The tape unit window.
enum TapeText : int {
    kTapeTitle,
    kTapeToStart,
    kTapeToEnd,
    kTapeActualSpeed,
    kTapeWriteEnabled,
    kTapeLoad,
    kTapeUnload,
    kTapeStepBack,
    kTapeStepForward,
    kTapeTextCount
};
extern const TextPair tapeTexts[kTapeTextCount];

// The keyboard mapping window.
enum KeyMapText : int {
    kKeyMapTitle,
    kKeyMapScanCode,
    kKeyMapHowTo,
    kKeyMapReserved,
    kKeyMapKeyboard,
    kKeyMapJoystick0,
    kKeyMapFire,
    kKeyMapJoystick1,
    kKeyMapDefaults,
    kKeyMapCancel,
    kKeyMapOk,
    kKeyMapNotEmulated,     // the key name field, for a key without a PC key
    kKeyMapKeyTextUnknown,  // the key name field, when the host has no name
    kKeyMapAlreadyUsed,     // "%02xh" matrix code, "%s" key name
    kKeyMapTextCount
};
extern const TextPair keyMapTexts[kKeyMapTextCount];

// The graphic keyboard.
enum GraphicKeyboardText : int { kGraphicKeyboardTitle, kGraphicKeyboardHint, kGraphicKeyboardTextCount };
extern const TextPair graphicKeyboardTexts[kGraphicKeyboardTextCount];

// The keyboard simulation window.
enum KeyboardSimText : int {
    kKeyboardSimTitle,
    kKeyboardSimFile,
    kKeyboardSimBrowse,
    kKeyboardSimHowTo,
    kKeyboardSimPerKey,
    kKeyboardSimPerLine,
    kKeyboardSimQuit,
    kKeyboardSimClipboard,
    kKeyboardSimTextFile,
    kKeyboardSimTextCount
};
extern const TextPair keyboardSimTexts[kKeyboardSimTextCount];

// What a tool window says when a part of it cannot be had.
inline constexpr TextPair kTapePictureFailed = {"Magnétophone : son image n'a pas pu être chargée",
                                                "Tape unit: its picture could not be loaded"};
inline constexpr TextPair kKeyboardPictureFailed = {"Clavier graphique : l'image du clavier n'a pas pu être chargée",
                                                    "Graphic keyboard: the keyboard's picture could not be loaded"};
inline constexpr TextPair kClipboardFailed = {"Le presse-papiers n'est pas disponible",
                                              "The clipboard is not available"};
extern const char* const kErrorTitle;  // "Error", boxes that exist in English only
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
