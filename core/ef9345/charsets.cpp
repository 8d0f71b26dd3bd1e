// Glyph sets derived from the character generator at reset.
//
// Four accented sets (setTable entries 4-7) are 16 blocks of 512 bytes, each
// a copy of the glyphs of codes 0x60-0x7F of the first text set with a mark
// ORed into rows 1-2 (above the letter) or 8-9 (below). Entry 4 + k covers
// blocks 4k to 4k + 3, so code c of entry 4 + k is the letter 0x60 + (c & 0x1F)
// with the mark of block 4k + (c >> 5):
//   entries 4, 5: none, a three-dot bar, acute, grave
//   entries 6, 7: none, one dot, two dots, cedilla
#include <cstring>

#include "core/ef9345/ef9345.h"

void Ef9345BuildCharsets(Ef9345State& e) {
    // Marks ORed into rows 1, 2, 8 and 9 of every glyph of a 512-byte block.
    static constexpr uint8_t kMarks[16][4] = {
        {0, 0, 0, 0},       {0x1C, 0, 0, 0},    {0x10, 0x08, 0, 0}, {0x04, 0x08, 0, 0},
        {0, 0, 0, 0},       {0x1C, 0, 0, 0},    {0x10, 0x08, 0, 0}, {0x04, 0x08, 0, 0},
        {0, 0, 0, 0},       {0x08, 0, 0, 0},    {0x14, 0, 0, 0},    {0, 0, 0x08, 0x04},
        {0, 0, 0, 0},       {0x08, 0, 0, 0},    {0x14, 0, 0, 0},    {0, 0, 0x08, 0x04},
    };
    static constexpr int kMarkRows[4] = {1, 2, 8, 9};
    for (int block = 0; block < 16; ++block) {
        uint8_t* out = e.accentedSets + block * 512;
        std::memcpy(out, characterRom + 0x600, 512);
        for (int glyph = 0; glyph < 32; ++glyph)
            for (int k = 0; k < 4; ++k)
                out[(glyph >> 2) * 64 + kMarkRows[k] * 4 + (glyph & 3)] |= kMarks[block][k];
    }
}

