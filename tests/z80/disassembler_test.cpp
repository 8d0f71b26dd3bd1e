/*
 * Checks the Z80 disassembler from two sides: the text and length it gives for real bytes, and the
 * mnemonic templates those texts are filled in from. The first group goes through Disassemble,
 * with listed examples and then sweeps over whole opcode pages. The second group rebuilds
 * templates from the opcode's bit fields, or derives one page from another: the index page from
 * the base page, the indexed bit page from the CB page. A wrong base or CB entry can therefore
 * pass the derived comparison as long as its index twin is wrong in the same way. The last test
 * ties the index page to UsesHL.
 */
#include "core/z80/disassembler.h"
#include "core/z80/ops.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The text is a string of its own, so it outlives the local buffer that Disassemble fills.
struct Disassembled {
    std::string text;
    int length;
};

// Runs the disassembler on exactly four bytes, the longest length these tests accept. The vector
// is taken by value because it is resized here; callers keep theirs.
Disassembled Disassemble(std::vector<uint8_t> bytes) {
    // Pads short input with zeros, which count as operands or opcodes: a lone CB is read as CB 00
    // and lists as RLC B with length 2. Input longer than four bytes would be cut.
    bytes.resize(4, 0x00);
    char text[kZ80TextSize];
    int length = Z80Disassemble(text, bytes.data());
    return {text, length};
}

// One listed case. The length is that of the decoded instruction, not of the bytes given: FD FD 21
// has three bytes and expects 1.
struct Example {
    std::vector<uint8_t> bytes;
    const char* text;
    int length;
};

class DisassemblerExamples : public testing::TestWithParam<Example> {};

TEST_P(DisassemblerExamples, TextAndLength) {
    const Example& e = GetParam();
    Disassembled d = Disassemble(e.bytes);
    EXPECT_EQ(d.text, e.text);
    EXPECT_EQ(d.length, e.length);
}

// The same displacement byte is spelled in two ways, and both are fixed here: FB after DD 34 is
// the raw byte, (IX+FBh), while after DD CB it is signed, (IX-05h). The length still counts the
// displacement when the text leaves it out, as in DD CB 05 00, which lists as RLC B with length 4.
INSTANTIATE_TEST_SUITE_P(
    Listed, DisassemblerExamples,
    testing::Values(
        // Plain operands.
        Example{{0x00}, "NOP", 1}, Example{{0x01, 0x34, 0x12}, "LD BC,1234h", 3},
        Example{{0x3E, 0x05}, "LD A,05h", 2}, Example{{0xC3, 0x00, 0x40}, "JP 4000h", 3},
        // Relative jumps show the signed displacement.
        Example{{0x18, 0x05}, "JR +05h", 2}, Example{{0x18, 0xFB}, "JR -05h", 2},
        Example{{0x18, 0x80}, "JR -80h", 2}, Example{{0x18, 0x7F}, "JR +7Fh", 2},
        Example{{0x10, 0x00}, "DJNZ +00h", 2}, Example{{0x38, 0xFF}, "JR C,-01h", 2},
        // The debugger's own spellings.
        Example{{0xDB, 0x8F}, "INA (8Fh)", 2}, Example{{0xD3, 0xCF}, "OUTA (CFh)", 2},
        Example{{0xE3}, "EX HL,(SP)", 1}, Example{{0xE9}, "LD PC,HL", 1},
        Example{{0x08}, "EX AF,AF'", 1}, Example{{0x76}, "HALT", 1},
        Example{{0xCB}, "RLC B", 2}, Example{{0xCB, 0x36}, "SLL (HL)", 2},
        Example{{0xCB, 0x7E}, "BIT 7,(HL)", 2}, Example{{0xCB, 0xC7}, "SET 0,A", 2},
        Example{{0x86}, "ADD (HL)", 1}, Example{{0x8E}, "ADC (HL)", 1}, Example{{0xBF}, "CP A", 1},
        // Index registers.
        Example{{0xDD, 0x21, 0x34, 0x12}, "LD IX,1234h", 4},
        Example{{0xDD, 0x36, 0x05, 0x99}, "LD (IX+05h),99h", 4},
        Example{{0xFD, 0x26, 0x12}, "LD IYh,12h", 3}, Example{{0xDD, 0x66, 0x05}, "LD H,(IX+05h)", 3},
        Example{{0xDD, 0x75, 0x80}, "LD (IX+80h),L", 3}, Example{{0xDD, 0x34, 0xFB}, "INC (IX+FBh)", 3},
        Example{{0xDD, 0x29}, "ADD IX,IX", 2}, Example{{0xFD, 0x64}, "LD IYh,IYh", 2},
        Example{{0xDD, 0x65}, "LD IXh,IXl", 2}, Example{{0xDD, 0x8F}, "ADC A", 2},
        Example{{0xDD, 0xEB}, "EX DE,HL", 2}, Example{{0xFD, 0xE9}, "LD PC,IY", 2},
        Example{{0xFD, 0xE3}, "EX IY,(SP)", 2}, Example{{0xDD, 0xE1}, "POP IX", 2},
        Example{{0xDD, 0x01, 0x34, 0x12}, "LD BC,1234h", 4}, Example{{0xFD, 0x18, 0xFE}, "JR -02h", 3},
        // Indexed bit page: always 4 bytes, signed displacement.
        Example{{0xDD, 0xCB, 0x05, 0x06}, "RLC (IX+05h)", 4},
        Example{{0xFD, 0xCB, 0x80, 0xFE}, "SET 7,(IY-80h)", 4},
        Example{{0xDD, 0xCB, 0x05, 0x00}, "RLC B", 4},
        Example{{0xDD, 0xCB, 0xFB, 0x46}, "BIT 0,(IX-05h)", 4},
        Example{{0xFD, 0xCB, 0x10, 0x5E}, "BIT 3,(IY+10h)", 4},
        // ED page, defined and undefined.
        Example{{0xED, 0xB0}, "LDIR", 2}, Example{{0xED, 0x43, 0x34, 0x12}, "LD (1234h),BC", 4},
        Example{{0xED, 0x7B, 0xFE, 0xFF}, "LD SP,(FFFEh)", 4}, Example{{0xED, 0x70}, "IN F,(C)", 2},
        Example{{0xED, 0xFE}, "DB EDh,FEh", 2}, Example{{0xED, 0x4C}, "NEG", 2},
        Example{{0xED, 0x00}, "DB EDh,00h", 2}, Example{{0xED, 0x71}, "OUT (C),0", 2}, Example{{0xED, 0x7D}, "RETN", 2},
        Example{{0xED, 0x6E}, "IM 0", 2}, Example{{0xED, 0x77}, "DB EDh,77h", 2},
        // Prefix followed by a prefix: a one-byte no-op of its own.
        Example{{0xDD, 0xDD}, "PFX_DD", 1}, Example{{0xDD, 0xED}, "PFX_DD", 1},
        Example{{0xFD, 0xFD, 0x21}, "PFX_FD", 1}, Example{{0xFD, 0xDD, 0x21}, "PFX_FD", 1}));

// The operand kinds reported alongside the text.
TEST(Disassembler, ReportsTheOperand) {
    struct Case {
        std::vector<uint8_t> bytes;
        Z80OperandKind kind;
        int value;
    };
    // Relative values are sign-extended: FB is 251 - 256 = -5 and 80 is -128. Index displacements
    // are not reported: DD 36 05 99 gives the immediate 99, and DD CB FB 46 gives no operand at
    // all.
    const Case cases[] = {
        {{0x00}, kZ80OperandNone, 0},
        {{0x3E, 0xA5}, kZ80OperandByte, 0xA5},
        {{0xCD, 0x34, 0x12}, kZ80OperandWord, 0x1234},
        {{0x18, 0xFB}, kZ80OperandRelative, -5},
        {{0x10, 0x80}, kZ80OperandRelative, -128},
        {{0xDD, 0x36, 0x05, 0x99}, kZ80OperandByte, 0x99},
        {{0xDD, 0xCB, 0xFB, 0x46}, kZ80OperandNone, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = c.bytes;
        b.resize(4, 0);
        char text[kZ80TextSize];
        // Starts with a kind and value that the no-operand cases do not expect, so those cases
        // pass only if the call writes both fields itself.
        Z80Operand operand = {kZ80OperandByte, 12345};
        Z80Disassemble(text, b.data(), &operand);
        EXPECT_EQ(operand.kind, c.kind) << text;
        EXPECT_EQ(operand.value, c.value) << text;
    }
}

// Every opcode of every page, with operand bytes that show up if misplaced.
TEST(Disassembler, EveryOpcodeOfEveryPage) {
    struct Page {
        std::vector<uint8_t> prefix;  // the opcode goes after it (fourth for DD CB / FD CB)
        bool opcodeLast;
    };
    const Page pages[] = {{{}, false},           {{0xCB}, false},      {{0xED}, false},
                          {{0xDD}, false},       {{0xFD}, false},      {{0xDD, 0xCB, 0x9C}, false},
                          {{0xFD, 0xCB, 0x9C}, false}};
    for (const Page& page : pages) {
        for (int op = 0; op < 256; ++op) {
            // The filler after the opcode is A0 plus its own index, so a plain opcode is followed
            // by A1 A2 A3 and an ED opcode by A2 A3. The DD CB and FD CB pages need none: prefix,
            // displacement 9C and opcode already make four bytes.
            std::vector<uint8_t> bytes = page.prefix;
            bytes.push_back(static_cast<uint8_t>(op));
            while (bytes.size() < 4) bytes.push_back(static_cast<uint8_t>(0xA0 + bytes.size()));
            Disassembled d = Disassemble(bytes);
            SCOPED_TRACE(testing::Message() << "prefix size " << page.prefix.size() << " op " << op);
            EXPECT_FALSE(d.text.empty());
            // Strictly less, because the terminating zero needs a place in the buffer too.
            EXPECT_LT(d.text.size(), static_cast<size_t>(kZ80TextSize));
            EXPECT_GE(d.length, 1);
            EXPECT_LE(d.length, 4);
            // DD or FD before DD, FD or ED: the first prefix alone.
            bool chained = page.prefix.size() == 1 && page.prefix[0] != 0xCB && page.prefix[0] != 0xED &&
                           (op == 0xDD || op == 0xFD || op == 0xED);
            // At least the prefix bytes and the opcode must be counted. For DD CB 9C that is 3 + 1
            // = 4, which with the upper bound above makes the length exactly 4.
            EXPECT_GE(d.length, chained ? 1 : static_cast<int>(page.prefix.size()) + 1);
            if (chained) { EXPECT_EQ(d.length, 1); }
            // These characters are the templates' placeholders. One left in the text means that a
            // field was not filled in.
            EXPECT_EQ(d.text.find_first_of("^%*@#"), std::string::npos) << d.text;
        }
    }
}

// DD and FD differ only in the index letter.
TEST(Disassembler, FdIsDdWithY) {
    // Page 0 puts the opcode right after the prefix, page 1 puts it fourth, behind DD CB and the
    // displacement 85. That displacement has its top bit set, so signed and unsigned spellings are
    // both exercised with a negative value.
    for (int page = 0; page < 2; ++page) {
        for (int op = 0; op < 256; ++op) {
            // DD DD, DD FD, DD ED list the first prefix alone.
            if (page == 0 && (op == 0xDD || op == 0xFD || op == 0xED)) continue;
            std::vector<uint8_t> dd = page == 0 ? std::vector<uint8_t>{0xDD, static_cast<uint8_t>(op), 0x85, 0x42}
                                                : std::vector<uint8_t>{0xDD, 0xCB, 0x85, static_cast<uint8_t>(op)};
            std::vector<uint8_t> fd = dd;
            fd[0] = 0xFD;
            Disassembled x = Disassemble(dd);
            Disassembled y = Disassemble(fd);
            std::string swapped = x.text;
            // Written as i + 1 < size so that an empty text ends the loop at once; size() - 1
            // would wrap round to a huge value.
            for (size_t i = 0; i + 1 < swapped.size(); ++i)
                if (swapped[i] == 'I' && swapped[i + 1] == 'X') swapped[i + 1] = 'Y';
            EXPECT_EQ(y.text, swapped) << "page " << page << " op " << op;
            EXPECT_EQ(y.length, x.length);
        }
    }
}

// An index prefix before an instruction that does not use HL keeps its text
// and adds one byte.
TEST(Disassembler, IndexPrefixOnPlainInstructionCountsTheByte) {
    int plain = 0;
    for (int op = 0; op < 256; ++op) {
        if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) continue;
        // The tables themselves choose the opcodes: equal templates mean that the prefix changes
        // nothing. If the tables wrongly differed, the opcode would be skipped here, and the count
        // below only notices when many are lost.
        if (std::strcmp(indexMnemonics[op], baseMnemonics[op]) != 0) continue;
        ++plain;
        Disassembled base = Disassemble({static_cast<uint8_t>(op), 0x34, 0x12});
        Disassembled prefixed = Disassemble({0xDD, static_cast<uint8_t>(op), 0x34, 0x12});
        EXPECT_EQ(prefixed.text, base.text) << op;
        EXPECT_EQ(prefixed.length, base.length + 1) << op;
    }
    // Everything but the HL forms: a sanity bound that the comparison ran.
    EXPECT_GT(plain, 150);
}

// ---- The tables against the rules that define them. ----

const char* const kOperand[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};

// Bits 3-5 and 0-2 are both indexes here. 46 gives 0 and 6, LD B,(HL); 8E gives 1 and 6, ADC (HL).
TEST(MnemonicTables, BaseLoadsAndArithmeticFollowTheOperandCodes) {
    const char* const alu[8] = {"ADD", "ADC", "SUB", "SBC", "AND", "XOR", "OR", "CP"};
    for (int op = 0x40; op < 0xC0; ++op) {
        std::string expected;
        // By the rule 76 would be LD (HL),(HL), but the Z80 uses that code for HALT.
        if (op == 0x76)
            expected = "HALT";
        else if (op < 0x80)
            expected = std::string("LD ") + kOperand[(op >> 3) & 7] + "," + kOperand[op & 7];
        else
            expected = std::string(alu[(op >> 3) & 7]) + " " + kOperand[op & 7];
        EXPECT_EQ(baseMnemonics[op], expected) << op;
    }
}

// The top two bits choose the group, and 00 is the shifts, hence the - 1 for the other three. 7E
// has top bits 01, bit number 7 and operand 6: BIT 7,(HL). 36 is below 40 and 36 >> 3 is 6: SLL
// (HL).
TEST(MnemonicTables, CbPageFollowsTheOperationAndOperandCodes) {
    const char* const shifts[8] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SLL", "SRL"};
    const char* const bits[3] = {"BIT", "RES", "SET"};
    for (int op = 0; op < 256; ++op) {
        std::string expected = op < 0x40 ? std::string(shifts[op >> 3]) + " " + kOperand[op & 7]
                                         : std::string(bits[(op >> 6) - 1]) + " " +
                                               std::to_string((op >> 3) & 7) + "," + kOperand[op & 7];
        EXPECT_EQ(cbMnemonics[op], expected) << op;
    }
}

// The substitution that turns a base template into its index form.
std::string IndexForm(const std::string& base) {
    if (base == "EX DE,HL") return base;  // DD EB exchanges DE and HL
    size_t space = base.find(' ');
    // No space means no operands, as in HALT, so there is nothing to replace.
    if (space == std::string::npos) return base;
    std::vector<std::string> operands;
    std::string rest = base.substr(space + 1);
    for (size_t start = 0;;) {
        size_t comma = rest.find(',', start);
        // For the last operand comma is npos, and npos - start is still at least the length left,
        // so substr takes everything to the end.
        operands.push_back(rest.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Must be known before any operand is replaced, as it decides what happens to the others. With
    // (HL) present only the memory operand changes and H and L stay real registers: LD H,(HL)
    // becomes LD H,(I%+^h). Without it H becomes I%h, as in LD I%h,*h.
    bool memory = false;
    for (const std::string& o : operands) memory = memory || o == "(HL)";
    std::string out = base.substr(0, space + 1);
    for (size_t k = 0; k < operands.size(); ++k) {
        std::string o = operands[k];
        if (memory) {
            if (o == "(HL)") o = "(I%+^h)";
        } else if (o == "HL") {
            o = "I%";
        } else if (o == "H") {
            o = "I%h";
        } else if (o == "L") {
            o = "I%l";
        }
        out += (k ? "," : "") + o;
    }
    return out;
}

TEST(MnemonicTables, IndexPageIsTheBasePageWithIndexRegisters) {
    for (int op = 0; op < 256; ++op) EXPECT_EQ(indexMnemonics[op], IndexForm(baseMnemonics[op])) << op;
    // Spot checks of the substitution itself.
    EXPECT_STREQ(indexMnemonics[0x66], "LD H,(I%+^h)");
    EXPECT_STREQ(indexMnemonics[0x36], "LD (I%+^h),*h");
    EXPECT_STREQ(indexMnemonics[0x26], "LD I%h,*h");
    EXPECT_STREQ(indexMnemonics[0x76], "HALT");
    EXPECT_STREQ(indexMnemonics[0xCD], "CALL #h");
}

// Only entries with (HL) change: BIT 7,(HL) becomes BIT 7,(I%@h), while RLC B stays as it is. The
// @ stands for the displacement with its sign, where the index page has +^ for the raw byte.
TEST(MnemonicTables, IndexedBitPageIsTheCbPageWithIndexedMemory) {
    for (int op = 0; op < 256; ++op) {
        std::string expected = cbMnemonics[op];
        size_t at = expected.find("(HL)");
        if (at != std::string::npos) expected.replace(at, 4, "(I%@h)");
        EXPECT_EQ(indexCbMnemonics[op], expected) << op;
    }
}

// Sorts the ED page into undefined entries, whose template is their own bytes as data, and defined
// ones, which must lie in 40-7F or in the block rows and match the text built for their row.
TEST(MnemonicTables, EdPageRowsAndDataBytes) {
    const char* const pairs[4] = {"BC", "DE", "HL", "SP"};
    const char* const blocks[4][4] = {{"LDI", "CPI", "INI", "OUTI"},
                                      {"LDD", "CPD", "IND", "OUTD"},
                                      {"LDIR", "CPIR", "INIR", "OTIR"},
                                      {"LDDR", "CPDR", "INDR", "OTDR"}};
    int defined = 0;
    for (int op = 0; op < 256; ++op) {
        char data[16];
        std::snprintf(data, sizeof data, "DB EDh,%02Xh", op);
        std::string t = edMnemonics[op];
        // A defined opcode wrongly listed as data also leaves here without a failure; the total
        // after the loop is what catches it.
        if (t == data) continue;
        ++defined;
        std::string r = kOperand[(op >> 3) & 7];
        std::string rp = pairs[(op >> 4) & 3];
        if (op >= 0x40 && op < 0x80) {
            switch (op & 0x0F) {
                // Operand code 6 would put (HL) here, but 70 only sets flags, so it is spelled
                // with F. 71 is the matching exception for OUT and is spelled with 0.
                case 0x0: case 0x8: EXPECT_EQ(t, op == 0x70 ? "IN F,(C)" : "IN " + r + ",(C)"); break;
                case 0x1: case 0x9: EXPECT_EQ(t, op == 0x71 ? "OUT (C),0" : "OUT (C)," + r); break;
                case 0x2: EXPECT_EQ(t, "SBC HL," + rp); break;
                case 0xA: EXPECT_EQ(t, "ADC HL," + rp); break;
                case 0x3: EXPECT_EQ(t, "LD (#h)," + rp); break;
                case 0xB: EXPECT_EQ(t, "LD " + rp + ",(#h)"); break;
                case 0x4: case 0xC: EXPECT_EQ(t, "NEG"); break;  // and its mirrors
                case 0x5: case 0xD: EXPECT_EQ(t, op == 0x4D ? "RETI" : "RETN"); break;
                default: break;  // IM, LD I/R, RRD, RLD: examples above
            }
        } else if (op >= 0xA0 && op < 0xC0 && (op & 7) < 4) {
            // Bits 3-4 choose the row and bits 0-1 the column: B0 gives row 2, column 0, LDIR.
            // Columns 4 to 7 of these rows must be data, so a defined entry there falls through to
            // the failure below.
            EXPECT_EQ(t, blocks[(op >> 3) & 3][op & 3]) << op;
        } else {
            ADD_FAILURE() << "defined ED entry outside the ED rows: " << op << " " << t;
        }
    }
    // 40-7F has 64 codes less the two data entries 77 and 7F, which makes 62, and the block
    // instructions add 4 x 4 = 16.
    EXPECT_EQ(defined, 78);
    EXPECT_STREQ(edMnemonics[0x44], "NEG");
    EXPECT_STREQ(edMnemonics[0x4D], "RETI");
    EXPECT_STREQ(edMnemonics[0x5E], "IM 2");
    EXPECT_STREQ(edMnemonics[0x5F], "LD A,R");
    EXPECT_STREQ(edMnemonics[0x6F], "RLD");
    EXPECT_STREQ(edMnemonics[0x71], "OUT (C),0");
    EXPECT_STREQ(edMnemonics[0x76], "IM 1");
    EXPECT_STREQ(edMnemonics[0x7F], "DB EDh,7Fh");
}

}  // namespace

// What the listing shows after DD is what the CPU runs: a byte that does not
// involve HL, H or L is the unprefixed instruction (DD EB is EX DE,HL),
// every other one names the index register.
TEST(Disassembler, IndexPageListsWhatTheCpuRuns) {
    for (int op = 0; op < 256; ++op) {
        // These four bytes select another page or start a new prefix, so they have no index form
        // to compare.
        if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) continue;
        std::string listed = indexMnemonics[op];
        // The raw template is searched, not the finished text, so % marks an index register
        // whichever prefix is used. A change to UsesHL or to the index table has to be made in
        // both.
        if (UsesHL(op)) EXPECT_NE(listed.find('%'), std::string::npos) << "DD " << op << ": " << listed;
        else EXPECT_EQ(listed, baseMnemonics[op]) << "DD " << op;
    }
}
