// The text tables the core and every front end share.
#include "core/shell/texts.h"

const char* TextIn(const TextPair& pair, Language language) {
    return language == kEnglish ? pair.english : pair.french;
}

// clang-format off
constexpr TextPair messageCatalogue[kMessageCount] = {
    /* 0 */ {"KORVEX %s - Émulateur VG5000µ Philips/Radiola/Schneider",
             "KORVEX %s - Philips/Radiola/Schneider VG5000µ emulator"},
    /* 1 */ {" À propos de KORVEX", " About KORVEX"},
    /* 2 */ {"KORVEX - Version %s", "KORVEX - Version %s"},
    /* 3 */ {"Émulateur du VG5000µ Philips/Radiola/Schneider.",
             "Emulator of the Philips/Radiola/Schneider VG5000µ."},
    /* 4 */ {"Documentation et sources : voir le fichier README.md livré avec le programme.",
             "Documentation and sources: see the README.md file that comes with the program."},
    /* 5 */ {"Licence", "License"},
    /* 6 */ {"KORVEX, son micrologiciel et ses dessins sont publiés sous la licence MIT, copyright (c) "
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
    /* 7 */ {"", ""},
    /* 8 */ {" KORVEX - Aide", " KORVEX - Help"},
    /* 9 */ {"", ""},
    /* 10 */ {" KORVEX - Anomalie", " KORVEX - Warning"},
    /* 11 */ {"", ""},
    /* 12 */ {" KORVEX - Confirmation", " KORVEX - Confirmation"},
    /* 13 */ {"", ""},
    /* 14 */ {"", ""},
    /* 15 */ {"Redémarrage nécessaire - Voulez-vous continuer ?",
              "Restart needed - do you want to continue?"},
    /* 16 */ {"Si l'anomalie persiste, réinitialisez\nl'ordinateur émulé ou modifiez les\noptions avant de cliquer sur OK",
              "In case of repetitive warning,\nreset emulated computer or modify\noptions settings before clicking OK"},
    /* 17 */ {"", ""},
    /* 18 */ {"", ""},
    /* 19 */ {"", ""},
    /* 20 */ {"Erreur d'ouverture du fichier K7", "K7 file open error"},
    /* 21 */ {"Pas de cassette", "Tape unit is empty"},
    /* 22 */ {"Fin de cassette. Rembobinage nécessaire.", "End of tape. Please rewind."},
    /* 23 */ {"Le fichier K7 n'a pas pu être écrit : la cassette reste en mémoire",
              "The K7 file could not be written: the tape stays in memory"},
    /* 24 */ {"Fichier K7 protégé en écriture", "K7 is write protected"},
    /* 25 */ {"Copier la sélection dans le presse-papiers ?", "Copy the selected lines to the clipboard?"},
    /* 26 */ {"", ""},
    /* 27 */ {"", ""},
    /* 28 */ {"", ""},
    /* 29 */ {"", ""},
};
// clang-format on

const char* MessageText(int n, Language language) {
    if (n < 0 || n >= kMessageCount) return "";
    return TextIn(messageCatalogue[n], language);
}

const char* const versionText = KORVEX_VERSION;

const TextPair kScreenshotMaxText = {"Le nombre maximum de copies d'écrans est 99", "Maximum screenshot number is 99"};
const TextPair kScreenshotErrorTitle = {"Erreur de copie d'écran", "Screenshot error"};
const TextPair kScreenshotSavedTitle = {"Nouvelle copie d'écran effectuée", "New screenshot saved"};
const TextPair kSnapshotMaxText = {"Le nombre maximum de sauvegardes est 99", "Maximum snapshot number is 99"};
const TextPair kSnapshotErrorTitle = {"Erreur de sauvegarde", "Snapshot error"};
const TextPair kSnapshotSavedTitle = {"Nouvelle sauvegarde effectuée", "New snapshot saved"};
const TextPair kSnapshotLoadedTitle = {"Sauvegarde restaurée", "Snapshot loaded"};
