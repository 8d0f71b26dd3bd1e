// The readers and the comparison the window test relies on: a reader that
// misplaces pixels or a comparison that forgives a shifted picture would
// let a broken window pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pictures.h"

namespace {
void Put32(std::string& b, uint32_t v, bool big) {
    // The cast keeps the low 8 bits of the shifted value: 100 is written as 0 0 0 100 when big, as
    // 100 0 0 0 otherwise.
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<char>(big ? v >> (24 - 8 * k) : v >> (8 * k)));
}

// A picture with a different colour in most pixels.
Picture Pattern(int width, int height) {
    // In a 24 x 20 picture the largest value is 23 * 7919 + 19 * 104729 = 2171988, which the mask
    // leaves whole, and no two pixels are equal. A misplaced pixel therefore shows up as a wrong
    // colour.
    Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.pixels.push_back(static_cast<uint32_t>((x * 7919 + y * 104729) & 0xFFFFFF));
    return p;
}

// A dump as xwd writes it: 32-bit pixels (or 24 packed), a name, colours.
std::string Xwd(const Picture& p, uint32_t byteOrder, uint32_t bitsPerPixel, uint32_t padding) {
    const std::string name = "win";
    uint32_t bytesPerLine = static_cast<uint32_t>(p.width) * bitsPerPixel / 8 + padding;
    // The fields must agree with what is appended below: the header size is 100 + 3 + 1 = 104 with
    // the name and its 0, and field 19 announces the 2 colour entries. Fields 14 to 16 are the
    // red, green and blue masks.
    uint32_t fields[25] = {100 + static_cast<uint32_t>(name.size()) + 1, 7, 2, 24,
                           static_cast<uint32_t>(p.width), static_cast<uint32_t>(p.height), 0, byteOrder, 32, 0,
                           32, bitsPerPixel, bytesPerLine, 4, 0xFF0000, 0xFF00, 0xFF, 8, 256, 2,
                           static_cast<uint32_t>(p.width), static_cast<uint32_t>(p.height), 0, 0, 0};
    std::string b;
    for (uint32_t f : fields) Put32(b, f, true);
    b += name;
    b.push_back(0);
    b.append(2 * 12, '\x55');  // colour entries, unused for TrueColor
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // At 24 bits per pixel the loop writes three bytes only, so this marker byte reaches
            // the dump just in the 32-bit cases.
            uint32_t v = p.at(x, y) | 0xAB000000u;  // the unused byte must not leak into the colour
            for (uint32_t k = 0; k < bitsPerPixel / 8; ++k) {
                // For the high byte first at 24 bits the shifts are 16, 8 and 0.
                int shift = byteOrder == 0 ? static_cast<int>(8 * k) : static_cast<int>(bitsPerPixel - 8 - 8 * k);
                b.push_back(static_cast<char>(v >> shift));
            }
        }
        // Already counted in bytesPerLine, so a reader that steps by the width alone goes wrong
        // from the second row on.
        b.append(padding, '\0');
    }
    return b;
}

std::string Bmp(const Picture& p, bool bottomUp) {
    std::string b = "BM";
    Put32(b, 54 + static_cast<uint32_t>(p.width * p.height * 4), false);
    Put32(b, 0, false);
    Put32(b, 54, false);
    Put32(b, 40, false);
    Put32(b, static_cast<uint32_t>(p.width), false);
    // The negative height of a top-down file is stored as its two's complement.
    Put32(b, static_cast<uint32_t>(bottomUp ? p.height : -p.height), false);
    // The length is given because the literal holds zero bytes, at the first of which it would
    // otherwise end. It stands for 1 plane and 32 bits, each in 16 bits.
    b += std::string("\x01\x00\x20\x00", 4);
    // Brings the 30 bytes so far up to the 54 announced as the pixel offset; the first four are
    // the compression field, 0 for none.
    b.append(24, '\0');
    for (int row = 0; row < p.height; ++row)
        for (int x = 0; x < p.width; ++x) Put32(b, p.at(x, bottomUp ? p.height - 1 - row : row), false);
    return b;
}

// dots shown at scale in a window, with the area at (left, top).
Picture Window(const Picture& dots, int scale, int width, int height, int left, int top) {
    // No bounds are checked: the scaled area must fit at (left, top), as 48 x 40 pixels at (3, 17)
    // do in a window of 60 x 70.
    Picture w;
    w.width = width;
    w.height = height;
    w.pixels.assign(static_cast<size_t>(width) * height, 0xC0C0C0);
    for (int y = 0; y < dots.height * scale; ++y)
        for (int x = 0; x < dots.width * scale; ++x)
            w.pixels[static_cast<size_t>(top + y) * width + left + x] = dots.at(x / scale, y / scale);
    return w;
}
}  // namespace

TEST(Pictures, XwdDumpsOfEitherByteOrderAndDepthRead) {
    Picture p = Pattern(5, 3);
    // The 24-bit rows are 15 bytes and take 1 of padding to reach 16. The last case pads 32-bit
    // rows by 8 bytes.
    struct Case {
        uint32_t byteOrder, bits, padding;
    } cases[] = {{0, 32, 0}, {1, 32, 0}, {0, 24, 1}, {1, 24, 1}, {0, 32, 8}};
    for (const Case& c : cases) {
        // A new picture for each case, so pixels of an earlier read cannot make a later one pass.
        Picture got;
        std::string error;
        ASSERT_TRUE(ReadXwd(Xwd(p, c.byteOrder, c.bits, c.padding), got, error)) << error;
        EXPECT_EQ(got.width, 5);
        EXPECT_EQ(got.height, 3);
        EXPECT_EQ(got.pixels, p.pixels) << "order " << c.byteOrder << " bits " << c.bits;
    }
}

TEST(Pictures, BadOrShortFilesAreRefused) {
    Picture p = Pattern(4, 4);
    // Both files are valid as built, so each case below is refused for the one thing it damages.
    std::string xwd = Xwd(p, 0, 32, 0), bmp = Bmp(p, true);
    // Takes the dump by value and changes the copy, which leaves the original whole for the other
    // cases. The value is written big-endian, as the header is read.
    auto field = [](std::string b, int index, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[static_cast<size_t>(index * 4 + k)] = static_cast<char>(v >> (24 - 8 * k));
        return b;
    };
    auto byte = [](std::string b, size_t at, char v) {
        b[at] = v;
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool xwd;
    } cases[] = {
        {"xwd cut in the pixels", xwd.substr(0, xwd.size() - 1), true},
        {"xwd cut in the header", xwd.substr(0, 60), true},
        {"xwd version 6", field(xwd, 1, 6), true},
        {"xwd 16 bits", field(xwd, 11, 16), true},
        {"xwd header past the end", field(xwd, 0, 0x7FFFFFFF), true},
        {"xwd colour count past the end", field(xwd, 19, 0xFFFFFFFF), true},
        {"xwd huge height", field(xwd, 5, 0xFFFFFFFF), true},
        {"bmp cut in the pixels", bmp.substr(0, bmp.size() - 4), false},
        {"bmp 24 bits", byte(bmp, 28, 24), false},
        {"bmp compressed", byte(bmp, 30, 3), false},
        {"not a bmp", byte(bmp, 0, 'X'), false},
        {"empty", std::string(), false},
    };
    // The colour count of 0xFFFFFFFF checks the width of the reader's sums: in 32 bits, 104 + 12 *
    // 0xFFFFFFFF would wrap to 92 and the pixels would seem to fit.
    for (const Case& c : cases) {
        Picture got;
        std::string error;
        bool ok = c.xwd ? ReadXwd(c.bytes, got, error) : ReadBmp32(c.bytes, got, error);
        EXPECT_FALSE(ok) << c.what;
        // A refusal must also give its reason.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(Pictures, BmpRowsOfEitherDirectionRead) {
    Picture p = Pattern(6, 5);
    for (bool bottomUp : {true, false}) {
        Picture got;
        std::string error;
        ASSERT_TRUE(ReadBmp32(Bmp(p, bottomUp), got, error)) << error;
        // Both files hold the same picture, so both must come out with the top row first.
        EXPECT_EQ(got.pixels, p.pixels) << bottomUp;
    }
}

TEST(Pictures, ScaledAreaIsFoundAndDifferencesCountedByCell) {
    const int scale = 2;
    Picture dots = Pattern(24, 20);  // 3 x 2 cells
    struct Case {
        const char* what;
        int changeX[2];  // dots changed, -1 none
        int changeY[2];
        int cells;
    } cases[] = {
        {"same picture", {-1, -1}, {0, 0}, 0},
        {"one dot", {9, -1}, {3, 0}, 1},
        {"two dots in one cell", {8, 15}, {0, 9}, 1},
        {"dots in two cells", {0, 23}, {0, 19}, 2},
    };
    for (const Case& c : cases) {
        // Drawn from the unchanged dots; the changes below go into the copy it is compared with.
        Picture window = Window(dots, scale, 60, 70, 3, 17);
        Picture changed = dots;
        for (int k = 0; k < 2; ++k)
            if (c.changeX[k] >= 0) changed.pixels[static_cast<size_t>(c.changeY[k]) * 24 + c.changeX[k]] ^= 0x808080;
        // The changed dots cost a few pixels at the true position, far fewer than a shifted one
        // does, so the search must still find (3, 17).
        ScaledMatch m = FindScaled(window, changed, scale);
        EXPECT_EQ(m.left, 3) << c.what;
        EXPECT_EQ(m.top, 17) << c.what;
        EXPECT_EQ(m.differingCells, c.cells) << c.what;
        // Each changed dot covers scale * scale = 4 window pixels, so one dot gives 4 mismatches
        // and two give 8, whether or not they share a cell.
        EXPECT_EQ(m.exactMismatches, c.cells ? static_cast<long>(scale * scale * (c.changeX[1] >= 0 ? 2 : 1)) : 0)
            << c.what;
        // The unscaled comparison must give the same cells: dots (8, 0) and (15, 9) both lie in
        // cell (1, 0), while (0, 0) and (23, 19) lie in cells (0, 0) and (2, 1).
        EXPECT_EQ(DifferingCells(dots, changed), c.cells) << c.what;
    }
}

TEST(Pictures, PictureOnePixelOffIsSeenEvenWhereEdgesAreForgiven) {
    Picture dots = Pattern(24, 20);
    Picture window = Window(dots, 2, 60, 70, 3, 17);
    // Inside the area every pixel of a one-pixel shift carries a neighbour's
    // colour, so it is forgiven as an edge; the exact count shows the shift.
    ScaledMatch shifted = CompareScaled(window, 4, 17, dots, 2);
    // At scale 2 a shift of one pixel makes every second column show the next dot: 24 columns of
    // 40 rows, 960 mismatches, well above the 480 asked for.
    EXPECT_GT(shifted.exactMismatches, 24 * 20);
    // 20 + 48 = 68 is past the window's width of 60, so the area does not fit and all 3 x 2 cells
    // count.
    ScaledMatch outside = CompareScaled(window, 20, 30, dots, 2);
    EXPECT_EQ(outside.differingCells, 3 * 2);
    EXPECT_EQ(DifferingCells(dots, Pattern(24, 21)), -1);
}
