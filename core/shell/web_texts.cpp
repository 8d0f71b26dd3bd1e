/*
 * Holds the browser page's texts as French and English pairs and hands one out by number. The
 * language is chosen inside each call, so the page must ask again for its texts after a language
 * change.
 */
#include "core/shell/web_texts.h"

// Entries follow the order of the WebText numbers, since the look-up goes by position alone. The
// entry for kWebLanguage names the other language, the one a switch would lead to.
const TextPair webTexts[kWebTextCount] = {
    {"Korvex, un VG5000µ dans le navigateur", "Korvex, a VG5000µ in the browser"},
    {"Ouvrir…", "Open…"},
    {"ou déposer un fichier .k7, .sd, .mrx ou .txt sur la page",
     "or drop a .k7, .sd, .mrx or .txt file on the page"},
    {"Démarrage à froid", "Hard reset"},
    {"Initialisation prog.", "Init program"},
    {"Pause", "Pause"},
    {"Plein écran", "Full screen"},
    {"Cassette", "Tape"},
    {"État", "Snapshot"},
    {"Image PNG", "PNG picture"},
    {"Touches par position", "Keys by position"},
    {"Touches par caractère", "Keys by character"},
    {"English", "Français"},
    {"%d %%", "%d %%"},
    {"En pause", "Paused"},
    {"Le son démarre au premier clic ou à la première touche",
     "Sound starts with the first click or key"},
    {"Type de fichier inconnu (.k7, .sd, .mrx, .txt) :", "Unknown kind of file (.k7, .sd, .mrx, .txt):"},
    {"Fichier illisible :", "Unreadable file:"},
    {"Pas de cassette", "No tape"},
    {"Reprise de la dernière session", "Resumed from the last session"},
    {"Écran du VG5000µ", "VG5000µ screen"},
    {"Touches spéciales du VG5000µ", "VG5000µ special keys"},
};

// The range check comes first, so a bad number never indexes the table.
const char* WebPageText(int n) { return n >= 0 && n < kWebTextCount ? Text(webTexts[n]) : ""; }
