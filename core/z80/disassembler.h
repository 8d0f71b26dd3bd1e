// Z80 disassembler: the bytes of one instruction to its mnemonic and length.
//
// The mnemonics are the debugger's own ("INA (8Fh)", "EX HL,(SP)", "LD PC,HL").
// Relative jumps show their displacement, not the target ("JR -05h"); the
// DD/FD memory operands show the displacement as an unsigned byte after a
// plus sign ("INC (IX+FBh)") while the indexed bit page shows it signed
// ("BIT 0,(IX-05h)").
#pragma once

#include <cstdint>

// Room for the longest mnemonic with its terminator.
constexpr int kZ80TextSize = 24;

// The five template tables, indexed by an opcode byte. In a template:
//   ^  index displacement, two hex digits, unsigned (1 byte)
//   %  index letter, X after DD, Y after FD
//   *  8-bit operand, two hex digits (1 byte)
//   @  signed displacement: sign then two hex digits (1 byte for a relative
//      jump; 0 in the indexed bit page, whose displacement came before)
//   #  16-bit operand, low byte first, four hex digits (2 bytes)
extern const char* const baseMnemonics[256];
extern const char* const cbMnemonics[256];
extern const char* const indexMnemonics[256];    // after DD or FD
extern const char* const indexCbMnemonics[256];  // fourth byte of DD CB d op / FD CB d op
extern const char* const edMnemonics[256];

// What the numeric operand of an instruction was, for callers that want to
// annotate it (labels of jump targets, for example).
enum Z80OperandKind : int {
    kZ80OperandNone = 0,
    kZ80OperandByte,      // *: value 0-255
    kZ80OperandWord,      // #: value 0-65535
    kZ80OperandRelative,  // @ of a relative jump: value -128..127
};

struct Z80Operand {
    Z80OperandKind kind;
    int value;
};

// bytes: four bytes from the instruction's first one (always four, whether
// or not the instruction needs them). Writes the mnemonic into text and
// returns the length, 1 to 4. operand may be null.
int Z80Disassemble(char text[kZ80TextSize], const uint8_t bytes[4], Z80Operand* operand = nullptr);
