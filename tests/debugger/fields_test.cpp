#include "core/debugger/fields.h"

#include <gtest/gtest.h>

namespace {

struct FieldCase {
    const char* text;
    uint16_t address;  // read as an address field (4 characters)
    uint8_t byte;      // read as a byte field (2 characters)
};

class FieldReading : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldReading, AddressAndByteFields) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(ReadAddressField(c.text), c.address) << "\"" << (c.text ? c.text : "(null)") << "\"";
    EXPECT_EQ(ReadByteField(c.text), c.byte) << "\"" << (c.text ? c.text : "(null)") << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldReading,
    testing::Values(
        // Stops at the first character that is not a digit.
        FieldCase{"12X4", 0x0012, 0x12}, FieldCase{"4g00", 0x0004, 0x04},
        // Nothing readable gives 0.
        FieldCase{"", 0, 0}, FieldCase{nullptr, 0, 0}, FieldCase{"zz", 0, 0}, FieldCase{"x12", 0, 0},
        FieldCase{"    ", 0, 0}, FieldCase{"-", 0, 0},
        // Only the first 4 (address) or 2 (byte) characters count.
        FieldCase{"1234", 0x1234, 0x12}, FieldCase{"12345", 0x1234, 0x12}, FieldCase{"ffff", 0xFFFF, 0xFF},
        FieldCase{"FfEe", 0xFFEE, 0xFF}, FieldCase{"7", 0x0007, 0x07}, FieldCase{"c9", 0x00C9, 0xC9},
        // Leading blanks are skipped but still take their place in the cut.
        FieldCase{" 123", 0x0123, 0x01}, FieldCase{"  12", 0x0012, 0}, FieldCase{"\t5", 0x0005, 0x05},
        // Sign: a minus wraps to the top of the range.
        FieldCase{"-1", 0xFFFF, 0xFF}, FieldCase{"+7f", 0x007F, 0x07}, FieldCase{"-10", 0xFFF0, 0xFF},
        FieldCase{"- 1", 0, 0},
        // 0x prefix, inside the character limit.
        FieldCase{"0x12", 0x0012, 0}, FieldCase{"0X1f", 0x001F, 0}, FieldCase{"0x1234", 0x0012, 0},
        FieldCase{"0x", 0, 0}, FieldCase{"0xg1", 0, 0}, FieldCase{"-0x1", 0xFFFF, 0}));

TEST(FieldReading, WiderReadsKeepAllDigitsUpToTheirLimit) {
    EXPECT_EQ(ReadHexField("12345678", 8), 0x12345678u);
    EXPECT_EQ(ReadHexField("12345678", 0), 0u);
    EXPECT_EQ(ReadHexField("abc", 3), 0xABCu);
}

}  // namespace
