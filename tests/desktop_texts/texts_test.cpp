// The desktop's texts: the menu, the window captions, the box texts it
// formats, and every text pair the window shows, the core's included.
#include "desktop/preferences.h"
#include "desktop/window_texts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "desktop/help_text.h"
#include "desktop/commands.h"
#include "tests/desktop_texts/help_sections.h"

namespace {

// Saves the language when constructed and puts it back when the scope ends, also when an assertion
// leaves the test early. It has to be declared before the first change of language, or it would
// save the changed value.
struct LanguageGuard {
    Language saved = Preferences().language;
    ~LanguageGuard() { Preferences().language = saved; }
};

// The printf conversions of a text, in order ("%s%02x"); "%%" is not one.
std::string Conversions(const char* text) {
    std::string out;
    // For "%02x%s" the walk starts at the first '%', passes the flags and width "02", takes 'x' as
    // the closing letter and appends "%02x"; the next round appends "%s".
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            // Steps over the second '%' too, so that it isn't taken for the start of a conversion:
            // "%%d" yields nothing.
            ++p;
            continue;
        }
        // start stays on the '%' while p moves past it. The loop that follows tests *p first
        // because strchr also finds the terminating zero in its list.
        const char* start = p++;
        while (*p && std::strchr("0123456789-+ #.", *p)) ++p;
        // A text that ends before the closing letter adds nothing for that last '%'.
        if (!*p) break;
        out.append(start, p + 1);
    }
    return out;
}

TEST(Texts, FormatsTakeExactlyTheArgumentsTheirCallersPass) {
    struct Case {
        const char* name;
        TextPair pair;
        // Both languages are held to the same string, order included. Arguments are passed by
        // position, so a translation that swapped "%02x" and "%s" would make the formatter read an
        // argument as the wrong type.
        const char* conversions;
    };
    const Case cases[] = {
        {"window title", windowTexts[kWindowTitle], "%s"},
        {"about version", aboutTexts[kAboutVersion], "%s"},
        {"warning hint", windowTexts[kWarningHint], ""},
        {"restart question", windowTexts[kRestartQuestion], ""},
        {"licence", aboutTexts[kAboutLicence], ""},
        {"key already used", keyMapTexts[kKeyMapAlreadyUsed], "%02x%s"},
        {"screenshot maximum", kScreenshotMaxText, ""},
        {"snapshot maximum", kSnapshotMaxText, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Conversions(c.pair.french), c.conversions);
        EXPECT_EQ(Conversions(c.pair.english), c.conversions);
    }
}


TEST(Texts, BoxTextsAreComposedFromTheCatalogue) {
    LanguageGuard guard;
    char out[512];
    // The functions below take no language argument; they follow the one set here.
    Preferences().language = kEnglish;
    WarningBoxText(kMsgTapeWriteProtected, out, sizeof out);
    // The message is spelled out while the hint comes from the table, so rewording this message
    // needs an edit here and rewording the hint does not.
    EXPECT_EQ(std::string(out), std::string("K7 is write protected\n\n") + windowTexts[kWarningHint].english);
    MainWindowTitle(out, sizeof out);
    EXPECT_EQ(std::string(out), std::string("KORVEX ") + KORVEX_VERSION + " - Philips/Radiola/Schneider VG5000µ emulator");
    Preferences().language = kFrench;
    AboutVersionLine(out, sizeof out);
    EXPECT_EQ(std::string(out), std::string("KORVEX - Version ") + KORVEX_VERSION);
    // A short buffer is cut and stays terminated.
    char small[8];
    // Eight bytes hold seven characters and the terminator, which is exactly "KORVEX " with its
    // space.
    MainWindowTitle(small, sizeof small);
    EXPECT_STREQ(small, "KORVEX ");
}


TEST(Texts, FirstStartLanguageFollowsTheLocale) {
    struct Case {
        // A null pointer stands for an unset variable and "" for one that is set but empty. Both
        // are passed over in favour of the next variable.
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language language;
    };
    // The language code must be exactly "fr", followed by the end of the text or by '_', '.' or
    // '@'. In the row with "C" in the second column that value is not empty, so it decides for
    // English although the third column says French.
    const Case cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", kFrench},
        {nullptr, nullptr, "fr", kFrench},
        {nullptr, nullptr, "fr_CA", kFrench},
        {nullptr, nullptr, "fr.UTF-8", kFrench},
        {nullptr, nullptr, "fr@euro", kFrench},
        {nullptr, nullptr, "en_US.UTF-8", kEnglish},
        {nullptr, nullptr, "C.UTF-8", kEnglish},
        {nullptr, nullptr, "POSIX", kEnglish},
        {nullptr, nullptr, "frr_DE.UTF-8", kEnglish},  // North Frisian, not French
        {nullptr, nullptr, "f", kEnglish},
        {nullptr, nullptr, nullptr, kEnglish},
        {"", "", "", kEnglish},
        // The first set and non-empty one decides, as in the C library.
        {"en_US.UTF-8", "fr_FR.UTF-8", "fr_FR.UTF-8", kEnglish},
        {"fr_BE.UTF-8", "en_GB.UTF-8", "en_GB.UTF-8", kFrench},
        {"", "fr_FR.UTF-8", "en_US.UTF-8", kFrench},
        {nullptr, "C", "fr_FR.UTF-8", kEnglish},
        {"", "", "fr_CH", kFrench},
    };
    for (const Case& c : cases) {
        // A null char pointer must not be streamed into the failure message, so each unset
        // variable is replaced by a word.
        EXPECT_EQ(LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.language)
            << (c.lcAll ? c.lcAll : "unset") << " / " << (c.lcMessages ? c.lcMessages : "unset") << " / "
            << (c.lang ? c.lang : "unset");
    }
}


TEST(Texts, MenuHoldsEveryCommandOnceUnderItsMenu) {
    struct Case {
        Command command;
        int menu;  // 0 File, 1 Options, 2 Tools, 3 Help; -1 none (a quick key)
    };
    const Case cases[] = {
        {Command::LoadTape, 0},        {Command::UnloadTape, 0},      {Command::LoadSd, 0},
        {Command::UnloadSd, 0},        {Command::SimulateKeyboard, 0}, {Command::SaveScreenshot, 0},
        {Command::SaveSnapshot, 0},    {Command::RestoreSnapshot, 0}, {Command::OpenFilesFolder, 0},
        {Command::Pause, 0},           {Command::InitProgram, 0},     {Command::ColdStart, 0},
        {Command::MaximumSpeed, 0},    {Command::Rewind, 0},          {Command::Quit, 0},
        {Command::Settings, 1},        {Command::KeyMap, 1},          {Command::GraphicKeyboard, 2},
        {Command::TapeUnit, 2},        {Command::Debugger, 2},        {Command::Help, 3},
        {Command::About, 3},           {Command::QuickRestore, -1},   {Command::QuickSnapshot, -1},
        {Command::QuickScreenshot, -1},
    };
    // Forces a row for each command: a new Command raises kCommandCount and stops the test here
    // until its menu is stated in the table.
    ASSERT_EQ(sizeof cases / sizeof cases[0], size_t(kCommandCount));
    std::set<Command> seen;
    int lastMenu = 0;
    for (const MenuItem& e : menuItems) {
        // lastMenu holds the menu of the item before, so menu numbers may repeat or rise but not
        // fall, and none can be below 0.
        EXPECT_GE(e.menu, lastMenu) << "items are in menu order";
        lastMenu = e.menu;
        // insert reports false in second when the command was already there, which catches a
        // command listed twice.
        EXPECT_TRUE(seen.insert(e.command).second) << int(e.command);
        // Equality works in both directions: the two unload commands must start grayed, and no
        // other item may. The check on checkable below is built the same way.
        EXPECT_EQ(e.initiallyGrayed, e.command == Command::UnloadTape || e.command == Command::UnloadSd)
            << int(e.command);
        EXPECT_EQ(e.checkable, e.command == Command::Pause || e.command == Command::MaximumSpeed) << int(e.command);
        EXPECT_NE(e.text.french[0], 0);
        EXPECT_NE(e.text.english[0], 0);
    }
    for (const Case& c : cases) {
        const MenuItem* item = MenuItemOf(c.command);
        // MenuItemOf gives null for a command that has no menu item, which stands for the -1 of
        // the quick keys.
        EXPECT_EQ(item ? item->menu : -1, c.menu) << int(c.command);
        if (item) {
            EXPECT_EQ(item->command, c.command);
        }
    }
    // The File menu's three groups: media, files, execution, then Quit.
    for (Command c : {Command::SaveScreenshot, Command::Pause, Command::Quit}) EXPECT_TRUE(MenuItemOf(c)->separatorBefore);
    int separators = 0;
    // Each flag counts as 0 or 1 in the sum. With the three separators already checked by name
    // above, a total of 3 proves that no other item has one.
    for (const MenuItem& e : menuItems) separators += e.separatorBefore;
    EXPECT_EQ(separators, 3);
}

TEST(Texts, MenuShortcutsAreKeysNotText) {
    struct Case {
        Command command;
        const char* shortcut;
        bool everyWindow;
    };
    const Case cases[] = {{Command::SaveScreenshot, "F12", false}, {Command::SaveSnapshot, "F11", false},
                          {Command::RestoreSnapshot, "F8", false}, {Command::Pause, "Pause", false},
                          {Command::InitProgram, "Esc", false},    {Command::MaximumSpeed, "Alt+W", true},
                          {Command::Rewind, "Alt+Backspace", false}, {Command::Debugger, "F9", false}};
    int withShortcut = 0;
    for (const MenuItem& e : menuItems) {
        // Counts the items with a shortcut for the comparison at the end of the test.
        if (e.shortcut) ++withShortcut;
        // The shortcut column is drawn by the menu: no key names padded into the texts.
        for (const char* text : {e.text.french, e.text.english}) {
            EXPECT_EQ(std::string(text).find("  "), std::string::npos) << text;
            EXPECT_EQ(std::string(text).find('\t'), std::string::npos) << text;
        }
        // The everyWindow flag says where a shortcut works, so an item without a shortcut must
        // leave it off.
        if (!e.shortcut) {
            EXPECT_FALSE(e.everyWindow) << int(e.command);
        }
    }
    for (const Case& c : cases) {
        EXPECT_STREQ(MenuItemOf(c.command)->shortcut, c.shortcut) << int(c.command);
        EXPECT_EQ(MenuItemOf(c.command)->everyWindow, c.everyWindow) << int(c.command);
    }
    // The loop above proves that each listed shortcut exists; the equal count proves that no
    // unlisted item has one. A new shortcut therefore needs a row in the table.
    EXPECT_EQ(withShortcut, static_cast<int>(sizeof cases / sizeof cases[0]));
}

TEST(Texts, MenuBarMnemonicsAreUniqueInEachLanguage) {
    for (Language language : {kFrench, kEnglish}) {
        // A fresh set for each language: the same letter may serve in both bars, but not twice in
        // one.
        std::set<char> letters;
        for (const TextPair& popup : menuTitles) {
            std::string title = TextIn(popup, language);
            size_t amp = title.find('&');
            ASSERT_NE(amp, std::string::npos) << title;
            // An '&' at the very end would mark no letter, and the index amp + 1 used below would
            // point at the terminator.
            ASSERT_LT(amp + 1, title.size()) << title;
            // Upper and lower case count as the same mnemonic. The cast to unsigned char comes
            // first because tolower is undefined for negative values, which bytes above 7F can be
            // where char is signed.
            char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(title[amp + 1])));
            EXPECT_TRUE(letters.insert(letter).second) << title;
        }
    }
}


// Each window's texts, by the window.
struct WindowTexts {
    const char* window;
    const TextPair* texts;
    int count;
};
// Three uses depend on this list: the operating system check, the check for empty texts, and
// EveryPair. A new window's table is covered by them once it has a row here.
const WindowTexts kWindowTexts[] = {
    {"main window", windowTexts, kWindowTextCount},
    {"settings", settingsTexts, kSettingsTextCount},
    {"about", aboutTexts, kAboutTextCount},
    {"tape", tapeTexts, kTapeTextCount},
    {"key map", keyMapTexts, kKeyMapTextCount},
    {"graphic keyboard", graphicKeyboardTexts, kGraphicKeyboardTextCount},
    {"keyboard simulation", keyboardSimTexts, kKeyboardSimTextCount},
};

TEST(Texts, NoTextNamesAnOperatingSystem) {
    // All texts are gathered first, so one loop at the end can search them whatever table they
    // come from.
    std::vector<const char*> texts;
    for (const TextPair& t : messageCatalogue) texts.insert(texts.end(), {t.french, t.english});
    for (const WindowTexts& w : kWindowTexts)
        for (int k = 0; k < w.count; ++k) texts.insert(texts.end(), {w.texts[k].french, w.texts[k].english});
    for (const CaptionTable* table : {&debuggerCaptions, &debuggerFieldLabels})
        for (int k = 0; k < table->count; ++k)
            texts.insert(texts.end(), {table->entries[k].text.french, table->entries[k].text.english});
    // The search is case-sensitive and finds parts of words: "Windows" is refused wherever it
    // appears, while an ordinary "windows" in lower case passes.
    for (const char* text : texts)
        for (const char* system : {"Windows", "Linux", "Win32"})
            EXPECT_EQ(std::string(text).find(system), std::string::npos) << text;
}

TEST(Texts, EveryWindowTextIsThereInBothLanguages) {
    for (const WindowTexts& w : kWindowTexts) {
        SCOPED_TRACE(w.window);
        for (int k = 0; k < w.count; ++k) {
            // The null checks must stop the test, because the lines after them read the first
            // character through the same pointers.
            ASSERT_NE(w.texts[k].french, nullptr) << k;
            ASSERT_NE(w.texts[k].english, nullptr) << k;
            EXPECT_NE(w.texts[k].french[0], 0) << k;
            EXPECT_NE(w.texts[k].english[0], 0) << k;
        }
    }
}

TEST(Texts, DebuggerCaptionsAreUniqueCompleteAndTitled) {
    struct Case {
        const char* name;
        const CaptionTable* table;
        bool hasTitle;
        // The lookup of these ids must succeed. The table may hold further captions, which this
        // set does not limit.
        std::set<int> ids;  // the controls the window sets at run time
    };
    const Case cases[] = {
        {"debugger", &debuggerCaptions, true,
         {910, 960, 970, 930, 931, 933, 934, 935, 936, 937, 938, 956, 940, 943, 945, 946, 948, 949, 951, 952, 954}},
        {"debugger labels", &debuggerFieldLabels, false, {911, 912, 917, 921, 991, 992, 993, 980, 987, 900, 906}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> ids;
        for (int k = 0; k < c.table->count; ++k) {
            const Caption& cap = c.table->entries[k];
            // Captions are looked up by id alone, so two entries with one id could not be told
            // apart. The set is new for each table: the same id in both tables is no error.
            EXPECT_TRUE(ids.insert(cap.id).second) << "duplicate id " << cap.id;
            ASSERT_NE(cap.text.french, nullptr);
            ASSERT_NE(cap.text.english, nullptr);
            EXPECT_NE(cap.text.french[0], 0) << cap.id;
            EXPECT_NE(cap.text.english[0], 0) << cap.id;
        }
        EXPECT_EQ(CaptionText(*c.table, kCaptionTitle) != nullptr, c.hasTitle);
        // An id that no entry carries gives null rather than an empty text.
        EXPECT_EQ(CaptionText(*c.table, 12345), nullptr);
        for (int id : c.ids) EXPECT_NE(CaptionText(*c.table, id), nullptr) << id;
    }
}

// The graphic keyboard's title is short enough for its window's frame; the
// hint is a text of its own.
TEST(Texts, GraphicKeyboardTitleIsShortAndItsHintApart) {
    for (Language language : {kFrench, kEnglish}) {
        const char* title = TextIn(graphicKeyboardTexts[kGraphicKeyboardTitle], language);
        const char* hint = TextIn(graphicKeyboardTexts[kGraphicKeyboardHint], language);
        // strlen counts bytes, so an accented letter takes two of the 39 that are allowed.
        EXPECT_LT(std::strlen(title), 40u) << title;
        // Without an opening parenthesis the title can't carry the hint as an addition in
        // brackets.
        EXPECT_EQ(std::strchr(title, '('), nullptr) << title;
        EXPECT_GT(std::strlen(hint), 20u);
    }
}

TEST(Texts, SettingsDialogTextsFollowTheLanguage) {
    LanguageGuard guard;
    Preferences().language = kEnglish;
    // Text reads the current language at each call, so the change above takes effect at once, and
    // so does the later switch to French.
    EXPECT_STREQ(Text(settingsTexts[kSettingsDefaults]), "Restore all default values");
    // The leading space belongs to the text and is compared with it.
    EXPECT_STREQ(Text(settingsTexts[kSettingsZoomWidth]), " Width");
    Preferences().language = kFrench;
    EXPECT_STREQ(Text(settingsTexts[kSettingsDefaults]), "Rétablir les valeurs par défaut");
    EXPECT_STREQ(Text(settingsTexts[kSettingsTitle]), " KORVEX - Paramètres");
}

TEST(Texts, FileKindsEndTheirFilterListsAndNameTheirExtension) {
    for (const FileKindInfo& kind : fileKinds) {
        SCOPED_TRACE(kind.defaultExtension);
        // This must hold before the next line, since a std::string can't be built from a null
        // pointer.
        ASSERT_NE(kind.filters[0].pattern, nullptr);
        std::string first = kind.filters[0].pattern;
        EXPECT_EQ(first, std::string("*.") + kind.defaultExtension);
        // A null pattern ends the list, so a kind has at most two filters in front of this entry.
        EXPECT_EQ(kind.filters[2].pattern, nullptr);
        // Each name ends with its own pattern, in both languages.
        for (int f = 0; f < 2 && kind.filters[f].pattern; ++f) {
            std::string pattern = kind.filters[f].pattern;
            // The filter for all files is shown as "(*)" in its name although its pattern is
            // "*.*"; the other names show their pattern unchanged, such as "(*.ext)" for "*.ext".
            if (pattern == "*.*") pattern = "*";
            for (const char* name : {kind.filters[f].name.french, kind.filters[f].name.english})
                EXPECT_NE(std::string(name).find("(" + pattern + ")"), std::string::npos) << name;
        }
    }
}


// Every pair of the tables, with where it comes from.
std::vector<std::pair<std::string, TextPair>> EveryPair() {
    std::vector<std::pair<std::string, TextPair>> out;
    // Messages are labelled with their public number, which starts at kFirstMessage, while the
    // table itself is indexed from 0.
    for (int n = 0; n < kMessageCount; ++n)
        out.push_back({"message " + std::to_string(kFirstMessage + n), messageCatalogue[n]});
    for (const TextPair& p : menuTitles) out.push_back({"menu bar", p});
    for (const MenuItem& m : menuItems) out.push_back({"menu " + std::to_string(int(m.command)), m.text});
    for (const WindowTexts& w : kWindowTexts)
        for (int k = 0; k < w.count; ++k) out.push_back({std::string(w.window) + " " + std::to_string(k), w.texts[k]});
    for (const CaptionTable* t : {&debuggerCaptions, &debuggerFieldLabels})
        for (int k = 0; k < t->count; ++k) out.push_back({"caption " + std::to_string(t->entries[k].id), t->entries[k].text});
    for (const TextPair& p : debuggerRunModes) out.push_back({"run mode", p});
    // Entries with a null pattern only end a filter list, so their names are left out.
    for (const FileKindInfo& kind : fileKinds)
        for (const FileFilter& f : kind.filters)
            if (f.pattern) out.push_back({std::string("file kind ") + kind.defaultExtension, f.name});
    // These texts belong to no table and are listed by hand. Another text of this kind is checked
    // only once its address is added here.
    const TextPair* loose[] = {&kScreenshotMaxText, &kScreenshotErrorTitle, &kScreenshotSavedTitle,
                               &kSnapshotMaxText,   &kSnapshotErrorTitle,   &kSnapshotSavedTitle,
                               &kSnapshotLoadedTitle, &kAllFiles,           &kTapePictureFailed,
                               &kKeyboardPictureFailed, &kClipboardFailed};
    for (const TextPair* p : loose) out.push_back({"text", *p});
    return out;
}

// A text shown the same in both languages is a name, a number or a word
// both share; any other is a text left untranslated.
TEST(Texts, FrenchTextsAreTranslatedAndAccented) {
    // Texts that may be equal in both languages. Each entry is compared whole, so "Pause" here
    // does not excuse a longer text that contains it.
    const std::set<std::string> shared = {
        "", "OK", "&OK", "Ram", "Rom", "Basic 1.0", "Basic 1.1", "korvex.rom", "Standard (16K)", "16K + 16K",
        "16K + 32K", "kHz", "<<", "<", ">", ">>", "|<", ">|", "100%", "200%", "300%", "400%", "Pause", "Cycles",
        "EF9345", "Index", "&Options", "KORVEX - Version %s", " KORVEX - Confirmation", "Confirmation",
    };
    // Capitals French writes with their accent, and mistakes seen before.
    const char* const misspelt[] = {"Ecri", "Etat", "Echap", "Emul", "A propos", "Equipe", "Etes",
                                    "presse-papier ", "double-clic ", "réinitit", " Files"};
    for (const auto& [where, pair] : EveryPair()) {
        std::string french = pair.french, english = pair.english;
        // Equal texts of up to four bytes pass without an entry in the shared list. "Index" has
        // five and therefore needs one.
        bool isRegisterName = french.size() <= 4 && french == english;  // PC, SP, A'F', R0...
        if (!isRegisterName) { EXPECT_TRUE(french != english || shared.count(french)) << where << ": " << french; }
        for (const char* bad : misspelt) EXPECT_EQ(french.find(bad), std::string::npos) << where << ": " << french;
        // The added quote marks the end of the text, so a singular "presse-papier" in last place
        // is found while "presse-papiers" is not.
        EXPECT_EQ((french + "\"").find("presse-papier\""), std::string::npos) << where << ": " << french;
        // French puts a space before a colon and a question mark and English does not, so such a
        // space shows French punctuation left in the English text.
        EXPECT_EQ(english.find(" :"), std::string::npos) << where << ": " << english;
        EXPECT_EQ(english.find(" ?"), std::string::npos) << where << ": " << english;
    }
}

TEST(HelpText, MenuSectionsNameEveryCommandOfTheirMenu) {
    // Indexed by the Language value and then by the menu number. The rows must follow the order of
    // the enum, French first, and the columns the order File, Options, Tools, Help.
    const char* sections[2][kMenuCount] = {{"Le menu Fichier", "Le menu Options", "Le menu Outils", "Le menu Aide"},
                                           {"File menu", "Options menu", "Tools menu", "Help menu"}};
    for (Language language : {kFrench, kEnglish}) {
        std::vector<std::string> lines = HelpLines(language);
        for (const MenuItem& e : menuItems) {
            // The item's text without its shortcut name.
            std::string name = TextIn(e.text, language);
            size_t dots = name.find("...");
            // Cuts after the three dots but keeps them, since the help has to name the command
            // with its dots, as in "Load .sd file...".
            if (dots != std::string::npos) name = name.substr(0, dots + 3);
            while (name.size() > 1 && name.find("  ") != std::string::npos) name = name.substr(0, name.find("  "));
            EXPECT_TRUE(HelpMentions(HelpSection(lines, sections[language][e.menu]), name))
                << sections[language][e.menu] << ": " << name;
        }
    }
}

// The About box's licence and the LICENSE file shipped with the program
// name the same licence and holder, in both languages.
TEST(Texts, LicenceTextAgreesWithTheLicenseFile) {
    // Reads from the source tree, whose path is set at build time. If the file can't be opened,
    // license stays empty and the first check below fails.
    std::ifstream in(std::string(KORVEX_SOURCE_DIR) + "/LICENSE");
    std::stringstream file;
    file << in.rdbuf();
    const std::string license = file.str();
    // rfind with position 0 can match only at the start, and the newline in the pattern makes the
    // first line exactly "MIT License".
    EXPECT_EQ(license.rfind("MIT License\n", 0), 0u);
    EXPECT_NE(license.find("Copyright (c) "), std::string::npos);
    EXPECT_NE(license.find(" the Korvex authors\n"), std::string::npos);
    EXPECT_NE(license.find("WITHOUT WARRANTY OF ANY KIND"), std::string::npos);

    const TextPair& text = aboutTexts[kAboutLicence];
    struct Case {
        const char* text;
        std::vector<const char*> words;
    };
    const Case cases[] = {
        {text.french, {"licence MIT", "copyright (c) les auteurs de Korvex", "LICENSE", "sans garantie"}},
        {text.english, {"MIT licence", "copyright (c) the Korvex authors", "LICENSE", "without warranty"}},
    };
    // strstr wants each phrase unbroken and in the same case, so a line break put inside "sans
    // garantie" would fail.
    for (const Case& c : cases)
        for (const char* w : c.words) EXPECT_NE(std::strstr(c.text, w), nullptr) << w << " in " << c.text;
}

}  // namespace
