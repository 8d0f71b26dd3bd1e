// EF9345 video processor: registers, internal memory, commands and rendering.
//
// The Z80 reaches the chip through two ports: the byte written to port 0x8F
// selects a direct register (only 0x20-0x2F reach the chip: bits 0-2 pick
// R0-R7, bit 3 is the execute bit), port 0xCF reads or writes it. Writing R0
// with the execute bit set runs the command in R0 at once; only the status
// busy bit reflects a duration.
//
// Status byte (what R0 reads as):
//   bit 7 busy (busyCycles > 0), bit 6 wrapped, bit 5 main pointer at X 39,
//   bit 4 auxiliary pointer at X 39, bit 2 row slot flag (0 during slot 25);
//   bits 3, 1, 0 always 0.
//
// Pointers: main = R6 (high) / R7 (low), auxiliary = R4 / R5. Low register
// bits 0-5 are X, bits 6-7 address bits 12 and 11; high register bits 0-4 are
// Y (values 0-7 fold onto rows 0 and 1), bit 5 address bit 13.
//
// Addresses past the 16 KB memory (a plane offset added to 0x3FFF, a display
// page origin beyond 0x3FFF) wrap to 14 bits: every access is at
// (address & 0x3FFF), so nothing outside `memory` is touched.
//
// Three display modes are drawn: 40 columns with three bytes per character,
// 40 columns with two bytes per character, 80 columns. Each row slot 0-24 of
// a picture puts out one character row and its border cells as cells of
// colour indexes, which a presenter (core/host/frame_buffer.h) owned by the
// front end turns into host pixels; slots 25-30 put out nothing. The chip's
// state holds no picture.
#pragma once

#include <cstdint>

#include "core/host/frame_buffer.h"

constexpr int kEf9345MemorySize = 16384;
constexpr int kEf9345AddressMask = 0x3FFF;
constexpr int kCharacterRomSize = 8192;
constexpr int kGlyphSetSize = 2048;
constexpr int kEf9345RegisterBytes = 13;  // R0-R7, TGS, MAT, PAT, DOR, ROR
constexpr int32_t kEf9345SlotBusyCycles = 416;

// The character generator, built from firmware/font/ by the build. Four sets
// of 128 glyphs; glyph row r (0-15, rows 0-9 shown) of code c is at
// (c >> 2) * 64 + r * 4 + (c & 3) within its set; bit 0 is the leftmost dot.
//   set 0 and set 1 (identical): text. 0x20-0x7E ASCII within dots 0-5;
//     0x01-0x04 arrows left, right, up, down; 0x05-0x08 a, e, o, u with
//     diaeresis; 0x09 degree; 0x0A section; 0x0B micro; 0x0C division;
//     0x0D plus-minus; 0x0E one quarter; 0x0F three quarters; 0x10 half-tone
//     block; 0x11 i circumflex, 0x12 e acute, 0x13 u grave, 0x14 i diaeresis,
//     0x15 c cedilla, 0x16 u circumflex, 0x17 a grave, 0x18 a circumflex,
//     0x19 e grave, 0x1A o circumflex, 0x1B e circumflex, 0x1C pound,
//     0x1D one half, 0x1E small square, 0x1F heart; 0x7F a solid block.
//   set 2: 2 x 3 mosaics. Bits 0-5 are the blocks left to right, top to
//     bottom (bit 0 top left, bit 5 bottom right); bit 6 clear: the blocks
//     touch, bit 6 set: separated blocks with a one-dot gap.
//   set 3: line drawing. 0x00-0x3F: bits 0-3 the arms from the cell centre
//     (up, right, down, left), bits 4-5 the style (0 thin, 1 thick, 2 double,
//     3 dotted). 0x40-0x4A: bottom bars 0-10 rows high; 0x50-0x58: left bars
//     0-8 dots wide; 0x60-0x63: shades of 1/4, 1/2, 3/4 and all dots;
//     0x64-0x67: half blocks top, bottom, left, right; the rest blank.
extern const uint8_t characterRom[kCharacterRomSize];

// Where RenderLine puts its dots out, and how the front end wants them: the
// front end's, never part of the chip's state.
struct Ef9345Output {
    // The presenter. Null for pictures nobody will see (warp, headless
    // runs): RenderLine keeps every other effect (busy time, slot flag, size
    // state, the two-byte row state) but puts out no dot.
    FrameBuffer* screen;
    // 40-column text cells white on black (the shell's F1).
    bool whiteText;
};

struct Ef9345State;
using Ef9345CellDrawer = void (*)(Ef9345State& e, const Ef9345Output& out, int column, int row);

struct Ef9345State {
    uint8_t memory[kEf9345MemorySize];
    // R0 last command; R1-R3 data; R4/R5 auxiliary pointer; R6/R7 main pointer.
    uint8_t reg[8];
    uint8_t tgs, mat, pat, dor, ror;
    uint8_t status;  // as computed by the last register read
    int32_t busyCycles;
    bool mainAtEnd;  // status bit 5
    bool auxAtEnd;   // status bit 4
    bool wrapped;    // status bit 6
    bool slotFlag;   // status bit 2

    // Display configuration, derived by Ef9345SelectMode.
    Ef9345CellDrawer cellDrawer;
    int dotWidth;  // frame-buffer pixels per dot: 3 (40 columns) or 2 (80)
    const uint8_t* setTable[16];
    int displayOrigin;  // 0x0000-0x7000; fetches wrap to 14 bits
    uint8_t marginCell[80];
    uint8_t accentedSets[4 * kGlyphSetSize];

    // Rendering state carried from cell to cell and row to row.
    int blinkPhase;  // 0 or 1; never reset
    int sizeState[40];
    int cellMask;
    int latchedBackground;
    bool serialConceal, serialInsert, serialUnderline;
};

// The chip's registers, status and row state in a machine state
// (core/files/state_io.h); its memory and its derived display
// configuration are not among them. A read refuses values out of range.
struct StateWriter;
struct StateReader;
void Ef9345StateFields(const Ef9345State& e, StateWriter& w);
void Ef9345StateFields(Ef9345State& e, StateReader& r);
// Its 16 KB memory, apart (the snapshot's fixed part holds it).
void Ef9345MemoryFields(const Ef9345State& e, StateWriter& w);
void Ef9345MemoryFields(Ef9345State& e, StateReader& r);

// Ports (called by PortOut / PortIn). address: the byte last written to 0x8F.
void Ef9345PortWrite(Ef9345State& e, uint8_t address, uint8_t value);
uint8_t Ef9345PortRead(Ef9345State& e, uint8_t address);
void Ef9345Reset(Ef9345State& e);

// Commands and addressing.
enum Ef9345Pointer { kMainPointer, kAuxPointer };
void ExecuteCommand(Ef9345State& e, uint8_t code);
int PointerAddress(Ef9345State& e, Ef9345Pointer pointer);  // 0x0000-0x3FFF
int RomAddress(Ef9345State& e);                           // 0x0000-0x1FFF
void IncrementX(Ef9345State& e, Ef9345Pointer pointer);
void IncrementY(Ef9345State& e);
void MoveBlock(Ef9345State& e, int planes, Ef9345Pointer source, Ef9345Pointer destination, bool stopAtEnd);

// Rendering.
void Ef9345SelectMode(Ef9345State& e);
void Ef9345BuildCharsets(Ef9345State& e);
void Ef9345ToggleBlink(Ef9345State& e);
void RenderLine(Ef9345State& e, const Ef9345Output& out, int slot);  // slot 0-30
// The whole picture as memory and registers show it now, put out to
// out.screen (not null) outside the row slots' beat: the chip's state (busy
// time, slot flag, the row state carried from cell to cell) is left as it
// was.
void Ef9345DrawPicture(Ef9345State& e, const Ef9345Output& out);
// Memory row (0-31) that screen row 0-24 shows: row 0 the service row (TGS
// bit 5), rows 1-24 from ROR's origin through the ring of rows 8-31.
int Ef9345MemoryRow(Ef9345State& e, int row);
int RowCellAddress(Ef9345State& e, int column, int row);
void UpdateSizeState(Ef9345State& e, int column, int type);
void EnlargeCell(uint8_t pixels[80], int mask);
// The cell drawers: out.screen is not null.
void DrawCell3Byte(Ef9345State& e, const Ef9345Output& out, int column, int row);
void DrawCell2Byte(Ef9345State& e, const Ef9345Output& out, int column, int row);
void DrawCell80Column(Ef9345State& e, const Ef9345Output& out, int column, int row);
// glyph: row 0 of the character's glyph (rows 4 bytes apart); the 40 bytes
// from it are read.
void PaintCell40(Ef9345State& e, FrameBuffer& f, const uint8_t* glyph, int address, int column, int row, int foreground,
                 int background, bool insert, bool flash, bool conceal, bool negative,
                 bool underline);
void PaintQuadrichrome(Ef9345State& e, FrameBuffer& f, uint8_t c, uint8_t b, uint8_t a, int column, int row);

// ---- Side-effect-free views for the debugger, snapshots and screen readers.
// Reading R0 through the port runs commands; these never do.

// Memory byte at address & 0x3FFF.
uint8_t Ef9345PeekMemory(Ef9345State& e, int address);
// Register byte by index: 0-7 R0-R7, 8 TGS, 9 MAT, 10 PAT, 11 DOR, 12 ROR
// (the order snapshots store); other indexes read 0.
uint8_t Ef9345PeekRegister(Ef9345State& e, int index);
// Sets a register byte by the same index without running anything (snapshot
// restore, debugger); call Ef9345SelectMode afterwards for indexes 8-12.
void Ef9345PokeRegister(Ef9345State& e, int index, uint8_t value);
// The status byte a read would return now; `status` is left alone.
uint8_t Ef9345PeekStatus(Ef9345State& e);

enum Ef9345Mode { kMode40ThreeByte, kMode40TwoByte, kMode80Column };
// The mode the drawer in force draws.
Ef9345Mode Ef9345ShownMode(Ef9345State& e);

// One character position as the display shows it.
struct Ef9345ShownCell {
    uint8_t code;     // 0-127 (the mosaic bit of an 80-column code is in `mosaic`)
    uint8_t set;      // setTable index 0-15; 80 columns: 0
    uint8_t foreground, background;  // colours 0-7 before flash, conceal and cursor
    bool mosaic;        // 80 columns: a 2 x 5 mosaic; three-byte: a quadrichrome cell
    bool delimiter;     // two-byte mode delimiter (drawn as a solid block)
    bool doubleWidth, doubleHeight;
    bool flash, conceal, negative, underline, insert;
};
// Screen row 0-24 (0 the service row). Fills `cells` with the characters
// stored for that row, left to right: 40 in the 40-column modes, 80 in the
// 80-column mode. Returns how many were filled, or 0 when PAT switches the
// row off (margin colour only). A double-width character is reported at its
// own column; the column it spills onto is reported as stored.
int Ef9345ShownRow(Ef9345State& e, int row, Ef9345ShownCell cells[80]);
