// Code listing, dumps, port latches and register texts.
#include "core/debugger/listing.h"

#include <cctype>
#include <cstdio>

#include "core/debugger/debugger.h"
#include "core/debugger/symbols.h"
#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"
#include "core/z80/disassembler.h"
#include "core/z80/z80.h"

// Turns the machine's memory, port latches and registers into the debugger's display strings. The
// dumps share DumpText for their layout, whatever the source of their bytes. Code lines come from
// DisassemblyLine, whose length tells CodeListing and CodeLinesAtPc where the next instruction
// starts; those two apply UpperCase, while DisassemblyLine leaves the disassembler's case. Both
// hex helpers mask their argument, so wider values print as their low 16 or 8 bits.
static std::string Hex4(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04x", v & 0xFFFF);
    return b;
}

static std::string Hex2(unsigned v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02x", v & 0xFF);
    return b;
}

CodeLine DisassemblyLine(Vg5000& m, uint16_t address) {
    uint8_t bytes[4];
    // Four bytes are fetched before the length is known; the cast wraps the reads, so a line at
    // FFFE takes its last two from 0000 and 0001.
    for (int k = 0; k < 4; ++k) bytes[k] = MemRead(m, static_cast<uint16_t>(address + k));
    char mnemonic[kZ80TextSize];
    Z80Operand operand;
    int length = Z80Disassemble(mnemonic, bytes, &operand);

    CodeLine line;
    line.length = length;
    line.text = Hex4(address) + "  ";
    for (int k = 0; k < 4; ++k) line.text += k < length ? Hex2(bytes[k]) : std::string("  ");
    line.text += " \t";
    std::string text = mnemonic;
    size_t space = text.find(' ');
    std::string word = text.substr(0, space);
    line.text += word;
    if (word.size() < 7) line.text.append(7 - word.size(), ' ');
    line.text += '\t';
    if (space != std::string::npos) line.text += text.substr(space + 1);

    line.target = -1;
    if (operand.kind == kZ80OperandWord) line.target = operand.value;
    // A relative operand counts from the end of the instruction: a 2-byte jump at 4000 with value
    // -2 gives 4000 + 2 - 2 = 4000. The mask keeps the result within 16 bits, so -1 stays free to
    // mean no target.
    if (operand.kind == kZ80OperandRelative) line.target = (address + length + operand.value) & 0xFFFF;
    return line;
}

CodeLine DisassemblyLine(Vg5000& m, const SymbolTable& symbols, uint16_t address) {
    CodeLine line = DisassemblyLine(m, address);
    if (const char* name = SymbolAt(symbols, address)) line.label = name;
    // Without this test a target of -1 would be cast to FFFF and pick up a symbol defined there.
    if (line.target >= 0)
        if (const char* name = SymbolAt(symbols, static_cast<uint16_t>(line.target))) line.targetLabel = name;
    return line;
}

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Address text, 16 tab-separated bytes, two spaces, 16 characters.
static std::string DumpText(unsigned address, const uint8_t bytes[16]) {
    std::string text = Hex4(address);
    for (int k = 0; k < 16; ++k) text += '\t' + Hex2(bytes[k]);
    text += "  ";
    for (int k = 0; k < 16; ++k) text += DumpCharacter(bytes[k]);
    return text;
}

std::string DumpLine(Vg5000& m, uint16_t address) {
    uint8_t bytes[16];
    for (int k = 0; k < 16; ++k) bytes[k] = MemRead(m, static_cast<uint16_t>(address + k));
    return DumpText(address, bytes);
}

std::string VideoDumpLine(const uint8_t* memory, size_t size, uint32_t offset) {
    if (!memory || size == 0) return std::string();
    uint8_t bytes[16];
    // The modulo wraps the bytes, but the address column keeps the offset as given: with 16384
    // bytes, offset 3FF8 shows bytes 3FF8-3FFF and then 0000-0007. It also needs the size test
    // above, since a zero size would divide by zero.
    for (int k = 0; k < 16; ++k) bytes[k] = memory[(offset + k) % size];
    return DumpText(offset, bytes);
}

std::string VideoDumpLine(Vg5000& m, uint32_t offset) { return VideoDumpLine(m.ef9345.memory, kEf9345MemorySize, offset); }

std::vector<std::string> VideoDumpListing(Vg5000& m) { return VideoDumpListing(m.ef9345.memory, kEf9345MemorySize); }

std::string PortLatchLine(Vg5000& m, uint8_t firstPort) {
    uint8_t bytes[16];
    for (int k = 0; k < 16; ++k) bytes[k] = m.portLatch[(firstPort + k) & 0xFF];
    return DumpText(firstPort, bytes);
}

std::vector<std::string> PortLatchLines(Vg5000& m) { return {PortLatchLine(m, 0x80), PortLatchLine(m, 0xA0), PortLatchLine(m, 0xC0)}; }

// Computed in int so that the sum cannot wrap: start 4000 ends at 5000, while F800 would reach
// 10800 and is cut to FFFF. A start of FFFF gives an empty listing.
static int ListingEnd(uint16_t start) { return start + 4096 < 0xFFFF ? start + 4096 : 0xFFFF; }

std::vector<std::string> CodeListing(Vg5000& m, uint16_t start) {
    std::vector<std::string> lines;
    // The address is an int because 16 bits could step from FFFE back to 0000 and miss the end.
    // The loop advances only if lengths are at least 1.
    for (int address = start, end = ListingEnd(start); address < end;) {
        CodeLine line = DisassemblyLine(m, static_cast<uint16_t>(address));
        lines.push_back(UpperCase(line.text));
        address += line.length;
    }
    return lines;
}

std::vector<std::string> DumpListing(Vg5000& m, uint16_t start) {
    std::vector<std::string> lines;
    // The limit applies to a line's first address; a line from FFF8 still shows 16 bytes, the last
    // eight from 0000 on.
    for (int address = start, end = ListingEnd(start); address < end; address += 16)
        lines.push_back(DumpLine(m, static_cast<uint16_t>(address)));
    return lines;
}

std::vector<std::string> VideoDumpListing(const uint8_t* memory, size_t size) {
    std::vector<std::string> lines;
    if (!memory) return lines;
    // A size that is no multiple of 16 makes the last line wrap: 20 bytes give a second line of
    // bytes 16-19 and then 0-11.
    for (size_t offset = 0; offset < size; offset += 16)
        lines.push_back(VideoDumpLine(memory, size, static_cast<uint32_t>(offset)));
    return lines;
}

std::vector<std::string> CodeLinesAtPc(Vg5000& m) {
    std::vector<std::string> lines;
    uint16_t address = m.cpu.pc;
    for (int k = 0; k < kCodeLinesAtPc; ++k) {
        CodeLine line = DisassemblyLine(m, address);
        lines.push_back(UpperCase(line.text));
        address = static_cast<uint16_t>(address + line.length);
    }
    return lines;
}

RegisterTexts DebugRegisterTexts(Vg5000& m) {
    RegisterTexts t;
    t.pc = Hex4(m.cpu.pc);
    t.sp = Hex4(m.cpu.sp);
    t.iy = Hex4(m.cpu.iy);
    t.ix = Hex4(m.cpu.ix);
    t.af = Hex4(m.cpu.af);
    t.bc = Hex4(m.cpu.bc);
    t.de = Hex4(m.cpu.de);
    t.hl = Hex4(m.cpu.hl);
    t.af2 = Hex4(m.cpu.af2);
    t.bc2 = Hex4(m.cpu.bc2);
    t.de2 = Hex4(m.cpu.de2);
    t.hl2 = Hex4(m.cpu.hl2);
    // The halted state is merged into the text only; m.cpu.iff is not changed.
    t.iff = Hex2(m.cpu.iff | (m.cpu.halted ? kIffHalted : 0));
    t.i = Hex2(m.cpu.i);
    t.r = Hex2(m.cpu.r);
    t.frameCounter = std::to_string(m.frameCounter);
    t.lineCounter = std::to_string(m.lineCounter);
    t.lineIndex = std::to_string(m.lineIndex);
    return t;
}

Ef9345Texts DebugEf9345Texts(Vg5000& m) {
    Ef9345Texts t;
    for (int k = 0; k < 8; ++k) t.reg[k] = Hex2(Ef9345PeekRegister(m.ef9345, k));
    t.tgs = Hex2(Ef9345PeekRegister(m.ef9345, 8));
    t.mat = Hex2(Ef9345PeekRegister(m.ef9345, 9));
    t.pat = Hex2(Ef9345PeekRegister(m.ef9345, 10));
    t.dor = Hex2(Ef9345PeekRegister(m.ef9345, 11));
    t.ror = Hex2(Ef9345PeekRegister(m.ef9345, 12));
    t.status = Hex2(m.ef9345.status);
    t.index = Hex4(static_cast<unsigned>(PointerAddress(m.ef9345, kMainPointer)));
    return t;
}

MemoryFieldTexts DebugMemoryFieldTexts(Vg5000& m, const Debugger& debugger) {
    MemoryFieldTexts t;
    t.address = Hex4(debugger.memoryAddress);
    t.value = Hex2(MemRead(m, debugger.memoryAddress));
    t.loadAddress = Hex4(debugger.loadAddress);
    t.fillByte = Hex2(debugger.fillByte);
    return t;
}

// Shows the breakpoint as entered rather than activeBreak, which a next-line run replaces with its
// own target.
std::string DebugBreakpointText(const Debugger& debugger) { return Hex4(debugger.breakpoint); }
