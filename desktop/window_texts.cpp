// The desktop's own texts: window captions, the box texts it formats,
// the file dialog's kinds.
#include "desktop/window_texts.h"

#include "desktop/preferences.h"

#include <cstdio>
#include <cstring>

// The language is looked up at each call and not kept, so a text fetched after a language change
// comes out in the new language. A text already handed to a widget stays as it was until the
// widget is given it again.
const char* Text(const TextPair& pair) { return TextIn(pair, Preferences().language); }
// The call goes to the two-argument overload, so this is no recursion: the number is passed on as
// it came, together with the current language.
const char* MessageText(int n) { return MessageText(n, Preferences().language); }

// The values come in as arguments and the environment is not read here, so the result depends on
// them alone. With (null, "", "fr_FR.UTF-8") the first two are skipped and the third gives French;
// with ("C", null, "fr_FR") the "C" decides at once and gives English.
Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        // The null test has to come before the read of the first character. An empty value counts
        // as unset and passes the decision to the next one.
        if (value == nullptr || *value == 0) continue;
        // Each test protects the next: value[1] is read only after an 'f', value[2] only after an
        // 'r', so nothing past the terminator is read. "fr", "fr_CA" and "fr@euro" pass, while
        // "frp" fails on its third character. The test is case sensitive, so "FR" counts as
        // English.
        bool french = value[0] == 'f' && value[1] == 'r' && (value[2] == 0 || std::strchr("_.@", value[2]));
        // Returning inside the loop makes the first value that is set decide even when it is not
        // French; going on to the next one would let LANG override LC_ALL.
        return french ? kFrench : kEnglish;
    }
    // Reached only when all three values are null or empty.
    return kEnglish;
}

void MainWindowTitle(char* out, size_t size) {
    // The text itself is the format string, so both languages of this entry need exactly one %s,
    // and a literal percent sign would have to be written %%. The size counts bytes, not
    // characters: É and µ take two bytes each in UTF-8.
    std::snprintf(out, size, Text(windowTexts[kWindowTitle]), versionText);
}

void AboutVersionLine(char* out, size_t size) {
    // The same rule as for the window title: the entry is a format with one %s in each language.
    // The About box passes a buffer of 256 bytes.
    std::snprintf(out, size, Text(aboutTexts[kAboutVersion]), versionText);
}

void WarningBoxText(int n, char* out, size_t size) {
    // Message and hint go in as arguments, not as the format, so a percent sign in either is
    // copied as it stands. If the buffer is too small, the hint is cut first because it comes
    // last.
    std::snprintf(out, size, "%s\n\n%s", MessageText(n), Text(windowTexts[kWarningHint]));
}


// A plain search from the start, in which the first match wins, so a second entry with the same id
// would never be shown. Null is an ordinary answer: the debugger's SetTexts asks for the id of
// each control it has registered and passes over those without a caption.
const char* CaptionText(const CaptionTable& table, int id) {
    for (int k = 0; k < table.count; ++k) {
        if (table.entries[k].id == id) return Text(table.entries[k].text);
    }
    return nullptr;
}

// The count comes from sizeof, so the argument must be the array itself; a pointer would compile
// and give a wrong count. The table only points at the entries, which is why the arrays are
// static. A const object is private to its source file by default, and the extern declarations in
// the header are what let other files use these tables.
#define KORVEX_TABLE(name, array) const CaptionTable name = {array, static_cast<int>(sizeof array / sizeof array[0])}

// clang-format off
const TextPair settingsTexts[kSettingsTextCount] = {
    /* kSettingsTitle */ {" KORVEX - Paramètres", " KORVEX - Settings"},
    /* kSettingsLanguage */ {"Langue", "Language"},
    /* kSettingsFrench */ {"Français", "French"},
    /* kSettingsEnglish */ {"Anglais", "English"},
    /* kSettingsRam */ {"Ram", "Ram"},
    /* kSettingsRam16 */ {"Standard (16K)", "Standard (16K)"},
    /* kSettingsRam32 */ {"16K + 16K", "16K + 16K"},
    /* kSettingsRam48 */ {"16K + 32K", "16K + 32K"},
    /* kSettingsRom */ {"Rom", "Rom"},
    /* kSettingsBasic10 */ {"Basic 1.0", "Basic 1.0"},
    /* kSettingsBasic11 */ {"Basic 1.1", "Basic 1.1"},
    /* kSettingsRomFile */ {"korvex.rom", "korvex.rom"},
    /* kSettingsTape */ {"Cassette", "Tape"},
    /* kSettingsTapeAudible */ {"Son audible en sortie", "Audible output sound"},
    /* kSettingsWriteEnabled */ {"Écriture autorisée", "Write enabled"},
    /* kSettingsActualSpeed */ {"Vitesse réelle", "Actual speed"},
    /* kSettingsDevices */ {"Périphériques", "Devices"},
    /* kSettingsSdInterface */ {"VY5040 (carte SD)", "VY5040 (SD card)"},
    /* kSettingsByPosition */ {"Clavier : par position", "Keyboard: by position"},
    /* kSettingsByCharacter */ {"Clavier : par caractère", "Keyboard: by character"},
    /* kSettingsRewind */ {"Retour arrière :", "Rewind:"},
    /* kSettingsRewindSeconds */ {"secondes d'historique", "seconds of history"},
    /* kSettingsFrequency */ {"Fréquence du processeur Z80", "Z80 microprocessor frequency"},
    /* kSettingsKHz */ {"kHz", "kHz"},
    /* kSettingsFreqHalve */ {"<<", "<<"},
    /* kSettingsFreqMinusOne */ {"<", "<"},
    /* kSettingsFreqDefault */ {"100%", "100%"},
    /* kSettingsFreqPlusOne */ {">", ">"},
    /* kSettingsFreqDouble */ {">>", ">>"},
    /* kSettingsZoom */ {"Facteur de zoom", "Zoom factor"},
    /* kSettingsZoomWidth */ {"Largeur", " Width"},
    /* kSettingsZoomWidthUnit */ {"% de 336 pixels", "% of 336 pixels"},
    /* kSettingsZoomHeight */ {"Hauteur", " Height"},
    /* kSettingsZoomHeightUnit */ {"% de 270 pixels", "% of 270 pixels"},
    /* kSettingsZoom100 */ {"100%", "100%"},
    /* kSettingsZoom200 */ {"200%", "200%"},
    /* kSettingsZoom300 */ {"300%", "300%"},
    /* kSettingsZoom400 */ {"400%", "400%"},
    /* kSettingsSmooth */ {"Lissage de l'image", "Smooth scaling"},
    /* kSettingsVolume */ {"Volume du son", "Sound volume"},
    /* kSettingsVolumeDown */ {"<", "<"},
    /* kSettingsVolumeUp */ {">", ">"},
    /* kSettingsCancel */ {"Annuler", "Cancel"},
    /* kSettingsDefaults */ {"Rétablir les valeurs par défaut", "Restore all default values"},
    /* kSettingsApply */ {"Appliquer", "Apply"},
    /* kSettingsOk */ {"OK", "OK"},
};

// Entries are matched to the enum by position, and the names in the comments are not checked by
// the compiler. An entry added in one place only shifts the texts after it, and a missing one at
// the end compiles and leaves null pointers. kWindowTitle is a format for MainWindowTitle; the
// others hold no conversion.
const TextPair windowTexts[kWindowTextCount] = {
    /* kWindowTitle */ {"KORVEX %s - Émulateur VG5000µ Philips/Radiola/Schneider",
                        "KORVEX %s - Philips/Radiola/Schneider VG5000µ emulator"},
    /* kHelpTitle */ {" KORVEX - Aide", " KORVEX - Help"},
    /* kWarningTitle */ {" KORVEX - Anomalie", " KORVEX - Warning"},
    /* kConfirmTitle */ {" KORVEX - Confirmation", " KORVEX - Confirmation"},
    /* kRestartQuestion */ {"Redémarrage nécessaire - Voulez-vous continuer ?",
                            "Restart needed - do you want to continue?"},
    /* kWarningHint */ {"Si l'anomalie persiste, réinitialisez\nl'ordinateur émulé ou modifiez les\noptions avant de cliquer sur OK",
                        "In case of repetitive warning,\nreset emulated computer or modify\noptions settings before clicking OK"},
    /* kCopySelectionQuestion */ {"Copier la sélection dans le presse-papiers ?", "Copy the selected lines to the clipboard?"},
};

// The licence is one string made of adjacent literals, so each piece but the last must end with
// its own space or two words run together. It holds no line breaks, as the label wraps it. In
// "&OK" the ampersand makes O the button's Alt shortcut and is not displayed.
const TextPair aboutTexts[kAboutTextCount] = {
    /* kAboutTitle */ {" À propos de KORVEX", " About KORVEX"},
    /* kAboutVersion */ {"KORVEX - Version %s", "KORVEX - Version %s"},
    /* kAboutDescription */ {"Émulateur du VG5000µ Philips/Radiola/Schneider.",
                             "Emulator of the Philips/Radiola/Schneider VG5000µ."},
    /* kAboutWebPage */ {"Documentation et sources : voir le fichier README.md livré avec le programme.",
                         "Documentation and sources: see the README.md file that comes with the program."},
    /* kAboutLicenceTitle */ {"Licence", "License"},
    /* kAboutLicence */ {"KORVEX, son micrologiciel et ses dessins sont publiés sous la licence MIT, copyright (c) "
                         "les auteurs de Korvex. Chacun peut les utiliser, copier, modifier, fusionner, publier, "
                         "distribuer, sous-licencier et vendre, à condition de joindre la mention de copyright et "
                         "cette autorisation (le fichier LICENSE livré avec le programme) à toute copie ou partie "
                         "importante. Ils sont fournis tels quels, sans garantie d'aucune sorte, expresse ou "
                         "implicite ; les auteurs ne sont responsables d'aucun dommage découlant de leur "
                         "utilisation. Les ROM intégrées (BASIC, générateur de caractères, DOS de la carte SD) ont "
                         "été écrites pour ce programme : aucune image de la machine d'origine n'y est incluse. "
                         "VG5000 est une marque de ses propriétaires respectifs. Les cassettes et cartes SD que "
                         "vous utilisez restent soumises aux conditions de leurs auteurs.",
                         "KORVEX, its firmware and its pictures are released under the MIT licence, copyright (c) "
                         "the Korvex authors. Anyone may use, copy, modify, merge, publish, distribute, sublicense "
                         "and sell them, provided that the copyright notice and this permission notice (the file "
                         "LICENSE that comes with the program) are included in all copies or substantial portions. "
                         "They are provided as is, without warranty of any kind, express or implied; the authors "
                         "are not liable for any damage arising from their use. The built-in ROMs (BASIC, "
                         "character generator, SD card DOS) were written for this program: no image of the "
                         "original machine is included. VG5000 is a trademark of its respective owners. The "
                         "cassette and SD card images you use remain under the terms of their own authors."},
    /* kAboutOk */ {"&OK", "&OK"},
};

// "Actual speed" and "Write enabled" also stand in settingsTexts as separate strings, so a change
// of wording has to be made in both arrays to keep the two windows alike.
const TextPair tapeTexts[kTapeTextCount] = {
    /* kTapeTitle */ {" KORVEX - Magnétophone", " KORVEX - Tape unit"},
    /* kTapeToStart */ {"|<", "|<"},
    /* kTapeToEnd */ {">|", ">|"},
    /* kTapeActualSpeed */ {"Vitesse réelle", "Actual speed"},
    /* kTapeWriteEnabled */ {"Écriture autorisée", "Write enabled"},
    /* kTapeLoad */ {"Charger .k7", "Load .k7"},
    /* kTapeUnload */ {"Retirer .k7", "Unload .k7"},
    /* kTapeStepBack */ {"<<", "<<"},
    /* kTapeStepForward */ {">>", ">>"},
};

// kKeyMapAlreadyUsed is a printf format: the code comes first as an integer, then the key name, in
// that order in both languages. A code of 10 is shown as "0ah". A translation that swapped the two
// conversions would read the wrong arguments.
const TextPair keyMapTexts[kKeyMapTextCount] = {
    /* kKeyMapTitle */ {" Configuration du clavier VG5000 AZERTY", " VG5000 AZERTY keyboard mapping"},
    /* kKeyMapScanCode */ {"Scancode VG5000", "VG5000 scancode"},
    /* kKeyMapHowTo */ {"Pour changer la configuration : cliquez sur la touche VG5000, puis tapez la touche correspondante du PC",
                        "To change the keyboard map: click the VG5000 key, then press the matching PC key"},
    /* kKeyMapReserved */ {"N'utilisez pas les touches réservées au bureau, ni les raccourcis de KORVEX : Échap, Pause et touches de fonction",
                           "Don't use the keys your desktop keeps for itself, nor KORVEX shortcuts: Escape, Pause and function keys"},
    /* kKeyMapKeyboard */ {"clavier", "keyboard"},
    /* kKeyMapJoystick0 */ {"manette 0", "joystick #0"},
    /* kKeyMapFire */ {"TIR", "FIRE"},
    /* kKeyMapJoystick1 */ {"manette 1", "joystick #1"},
    /* kKeyMapDefaults */ {"Valeurs par défaut", "Default values"},
    /* kKeyMapCancel */ {"Annuler", "Cancel"},
    /* kKeyMapOk */ {"OK", "OK"},
    /* kKeyMapNotEmulated */ {"non émulée", "not emulated"},
    /* kKeyMapKeyTextUnknown */ {"texte touche inconnu", "key text unknown"},
    /* kKeyMapAlreadyUsed */ {"Cette touche du PC est déjà utilisée. Si vous répondez OK,\nla touche VG5000 de code %02xh (%s) ne sera plus émulée.",
                              "This PC key is already in use. If you click OK, the VG5000 key\nwith scancode %02xh (%s) will no longer be emulated."},
};

const TextPair graphicKeyboardTexts[kGraphicKeyboardTextCount] = {
    /* kGraphicKeyboardTitle */ {" KORVEX - Clavier du VG5000", " KORVEX - VG5000 keyboard"},
    /* kGraphicKeyboardHint */ {"Relâchez le bouton de la souris en dehors de la touche pour qu'elle reste enfoncée.",
                                "Release the mouse button outside the key to keep it down."},
};

// The how-to text quotes the captions of the clipboard and text file buttons word for word, so
// renaming either button means changing the quotation too, in both languages.
const TextPair keyboardSimTexts[kKeyboardSimTextCount] = {
    /* kKeyboardSimTitle */ {" KORVEX - Simulation du clavier", " KORVEX - Keyboard simulation"},
    /* kKeyboardSimFile */ {"Fichier texte à envoyer", "Text file to send"},
    /* kKeyboardSimBrowse */ {"Parcourir...", "Browse..."},
    /* kKeyboardSimHowTo */ {"Deux méthodes de simulation du clavier sont possibles :\n"
                             "- Copier un texte dans le presse-papiers et cliquer sur \"Simuler avec le presse-papiers\".\n"
                             "- Sélectionner un fichier texte dans le cadre ci-dessus et cliquer sur \"Simuler avec le fichier texte\".",
                             "Two ways of simulating the keyboard are available:\n"
                             "- Copy some text to the clipboard and click 'Simulate with the clipboard'.\n"
                             "- Select a text file in the box above and click 'Simulate with the text file'."},
    /* kKeyboardSimPerKey */ {"Rafraîchissement de l'écran après chaque caractère", "Refresh display after every keystroke"},
    /* kKeyboardSimPerLine */ {"Après chaque ligne (plus rapide)", "After every new line (faster)"},
    /* kKeyboardSimQuit */ {"Abandonner", "Quit"},
    /* kKeyboardSimClipboard */ {"Simuler avec le presse-papiers", "Simulate with the clipboard"},
    /* kKeyboardSimTextFile */ {"Simuler avec le fichier texte", "Simulate with the text file"},
};

// The index is the run mode, and the debugger's radio button for mode m has the id 935 + m. The
// array is constexpr and stands before kDebugger because that table copies its elements; as
// constants they are known at compile time.
constexpr TextPair debuggerRunModes[4] = {
    {"Inactif", "Inactive"},
    {"Statique", "Static"},
    {"Pas à pas", "Next step"},
    {"Ligne suivante", "Next line"},
};

// Entries are found by id, so their order is free, but each id must be the one
// DebuggerWindow::Build gives the control. Controls such as step out, watch and symbols are left
// out on purpose of the lookup: SetTexts finds no caption for them here and sets their texts by
// name.
static const Caption kDebugger[] = {
    {kCaptionTitle, {" KORVEX - Mise au point", " KORVEX - Debugger"}},
    {910, {"Registres du micro-processeur Z80", "Z80 microprocessor registers"}},
    {990, {"Cycles", "Cycles"}},
    {960, {"Ports d'entrées/sorties", "I/O ports"}},
    {970, {"Désassemblage à l'adresse de PC", "Disassembly at PC address"}},
    {930, {"Exécution", "Execution"}},
    {931, {"Point d'arrêt", "Breakpoint"}},
    {933, {"Exécuter", "Exec"}},
    {934, {"Arrêter", "Stop"}},
    {935, debuggerRunModes[0]},
    {936, debuggerRunModes[1]},
    {937, debuggerRunModes[2]},
    {938, debuggerRunModes[3]},
    {940, {"Désassemblage - Dump - Patch", "Disassembly - Dump - Patch"}},
    {943, {"Adresse", "Address"}},
    {945, {"Rafraîchir", "Refresh"}},
    {946, {"Valeur", "Value"}},
    {948, {"Modifier", "Modify"}},
    {949, {"Adresse", "Address"}},
    {951, {"Charger un fichier", "Load binary file"}},
    {952, {"Octet", "Byte"}},
    {954, {"Charger 4Koctets", "Load 4Kbytes"}},
    {958, {"EF9345", "EF9345"}},
    {956, {"Dans toutes les listes : double-cliquez pour copier la sélection dans le presse-papiers",
           "In every list: double-click to copy the selected lines to the clipboard"}},
};
// The array above has 24 entries, so the count is 24 and CaptionText looks at indexes 0 to 23; it
// follows by itself when entries are added.
KORVEX_TABLE(debuggerCaptions, kDebugger);

// These labels need a table of their own because an id here names the field beside the label. Ids
// 991 to 993 belong to the labels that show the counters' values: were they in kDebugger, SetTexts
// would write the captions over the values. Build reads this table once, and SetTexts does not
// renew these labels. The ids 980 to 987 and 900 to 904 must stay consecutive, as Build computes
// them.
static const Caption kDebuggerFieldLabels[] = {
    {911, {"PC", "PC"}}, {912, {"SP", "SP"}}, {913, {"IY", "IY"}}, {914, {"IX", "IX"}},
    {925, {"IFF", "IFF"}},
    {917, {"AF", "AF"}}, {918, {"BC", "BC"}}, {919, {"DE", "DE"}}, {920, {"HL", "HL"}},
    {915, {" I", " I"}},
    {921, {"A'F'", "A'F'"}}, {922, {"B'C'", "B'C'"}}, {923, {"D'E'", "D'E'"}}, {924, {"H'L'", "H'L'"}},
    {916, {" R", " R"}},
    {991, {"Cycle de l'IRQ", "IRQ cycle"}}, {992, {"Cycle de la ligne", "Line cycle"}},
    {993, {"Numéro de ligne", "Line number"}},
    {980, {"R0", "R0"}}, {981, {"R1", "R1"}}, {982, {"R2", "R2"}}, {983, {"R3", "R3"}},
    {984, {"R4", "R4"}}, {985, {"R5", "R5"}}, {986, {"R6", "R6"}}, {987, {"R7", "R7"}},
    {900, {"TGS", "TGS"}}, {901, {"MAT", "MAT"}}, {902, {"PAT", "PAT"}}, {903, {"DOR", "DOR"}},
    {904, {"ROR", "ROR"}},
    {905, {"État", "Status"}},
    {906, {"Index", "Index"}},
};
KORVEX_TABLE(debuggerFieldLabels, kDebuggerFieldLabels);
// clang-format on

const char* const kErrorTitle = "Error";

// The screenshot kind also offers PNG: the writer picks the format from the
// chosen name's extension.
const TextPair kAllFiles = {"Tous les fichiers (*)", "All files (*)"};

// Entries follow the order of FileKind, and the size 6 is written out here and in the header, so a
// new kind changes the enum, both sizes and this list. Each kind uses two filters and leaves the
// third slot for the null pattern that ends the list. Extensions are given without a dot.
// kAllFiles is copied by value, so it has to stay defined above this array.
const FileKindInfo fileKinds[6] = {
    {{{{"Cassettes K7 (*.k7)", "K7 tapes (*.k7)"}, "*.k7"}, {kAllFiles, "*.*"}, {{nullptr, nullptr}, nullptr}}, "k7"},
    {{{{"Images de carte SD (*.sd)", "SD card images (*.sd)"}, "*.sd"}, {kAllFiles, "*.*"}, {{nullptr, nullptr}, nullptr}}, "sd"},
    {{{{"Images BMP (*.bmp)", "BMP pictures (*.bmp)"}, "*.bmp"},
      {{"Images PNG (*.png)", "PNG pictures (*.png)"}, "*.png"},
      {{nullptr, nullptr}, nullptr}}, "bmp"},
    {{{{"Sauvegardes Korvex (*.mrx)", "Korvex snapshots (*.mrx)"}, "*.mrx"}, {kAllFiles, "*.*"}, {{nullptr, nullptr}, nullptr}}, "mrx"},
    {{{{"Textes (*.txt)", "Texts (*.txt)"}, "*.txt"}, {kAllFiles, "*.*"}, {{nullptr, nullptr}, nullptr}}, "txt"},
    {{{{"Fichiers binaires (*.bin)", "Binary files (*.bin)"}, "*.bin"}, {kAllFiles, "*.*"}, {{nullptr, nullptr}, nullptr}}, "bin"},
};
