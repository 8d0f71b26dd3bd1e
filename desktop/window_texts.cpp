// The desktop's own texts: window captions, the box texts it formats,
// the file dialog's kinds.
#include "desktop/window_texts.h"

#include <cstdio>
#include <cstring>

const char* Text(const TextPair& pair) { return TextIn(pair, settings.language); }
const char* MessageText(int n) { return MessageText(n, settings.language); }

Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value == nullptr || *value == 0) continue;
        bool french = value[0] == 'f' && value[1] == 'r' && (value[2] == 0 || std::strchr("_.@", value[2]));
        return french ? kFrench : kEnglish;
    }
    return kEnglish;
}

void MainWindowTitle(char* out, size_t size) {
    std::snprintf(out, size, MessageText(kMsgMainTitle), versionText);
}

void AboutVersionLine(char* out, size_t size) {
    std::snprintf(out, size, MessageText(kMsgAboutVersion), versionText);
}

void WarningBoxText(int n, char* out, size_t size) {
    std::snprintf(out, size, "%s\n\n%s", MessageText(n), MessageText(kMsgWarningHint));
}

void FatalBoxText(int n, int errorCode, char* out, size_t size) {
    std::snprintf(out, size, "%s\nError #%i", MessageText(n), errorCode);
}

const char* CaptionText(const CaptionTable& table, int id) {
    for (int k = 0; k < table.count; ++k) {
        if (table.entries[k].id == id) return Text(table.entries[k].text);
    }
    return nullptr;
}

#define KORVEX_TABLE(name, array) const CaptionTable name = {array, static_cast<int>(sizeof array / sizeof array[0])}

// clang-format off
static const Caption kSettingsDialog[] = {
    {kCaptionTitle, {" KORVEX - Paramètres", " KORVEX - Settings"}},
    {610, {"Langue", "Language"}},
    {611, {"Français", "French"}},
    {612, {"Anglais", "English"}},
    {615, {"Ram", "Ram"}},
    {616, {"Standard (16K)", "Standard (16K)"}},
    {617, {"16K + 16K", "16K + 16K"}},
    {618, {"16K + 32K", "16K + 32K"}},
    {620, {"Rom", "Rom"}},
    {621, {"Basic 1.0", "Basic 1.0"}},
    {622, {"Basic 1.1", "Basic 1.1"}},
    {623, {"korvex.rom", "korvex.rom"}},
    {635, {"Cassette", "Tape"}},
    {636, {"Son audible en sortie", "Audible output sound"}},
    {637, {"Écriture autorisée", "Write enabled"}},
    {638, {"Vitesse réelle", "Actual speed"}},
    {640, {"Périphériques", "Devices"}},
    {641, {"VY5040 (carte SD)", "VY5040 (SD card)"}},
    {642, {"Clavier : par position", "Keyboard: by position"}},
    {643, {"Clavier : par caractère", "Keyboard: by character"}},
    {644, {"Retour arrière :", "Rewind:"}},
    {646, {"secondes d'historique", "seconds of history"}},
    {660, {"Fréquence du processeur Z80", "Z80 microprocessor frequency"}},
    {662, {"kHz", "kHz"}},
    {663, {"<<", "<<"}},
    {664, {"<", "<"}},
    {665, {"100%", "100%"}},
    {666, {">", ">"}},
    {667, {">>", ">>"}},
    {685, {"Facteur de zoom", "Zoom factor"}},
    {686, {"Largeur", " Width"}},
    {688, {"% de 336 pixels", "% of 336 pixels"}},
    {689, {"Hauteur", " Height"}},
    {691, {"% de 270 pixels", "% of 270 pixels"}},
    {692, {"100%", "100%"}},
    {693, {"200%", "200%"}},
    {694, {"300%", "300%"}},
    {695, {"400%", "400%"}},
    {696, {"Lissage de l'image", "Smooth scaling"}},
    {670, {"Volume du son", "Sound volume"}},
    {672, {"<", "<"}},
    {673, {">", ">"}},
    {2, {"Annuler", "Cancel"}},
    {4, {"Rétablir les valeurs par défaut", "Restore all default values"}},
    {6, {"Appliquer", "Apply"}},
    {1, {"OK", "OK"}},
};
KORVEX_TABLE(settingsDialogCaptions, kSettingsDialog);

static const Caption kAbout[] = {
    {kCaptionTitle, messageCatalogue[kMsgAboutTitle]},
    {700, messageCatalogue[kMsgAboutVersion]},  // %s = versionText
    {702, messageCatalogue[kMsgAboutDescription]},
    {703, messageCatalogue[kMsgAboutWebPage]},
    {704, messageCatalogue[kMsgAboutLicenceTitle]},
    {705, messageCatalogue[kMsgAboutLicence]},
    {1, {"&OK", "&OK"}},
};
KORVEX_TABLE(aboutCaptions, kAbout);

static const Caption kTapeWindow[] = {
    {kCaptionTitle, {" KORVEX - Magnétophone", " KORVEX - Tape unit"}},
    {860, {"|<", "|<"}},
    {861, {">|", ">|"}},
    {862, {"Vitesse réelle", "Actual speed"}},
    {852, {"Écriture autorisée", "Write enabled"}},
    {880, {"Charger .k7", "Load .k7"}},
    {881, {"Retirer .k7", "Unload .k7"}},
    {863, {"<<", "<<"}},
    {864, {">>", ">>"}},
};
KORVEX_TABLE(tapeWindowCaptions, kTapeWindow);

static const Caption kKeyMapWindow[] = {
    {kCaptionTitle, {" Configuration du clavier VG5000 AZERTY", " VG5000 AZERTY keyboard mapping"}},
    {500, {"Scancode VG5000", "VG5000 scancode"}},
    {510, {"Pour changer la configuration : cliquez sur la touche VG5000, puis tapez la touche correspondante du PC",
           "To change the keyboard map: click the VG5000 key, then press the matching PC key"}},
    {511, {"N'utilisez pas les touches réservées au bureau, ni les raccourcis de KORVEX : Échap, Pause et touches de fonction",
           "Don't use the keys your desktop keeps for itself, nor KORVEX shortcuts: Escape, Pause and function keys"}},
    {520, {"clavier", "keyboard"}},
    {530, {"manette 0", "joystick #0"}},
    {531, {"TIR", "FIRE"}},
    {540, {"manette 1", "joystick #1"}},
    {4, {"Valeurs par défaut", "Default values"}},
    {2, {"Annuler", "Cancel"}},
    {1, {"OK", "OK"}},
};
KORVEX_TABLE(keyMapWindowCaptions, kKeyMapWindow);

static const Caption kGraphicKeyboard[] = {
    {kCaptionTitle, {" KORVEX - Clavier du VG5000", " KORVEX - VG5000 keyboard"}},
    {100, {"Relâchez le bouton de la souris en dehors de la touche pour qu'elle reste enfoncée.",
           "Release the mouse button outside the key to keep it down."}},
};
KORVEX_TABLE(graphicKeyboardCaptions, kGraphicKeyboard);

static const Caption kKeyboardSim[] = {
    {kCaptionTitle, {" KORVEX - Simulation du clavier", " KORVEX - Keyboard simulation"}},
    {750, {"Fichier texte à envoyer", "Text file to send"}},
    {751, {"Parcourir...", "Browse..."}},
    {753, {"Deux méthodes de simulation du clavier sont possibles :\n"
           "- Copier un texte dans le presse-papiers et cliquer sur \"Simuler avec le presse-papiers\".\n"
           "- Sélectionner un fichier texte dans le cadre ci-dessus et cliquer sur \"Simuler avec le fichier texte\".",
           "Two ways of simulating the keyboard are available:\n"
           "- Copy some text to the clipboard and click 'Simulate with the clipboard'.\n"
           "- Select a text file in the box above and click 'Simulate with the text file'."}},
    {754, {"Rafraîchissement de l'écran après chaque caractère", "Refresh display after every keystroke"}},
    {755, {"Après chaque ligne (plus rapide)", "After every new line (faster)"}},
    {2, {"Abandonner", "Quit"}},
    {4, {"Simuler avec le presse-papiers", "Simulate with the clipboard"}},
    {1, {"Simuler avec le fichier texte", "Simulate with the text file"}},
};
KORVEX_TABLE(keyboardSimCaptions, kKeyboardSim);

constexpr TextPair debuggerRunModes[4] = {
    {"Inactif", "Inactive"},
    {"Statique", "Static"},
    {"Pas à pas", "Next step"},
    {"Ligne suivante", "Next line"},
};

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
KORVEX_TABLE(debuggerCaptions, kDebugger);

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

const TextPair kKeyMapNotEmulated = {"non émulée", "not emulated"};
const TextPair kKeyMapKeyTextUnknown = {"texte touche inconnu", "key text unknown"};
const TextPair kKeyMapAlreadyUsed = {
    "Cette touche du PC est déjà utilisée. Si vous répondez OK,\nla touche VG5000 de code %02xh (%s) ne sera plus émulée.",
    "This PC key is already in use. If you click OK, the VG5000 key\nwith scancode %02xh (%s) will no longer be emulated."};
const TextPair kClipboardAccessError = {"Erreur d'accès au presse-papiers", "Clipboard access error"};
const char* const kErrorTitle = "Error";

// The screenshot kind also offers PNG: the writer picks the format from the
// chosen name's extension.
const TextPair kAllFiles = {"Tous les fichiers (*)", "All files (*)"};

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
