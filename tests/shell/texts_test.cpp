/*
 * Checks the catalogue of message texts, which is indexed by message number less kFirstMessage.
 * Each number tested is asserted to be in range before it is used as an index, and its two texts
 * must be present, non-empty and different. A lookup by number must give the same text as a lookup
 * through the pair, and a number outside the catalogue gives an empty string rather than a null
 * pointer.
 */
#include "core/shell/texts.h"

#include <gtest/gtest.h>

#include "core/machine/machine.h"

namespace {

TEST(Texts, EveryMessageTheCorePostsHasItsTexts) {
    for (int n : {kWarnTapeOpenError, kWarnEndOfTape, kWarnTapeWriteError, kWarnTapeWriteProtect, int(kMsgTapeEmpty)}) {
        SCOPED_TRACE(n);
        ASSERT_GE(n, kFirstMessage);
        ASSERT_LT(n, kFirstMessage + kMessageCount);
        const TextPair& p = messageCatalogue[n - kFirstMessage];
        ASSERT_NE(p.french, nullptr);
        ASSERT_NE(p.english, nullptr);
        EXPECT_NE(p.french[0], 0);
        EXPECT_NE(p.english[0], 0);
        EXPECT_STRNE(p.french, p.english);
    }
}

TEST(Texts, TextFollowsTheLanguageGiven) {
    const TextPair pair = messageCatalogue[kMsgTapeEnd - kFirstMessage];
    EXPECT_STREQ(TextIn(pair, kFrench), "Fin de cassette. Rembobinage nécessaire.");
    EXPECT_STREQ(TextIn(pair, kEnglish), "End of tape. Please rewind.");
    EXPECT_STREQ(MessageText(kMsgTapeEmpty, kEnglish), "Tape unit is empty");
    EXPECT_STREQ(MessageText(kMsgTapeEmpty, kFrench), messageCatalogue[kMsgTapeEmpty - kFirstMessage].french);
    const Language damaged = static_cast<Language>(7);  // a damaged value falls back to French
    EXPECT_STREQ(TextIn(pair, damaged), pair.french);
    EXPECT_STREQ(MessageText(kMsgTapeEnd, damaged), pair.french);
    // kFirstMessage + kMessageCount is the first number past the end, since the count is
    // exclusive.
    for (int outside : {-1, 0, kFirstMessage - 1, kFirstMessage + kMessageCount}) {
        EXPECT_STREQ(MessageText(outside, kFrench), "") << outside;
    }
}

}  // namespace

