// I/O port map. Only the low 8 bits of the port address decide:
//   OUT 0x11 printer, 0x8F EF9345 address byte, 0xAF sound bit (mask 0x09),
//   0xCF EF9345 data, 0xF0 SD card (bit 1 clock, bit 7 data).
//   IN 0x00/0x08 joystick 1, 0x01/0x07 joystick 0, 0x80-0x87 keyboard rows,
//   0xCF EF9345 data, 0xF0 SD card; every other port reads 0.
// Every OUT first stores its byte in portLatch.
#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"
#include "core/machine/sd_spi.h"

// The printer's bytes go to the host of the run in progress, which keeps
// the printer's file; outside a run they go nowhere. Kept out of PortOut,
// whose other ports are the busy ones.
[[gnu::noinline]] static void PrinterByte(Vg5000& m, uint8_t value) {
    if (!m.run || !m.run->host) return;
    const PrinterPort& printer = m.run->host->printer;
    if (printer.byte) printer.byte(printer.context, value);
}

void PortOut(Vg5000& m, uint16_t port, uint8_t value) {
    uint8_t p = static_cast<uint8_t>(port);
    m.portLatch[p] = value;
    switch (p) {
        case 0x11: PrinterByte(m, value); break;
        case 0xAF: MachineSetSoundLevel(m, (value & 0x09) ? 1 : 0); break;
        case 0xCF:
            if (m.chunked) MachineTakeChunks(m);
            Ef9345PortWrite(m.ef9345, m.portLatch[0x8F], value);
            break;
        case 0xF0: SdPortWrite(m, value); break;
        default: break;
    }
}

uint8_t PortIn(Vg5000& m, uint16_t port) {
    uint8_t p = static_cast<uint8_t>(port);
    switch (p) {
        case 0x00: return m.portLatch[8];
        case 0x01: return m.portLatch[7];
        case 0x07: return m.portLatch[7];
        case 0x08: return m.portLatch[8];
        case 0xCF:
            if (m.chunked) MachineTakeChunks(m);
            return Ef9345PortRead(m.ef9345, m.portLatch[0x8F]);
        case 0xF0: return SdPortRead(m, m.portLatch[0xF0]);
        default: break;
    }
    if (p >= 0x80 && p <= 0x87) return m.portLatch[p];
    return 0;
}

void SetJoystickPosition(Vg5000& m, int joystick, int x, int y) {
    if (joystick < 0 || joystick > 1) return;
    uint8_t& b = m.portLatch[7 + joystick];
    auto put = [&b](uint8_t mask, bool active) { b = active ? (b & ~mask) : (b | mask); };
    put(0x01, y <= 27767);
    put(0x08, x <= 27767);
    put(0x04, y > 37767);
    put(0x02, x > 37767);
}
