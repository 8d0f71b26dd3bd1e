// Port map: latch, sound bit, joysticks, EF9345 access and the printer file.
#include "core/files/files.h"
#include "tests/machine/machine_fixture.h"

using MachinePorts = MachineFixture;

// The port number is taken from the low byte alone: the writes carry 0xAB in the high byte and the
// reads 0x12, yet both reach the same latch entries. XOR with 0x5A gives each port its own value,
// so a read that returns the wrong entry shows. Port 0x01, for example, must return entry 7, which
// holds 0x07 ^ 0x5A = 0x5D.
TEST_F(MachinePorts, EveryOutIsLatchedButOnlyDevicePortsReadBack) {
    for (int port = 0; port < 256; ++port) {
        if (port == 0x11 || port == 0xCF || port == 0xF0) continue;  // devices with side effects
        PortOut(m, static_cast<uint16_t>(0xAB00 | port), static_cast<uint8_t>(port ^ 0x5A));
        EXPECT_EQ(m.portLatch[port], port ^ 0x5A) << port;
    }
    struct Read {
        uint8_t port;
        uint8_t latch;  // the latch entry it returns; 0 for a port that reads 0
    };
    // Ports 0x01 and 0x07 share entry 7, and 0x00 and 0x08 share entry 8. The ports marked 0 must
    // read 0 even where the loop above latched something else: 0x7F holds 0x25 by now.
    const Read reads[] = {{0x00, 8}, {0x01, 7}, {0x07, 7}, {0x08, 8}, {0x80, 0x80}, {0x83, 0x83},
                          {0x87, 0x87}, {0x02, 0}, {0x06, 0}, {0x09, 0}, {0x11, 0}, {0x7F, 0},
                          {0x88, 0}, {0x8F, 0}, {0xAF, 0}, {0xFF, 0}};
    for (const Read& r : reads) {
        uint8_t expected = r.latch ? m.portLatch[r.latch] : 0;
        EXPECT_EQ(PortIn(m, static_cast<uint16_t>(0x1200 | r.port)), expected) << "port " << int(r.port);
    }
}

// The level is 1 when value & 0x09 is not zero, so bit 0 or bit 3 alone is enough. 0xF6 sets all
// the other bits and must stay silent. The latch keeps the whole byte, not just the masked bits.
TEST_F(MachinePorts, SoundBitFollowsMask09) {
    const std::pair<uint8_t, int> cases[] = {{0x08, 1}, {0x06, 0}, {0x01, 1}, {0xF6, 0}, {0x09, 1}, {0x00, 0}};
    for (auto [value, level] : cases) {
        PortOut(m, 0x00AF, value);
        EXPECT_EQ(m.soundLevel, level) << int(value);
        EXPECT_EQ(m.portLatch[0xAF], value);
    }
}

struct JoystickCase {
    int x, y;
    uint8_t bits;  // bits 0-3 after the call, 0 = active
};

// The dead zone reaches 5000 to each side of the centre 32767, and its two edges differ by one:
// 27767 is already active, while 37767 is still centred and 37768 is the first active value. Each
// axis is tested at both edges, and the corners show that two directions can be active at once.
TEST_F(MachinePorts, JoystickDeadZone) {
    // bit 0 up, bit 1 right, bit 2 down, bit 3 left.
    const JoystickCase cases[] = {
        {32767, 32767, 0x0F}, {32767, 0, 0x0E},     {32767, 27767, 0x0E}, {32767, 27768, 0x0F},
        {32767, 37767, 0x0F}, {32767, 37768, 0x0B}, {32767, 65535, 0x0B}, {0, 32767, 0x07},
        {27767, 32767, 0x07}, {27768, 32767, 0x0F}, {37767, 32767, 0x0F}, {37768, 32767, 0x0D},
        {65535, 65535, 0x09}, {0, 0, 0x06},
    };
    for (int joystick : {0, 1}) {
        for (const JoystickCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "joystick " << joystick << " x " << c.x << " y " << c.y);
            // The low digit 5 has bits 1 and 3 clear, so a call that only cleared bits would leave
            // them behind. A centred stick must turn 0xE5 into 0xEF.
            m.portLatch[7] = 0xE5;  // fire pressed (bit 4 clear), bits 5-7 set, some stale 0 bits
            m.portLatch[8] = 0xE5;
            SetJoystickPosition(m, joystick, c.x, c.y);
            uint8_t own = m.portLatch[7 + joystick];
            EXPECT_EQ(own, 0xE0 | c.bits) << "bits 4-7 are kept";
            EXPECT_EQ(m.portLatch[8 - joystick], 0xE5) << "the other joystick is untouched";
            uint16_t readPorts[2] = {static_cast<uint16_t>(joystick == 0 ? 0x01 : 0x00),
                                     static_cast<uint16_t>(joystick == 0 ? 0x07 : 0x08)};
            for (uint16_t port : readPorts) EXPECT_EQ(PortIn(m, port), own) << "port " << port;
        }
    }
    // Without a range check, joysticks 2 and -1 would land on entries 9 and 6, through the 7 +
    // joystick index. Position 0, 0 would leave 0x06 in an entry that was 0, so the zero checks
    // below would catch it.
    m.portLatch[7] = m.portLatch[8] = 0xFF;
    SetJoystickPosition(m, 2, 0, 0);
    SetJoystickPosition(m, -1, 0, 0);
    EXPECT_EQ(m.portLatch[7], 0xFF);
    EXPECT_EQ(m.portLatch[8], 0xFF);
    EXPECT_EQ(m.portLatch[9], 0x00);
    EXPECT_EQ(m.portLatch[6], 0x00);
}

TEST_F(MachinePorts, OutToAKeyboardRowChangesItsRead) {
    InitProgram(m);
    EXPECT_EQ(PortIn(m, 0x84), 0xFF);
    PortOut(m, 0x84, 0x7E);
    EXPECT_EQ(PortIn(m, 0x84), 0x7E);
    PortOut(m, 0x07, 0x3C);
    EXPECT_EQ(PortIn(m, 0x01), 0x3C);
}

// The byte latched at 0x8F picks the register that the next access to 0xCF reaches: 0x21 leads to
// register 1 and 0x22 to register 2. The address must therefore go out before the data.
TEST_F(MachinePorts, Ef9345ThroughTheAddressLatch) {
    Ef9345Reset(m.ef9345);
    PortOut(m, 0x8F, 0x21);
    PortOut(m, 0xCF, 0x55);
    EXPECT_EQ(m.ef9345.reg[1], 0x55);
    EXPECT_EQ(m.portLatch[0x8F], 0x21);
    EXPECT_EQ(PortIn(m, 0xCF), 0x55);
    EXPECT_EQ(PortIn(m, 0x8F), 0x00);
    // Moving the address on must leave register 1 with its earlier value.
    PortOut(m, 0x8F, 0x22);
    PortOut(m, 0xCF, 0x66);
    EXPECT_EQ(m.ef9345.reg[2], 0x66);
    EXPECT_EQ(m.ef9345.reg[1], 0x55);
}

// A carriage return is stored as a single 0x0A and ends the line. The text already in the file
// must survive, and bytes sent through the port and straight to PrinterOutput must land in one
// stream, in order.
TEST_F(MachinePorts, PrinterAppendsAndClosesAfterEachLine) {
    const std::string file = dir.File("korvex-printer.txt");
    TempDir::Write(file, {'o', 'l', 'd'});
    // The port's bytes reach the session's printer file through the run's host.
    ConnectPrinter(session);
    m.run = &runOptions;
    PortOut(m, 0x11, 'A');
    PrinterOutput(session, 'B');
    PortOut(m, 0x0311, 0x0D);
    m.run = nullptr;
    EXPECT_EQ(TempDir::Read(file), (std::vector<uint8_t>{'o', 'l', 'd', 'A', 'B', 0x0A}));
    // Closed after the line end: a removed file is created anew.
    std::remove(file.c_str());
    PrinterOutput(session, 'C');
    PrinterOutput(session, 0x0D);
    EXPECT_EQ(TempDir::Read(file), (std::vector<uint8_t>{'C', 0x0A}));
    // CR LF is one line end too; an LF alone stays one.
    std::remove(file.c_str());
    // CR LF gives the first 0x0A, the lone LF the second, the lone CR the third and the last CR LF
    // the fourth. LF followed by CR is not a pair, so it counts as two line ends.
    for (uint8_t v : std::vector<uint8_t>{'D', 0x0D, 0x0A, 'E', 0x0A, 0x0D, 0x0D, 0x0A}) PrinterOutput(session, v);
    EXPECT_EQ(TempDir::Read(file), (std::vector<uint8_t>{'D', 0x0A, 'E', 0x0A, 0x0A, 0x0A}));
    // Every other byte value passes unchanged.
    std::remove(file.c_str());
    // The loop sends 255 values and the closing CR adds one 0x0A, which makes the 256 bytes
    // expected below.
    for (int v = 0; v < 256; ++v)
        if (v != 0x0D) PrinterOutput(session, static_cast<uint8_t>(v));
    PrinterOutput(session, 0x0D);
    std::vector<uint8_t> got = TempDir::Read(file);
    ASSERT_EQ(got.size(), 256u);
    for (int v = 0, k = 0; v < 256; ++v) {
        if (v == 0x0D) continue;
        EXPECT_EQ(got[k++], v);
    }
}

TEST_F(MachinePorts, PrinterDropsBytesWhileTheFileCannotOpenAndSaysSoOnce) {
    static std::vector<std::string> reports;
    reports.clear();
    // The hook is a lambda without captures, so the list it fills has to be static, and it is
    // cleared first because it outlives a single run of the test.
    host.files.write = [](void*, const WriteOutcome& o) { reports.push_back(OutcomeText(o)); };
    PrinterSetPath(session, nullptr);
    session.media.dataDirectory = dir.path + "/missing/";
    m.run = &runOptions;  // as within a run, which tells its host
    PrinterOutput(session, 'X');
    PrinterOutput(session, 0x0D);
    PrinterOutput(session, 'Z');
    m.run = nullptr;
    host.files.write = nullptr;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "could not write " + dir.path + "/missing/korvex-printer.txt: cannot append to it: No such "
                          "file or directory");
    // Once the directory exists, the next byte opens the file without any reconnecting. X and Z
    // were dropped, not queued, so only Y and its line end arrive.
    session.media.dataDirectory = dir.path + "/";
    PrinterOutput(session, 'Y');
    PrinterOutput(session, 0x0D);
    EXPECT_EQ(TempDir::Read(dir.File("korvex-printer.txt")), (std::vector<uint8_t>{'Y', 0x0A}));
    EXPECT_FALSE(TempDir::Exists(dir.File("missing")));
}

// The first byte opens the file and it stays open until the line ends. If each byte reopened it,
// the CR would create the removed file again and the last check would fail.
TEST_F(MachinePorts, PrinterLineWithoutReturnStaysOpen) {
    const std::string file = dir.File("korvex-printer.txt");
    PrinterOutput(session, 'Q');
    std::remove(file.c_str());  // the open stream keeps writing to the unlinked file
    PrinterOutput(session, 0x0D);
    EXPECT_FALSE(TempDir::Exists(file));
}
