#include "core/shell/texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

namespace {

TEST(Texts, CatalogueHasTextsExactlyForTheNumbersInUse) {
    const std::set<int> inUse = {0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 16, 20, 21, 22, 23, 24, 25};
    for (int n = 0; n < kMessageCount; ++n) {
        SCOPED_TRACE(n);
        const TextPair& p = messageCatalogue[n];
        ASSERT_NE(p.french, nullptr);
        ASSERT_NE(p.english, nullptr);
        EXPECT_EQ(inUse.count(n) == 1, p.french[0] != 0);
        EXPECT_EQ(inUse.count(n) == 1, p.english[0] != 0);
    }
}

TEST(Texts, TextFollowsTheLanguageGiven) {
    const TextPair pair = messageCatalogue[kMsgTapeEnd];
    EXPECT_STREQ(TextIn(pair, kFrench), "Fin de cassette. Rembobinage nécessaire.");
    EXPECT_STREQ(TextIn(pair, kEnglish), "End of tape. Please rewind.");
    EXPECT_STREQ(MessageText(kMsgTapeEmpty, kEnglish), "Tape unit is empty");
    EXPECT_STREQ(MessageText(kMsgTapeEmpty, kFrench), messageCatalogue[kMsgTapeEmpty].french);
    const Language damaged = static_cast<Language>(7);  // a damaged value falls back to French
    EXPECT_STREQ(TextIn(pair, damaged), pair.french);
    EXPECT_STREQ(MessageText(kMsgTapeEnd, damaged), pair.french);
    EXPECT_STREQ(MessageText(-1, kEnglish), "");
    EXPECT_STREQ(MessageText(kMessageCount, kFrench), "");
}

// The About box's licence and the LICENSE file shipped with the program
// name the same licence and holder, in both languages.
TEST(Texts, LicenceTextAgreesWithTheLicenseFile) {
    std::ifstream in(std::string(KORVEX_SOURCE_DIR) + "/LICENSE");
    std::stringstream file;
    file << in.rdbuf();
    const std::string license = file.str();
    EXPECT_EQ(license.rfind("MIT License\n", 0), 0u);
    EXPECT_NE(license.find("Copyright (c) "), std::string::npos);
    EXPECT_NE(license.find(" the Korvex authors\n"), std::string::npos);
    EXPECT_NE(license.find("WITHOUT WARRANTY OF ANY KIND"), std::string::npos);

    const TextPair& text = messageCatalogue[kMsgAboutLicence];
    struct Case {
        const char* text;
        std::vector<const char*> words;
    };
    const Case cases[] = {
        {text.french, {"licence MIT", "copyright (c) les auteurs de Korvex", "LICENSE", "sans garantie"}},
        {text.english, {"MIT licence", "copyright (c) the Korvex authors", "LICENSE", "without warranty"}},
    };
    for (const Case& c : cases)
        for (const char* w : c.words) EXPECT_NE(std::strstr(c.text, w), nullptr) << w << " in " << c.text;
}

}  // namespace

