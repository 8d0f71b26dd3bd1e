/*
 * Lays out the menu bar as constant tables of French and English texts. The main window walks
 * menuItems in row order, adds each command's action to the menu the row indexes, and reads the
 * text pairs again when it applies the language. MenuItemOf goes the other way, from a command to
 * its row.
 */
#include "desktop/commands.h"

// clang-format off
const TextPair menuTitles[kMenuCount] = {
    {"&Fichier", "&File"},
    {"&Options", "&Options"},
    {"O&utils", "&Tools"},
    {"&Aide", "&Help"},
};

// Row order is the order on screen within a menu. The count must match kMenuItemCount: a missing
// row would leave a zeroed last entry, which reads as menu 0 and LoadTape. The F8, F11 and F12
// shown here are labels: the window's key handler triggers the Quick commands for them, not these
// rows' commands.
const MenuItem menuItems[kMenuItemCount] = {
    {0, Command::LoadTape, {"Charger cassette...", "Load tape..."}},
    {0, Command::UnloadTape, {"Retirer cassette", "Unload tape"}, nullptr, false, true},
    {0, Command::LoadSd, {"Charger fichier .sd...", "Load .sd file..."}},
    {0, Command::UnloadSd, {"Retirer fichier .sd", "Unload .sd file"}, nullptr, false, true},
    {0, Command::SimulateKeyboard, {"Simuler le clavier...", "Simulate keyboard..."}},
    {0, Command::SaveScreenshot, {"Copier l'écran...", "Save screenshot..."}, "F12", true},
    {0, Command::SaveSnapshot, {"Sauver état actuel...", "Save snapshot..."}, "F11"},
    {0, Command::RestoreSnapshot, {"Restaurer état...", "Restore snapshot..."}, "F8"},
    {0, Command::OpenFilesFolder, {"Ouvrir le dossier des fichiers", "Open files folder"}},
    {0, Command::Pause, {"Pause processeur", "Processor pause"}, "Pause", true, false, true},
    {0, Command::InitProgram, {"Initialisation prog.", "Init program"}, "Esc"},
    {0, Command::ColdStart, {"Démarrage à froid", "Hard reset"}},
    {0, Command::MaximumSpeed, {"Vitesse maximale", "Maximum speed"}, "Alt+W", false, false, true, true},
    {0, Command::Rewind, {"Revenir en arrière", "Rewind"}, "Alt+Backspace"},
    {0, Command::Quit, {"Quitter", "Exit"}, nullptr, true},
    {1, Command::Settings, {"Paramètres...", "Settings..."}},
    {1, Command::KeyMap, {"Configuration du clavier...", "Keyboard mapping..."}},
    {2, Command::GraphicKeyboard, {"Clavier graphique...", "Graphic keyboard..."}},
    {2, Command::TapeUnit, {"Magnétophone...", "Tape unit..."}},
    {2, Command::Debugger, {"Mise au point...", "Debugger..."}, "F9"},
    {3, Command::Help, {"Aide de KORVEX...", "KORVEX help..."}},
    {3, Command::About, {"À propos de KORVEX...", "About KORVEX..."}},
};
// clang-format on

const MenuItem* MenuItemOf(Command command) {
    // A command stands in one row at most, so the first match is the only one.
    for (const MenuItem& item : menuItems)
        if (item.command == command) return &item;
    return nullptr;
}
