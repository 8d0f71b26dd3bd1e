// Any sequence of port accesses, row slots and blink toggles: the chip must
// never touch anything outside its memory, its glyph sets or the frame
// buffer, whatever the registers, pointers and display origin say.
#include <cstddef>
#include <cstdint>

#include "core/ef9345/ef9345.h"
#include "core/host/frame_buffer.h"
#include "core/machine/machine.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    FrameBuffer& screen = FuzzScreen();
    Ef9345Reset(m.ef9345);
    BuildPalette(screen);
    Ef9345Output out{&screen, false};
    for (size_t i = 0; i + 2 < size; i += 3) {
        uint8_t op = data[i], a = data[i + 1], b = data[i + 2];
        switch (op & 7) {
            case 0:
            case 1:
            case 2: Ef9345PortWrite(m.ef9345, static_cast<uint8_t>(0x20 | (a & 0x0F)), b); break;
            case 3: Ef9345PortRead(m.ef9345, static_cast<uint8_t>(0x20 | (a & 0x0F))); break;
            case 4: RenderLine(m.ef9345, out, a % 31); break;
            case 5: Ef9345ToggleBlink(m.ef9345); break;
            case 6: m.ef9345.memory[(a << 8 | b) & kEf9345AddressMask] = op; break;
            default:
                out.screen = a & 1 ? nullptr : &screen;
                out.whiteText = a & 2;
                Ef9345PortWrite(m.ef9345, a, b);  // any address byte
                break;
        }
        m.ef9345.busyCycles -= 100;
    }
    out.screen = &screen;
    for (int slot = 0; slot <= 30; ++slot) RenderLine(m.ef9345, out, slot);
    Ef9345ShownCell cells[80];
    for (int row = 0; row <= 24; ++row) Ef9345ShownRow(m.ef9345, row, cells);
    return 0;
}
