#include "core/debugger/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debugger/listing.h"
#include "machine_fixture.h"

namespace {

class Clipboard : public DebuggerMachine {};

TEST_F(Clipboard, ThreeDumpLinesBecomeThreeTextLines) {
    Poke(0x4000, {'A', 0x09, 'B'});
    std::vector<std::string> lines = {DumpLine(m, 0x4000), DumpLine(m, 0x4010), DumpLine(m, 0x4020)};
    std::string text = ClipboardText(lines);
    EXPECT_EQ(text.find('\t'), std::string::npos);
    EXPECT_EQ(text.substr(0, 22), "4000 41 09 42 00 00 00");
    std::vector<std::string> split;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        split.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(split.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        std::string expected = lines[k];
        for (char& c : expected)
            if (c == '\t') c = ' ';
        EXPECT_EQ(split[k], expected);
    }
    // The tab byte among the memory bytes is shown as '.', not turned into a space.
    EXPECT_NE(split[0].find("  A.B"), std::string::npos);
}

TEST(ClipboardText, CutAtTheLastWholeLineThatFits) {
    struct Case {
        std::vector<size_t> lengths;
        size_t keptLines;
    };
    const Case cases[] = {
        {{}, 0},
        {{0, 0}, 2},                    // empty lines still give CR LF
        {std::vector<size_t>(70, 1000), 64},  // 64 lines make 64,128 bytes; one more would pass 64,996
        {{64996}, 1},                   // exactly at the limit
        {{64997}, 0},                   // one byte over
        {{64000, 997}, 1},              // 64,002 + 997 = 64,999: over
        {{64000, 994}, 2},              // 64,002 + 994 = 64,996: fits
        {{64000, 1000, 10}, 1},         // collection stops: the short line after is not taken
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        size_t expectedSize = 0;
        for (size_t k = 0; k < c.lengths.size(); ++k) {
            lines.push_back(std::string(c.lengths[k], static_cast<char>('a' + k % 26)));
            if (k < c.keptLines) expectedSize += c.lengths[k] + 2;
        }
        std::string text = ClipboardText(lines);
        EXPECT_EQ(text.size(), expectedSize) << "lines " << c.lengths.size();
        EXPECT_LT(text.size(), kClipboardBlockBytes);
    }
}

}  // namespace
