// The debugger's text lines: code listing, memory dumps, port latches and the
// register fields. Everything here only reads (MemRead has no side effects);
// the window shows the strings as they come, converting the code lines to
// upper case as its lists do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Debugger;
struct SymbolTable;
struct Vg5000;

// One line of code listing.
struct CodeLine {
    // "4000  c30040   \tJP     \t4000h": the address, the instruction's bytes
    // in four two-character slots, a space and a tab, the mnemonic's first
    // word padded to 7 characters, a tab and its operands.
    std::string text;
    int length;               // bytes of the instruction, 1-4
    int target;               // address the operand designates (word or jump target), -1 if none
    std::string label;        // symbol whose value is this address, empty if none
    std::string targetLabel;  // symbol whose value is target, empty if none
};

// The line at address; its labels from symbols (left empty by the first form).
CodeLine DisassemblyLine(Vg5000& m, uint16_t address);
CodeLine DisassemblyLine(Vg5000& m, const SymbolTable& symbols, uint16_t address);

// Upper-case copy, as the code lists show their lines.
std::string UpperCase(std::string text);

// Bytes from 0x20 to 0x7F stand for themselves in the dumps, others are '.'.
inline char DumpCharacter(uint8_t value) { return value >= 0x20 && value <= 0x7F ? static_cast<char>(value) : '.'; }

// "%04x" address, then 16 times a tab and "%02x", then two spaces and the 16
// bytes as characters. Addresses wrap at 16 bits.
std::string DumpLine(Vg5000& m, uint16_t address);

// The same over the video processor's memory: offset into memory, wrapping
// inside its size (16 KB). An empty memory gives an empty line.
std::string VideoDumpLine(const uint8_t* memory, size_t size, uint32_t offset);

// The EF9345's 16 KB memory (read without side effects).
std::string VideoDumpLine(Vg5000& m, uint32_t offset);
std::vector<std::string> VideoDumpListing(Vg5000& m);

// The latches of ports firstPort .. firstPort + 15, laid out as a dump line.
std::string PortLatchLine(Vg5000& m, uint8_t firstPort);
// The three lines the debugger shows: ports 0x80, 0xA0 and 0xC0 onwards.
std::vector<std::string> PortLatchLines(Vg5000& m);

// Memory views from a start address: lines while the address is below
// start + 4096, but never beyond 0xFFFF (the byte at 0xFFFF itself is not
// listed). The code lines are in upper case.
std::vector<std::string> CodeListing(Vg5000& m, uint16_t start);
std::vector<std::string> DumpListing(Vg5000& m, uint16_t start);
// The whole video memory, 16 bytes a line.
std::vector<std::string> VideoDumpListing(const uint8_t* memory, size_t size);

// Twenty code lines from pc, each where the previous one ended (16-bit
// wrap), in upper case.
constexpr int kCodeLinesAtPc = 20;
std::vector<std::string> CodeLinesAtPc(Vg5000& m);

// The register fields and cycle texts of the debugger window.
struct RegisterTexts {
    std::string pc, sp, iy, ix;      // "%04x"
    std::string af, bc, de, hl;      // "%04x"
    std::string af2, bc2, de2, hl2;  // "%04x"
    std::string iff, i, r;           // "%02x", iff as stored
    std::string frameCounter, lineCounter, lineIndex;  // "%i"
};
RegisterTexts DebugRegisterTexts(Vg5000& m);

// The EF9345 fields: R0-R7, TGS, MAT, PAT, DOR, ROR and the status byte as
// last computed in "%02x", the main pointer's address in "%04x". Reading them
// runs no command.
struct Ef9345Texts {
    std::string reg[8];
    std::string tgs, mat, pat, dor, ror;
    std::string status;
    std::string index;
};
Ef9345Texts DebugEf9345Texts(Vg5000& m);

// The memory tool fields as the window shows them from debugger.
struct MemoryFieldTexts {
    std::string address;      // debugger.memoryAddress, "%04x"
    std::string value;        // MemRead of that address, "%02x"
    std::string loadAddress;  // debugger.loadAddress, "%04x"
    std::string fillByte;     // debugger.fillByte, "%02x"
};
MemoryFieldTexts DebugMemoryFieldTexts(Vg5000& m, const Debugger& debugger);

// debugger.breakpoint, "%04x".
std::string DebugBreakpointText(const Debugger& debugger);
