/*
 * Saves emulated machines to snapshot files, reads them back and compares, including files that
 * are cut, forged or hold values out of range. A file is a fixed part with fields at set offsets,
 * then the tape's bytes, then a checksummed block holding the whole machine state. With a good
 * block the machine resumes exactly; without one a cold start runs and the fixed part is laid over
 * it. The fixtures stack: the base one builds a machine full of recognisable data, the next hands
 * out file bytes to damage, and the last runs the machine first so that its counters stand
 * mid-period. Session, media and machine are shared by writer and reader, so a test resets them
 * between the two, or a value left over could pass for a restored one.
 */
#include "tests/support/rom_copy.h"
#include "core/shell/cold_start.h"
#include "core/shell/snapshot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/ef9345/ef9345.h"
#include "core/files/state_io.h"
#include "core/host/frame_buffer.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/shell/quick_files.h"
#include "core/shell/save_state.h"
#include "core/shell/screenshot.h"
#include "core/storage/storage_hooks.h"
#include "core/shell/settings_file.h"
#include "core/storage/tape_deck.h"
#include "core/z80/z80.h"
#include "tests/shell/temp_dir.h"
#include "tests/support/machine_record.h"

namespace {

// Stores v low byte first, the byte order of the file's 32-bit fields: 0x0BB8 (3000) becomes B8 0B
// 00 00. The caller guarantees that at + 3 lies inside b.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    // The first three bytes are shifted as int, where they fit. The top byte is made unsigned
    // first, because a byte of 0x80 or more shifted by 24 would not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A snapshot file cut after its tape bytes: without our block, as older
// versions write them.
std::vector<uint8_t> WithoutBlock(std::vector<uint8_t> b) {
    // EXPECT and a plain return stand in for ASSERT, which gtest allows only in functions
    // returning void. The early return keeps Get32 from reading a length field that a short file
    // does not have.
    EXPECT_GE(b.size(), static_cast<size_t>(kSnapshotFixedSize));
    if (b.size() < static_cast<size_t>(kSnapshotFixedSize)) return b;
    // The stored tape length decides where the cut falls, so this needs a file whose length field
    // is still true. Tests that forge that field do it after this call. With 3000 tape bytes the
    // result is 66349 + 3000 = 69349 bytes.
    b.resize(kSnapshotFixedSize + Get32(b, kSnapTapeLength));
    return b;
}

class Snapshot : public MachineTest {
protected:
    // Brings the machine to a known cold-started state without the SD interface or a tape. The
    // memory map is rebuilt after ramTop is set and before ColdStart runs, so the firmware starts
    // on the RAM size that was just chosen.
    void SetUp() override {
        m.config.sdInterface = false;
        MachineMapMemory(m);
        SettingsDefaults(session);
        TapeClear(m, session.media);
        m.ramTop = RamTopFor(0);
        MachineMapMemory(m);
        ColdStart(session);
        session.settings.fullScreen = false;
        // Quick snapshots and quick screenshots are named inside the data directory, so pointing
        // it at the temporary directory keeps them out of any real one and starts their numbering
        // afresh for each test.
        session.media.dataDirectory = dir.path;
        session.media.lastQuickSnapshot.clear();
    }
    void TearDown() override {
        TapeClear(m, session.media);
        session.media.tapePath.clear();
        SettingsDefaults(session);
    }

    // A machine with something in every block.
    void MakeBusyMachine() {
        session.settings.language = kEnglish;
        m.config.romChoice = 0;
        m.config.cpuKHz = 3000;
        session.settings.zoomWidthPercent = 150;
        session.settings.zoomHeightPercent = 250;
        // The extension and ramTop go together: reading a snapshot and validating a state both
        // expect ramTop to equal RamTopFor(ramExtension). The map is rebuilt after both have
        // changed.
        m.config.ramExtension = 2;
        m.ramTop = RamTopFor(2);
        MachineMapMemory(m);
        // The k >> 8 term makes neighbouring pages differ. Without it k * 7 repeats every 256
        // bytes, and a block restored one page off would still compare equal. Byte 1 is 7 and byte
        // 256 is 1792 + 1, which is 1 in eight bits.
        for (int k = 0; k < kRamSize; ++k) m.ram[k] = static_cast<uint8_t>(k * 7 + (k >> 8));
        for (int k = 0; k < kEf9345MemorySize; ++k) m.ef9345.memory[k] = static_cast<uint8_t>(k * 13 + 1);
        // Every register gets its own value, so two that are swapped or stored at the wrong place
        // show up in the byte comparison.
        m.cpu.af = 0x1234, m.cpu.bc = 0x2345, m.cpu.de = 0x3456, m.cpu.hl = 0x4567;
        m.cpu.ix = 0x5678, m.cpu.iy = 0x6789, m.cpu.pc = 0x789A, m.cpu.sp = 0x89AB;
        m.cpu.af2 = 0x9ABC, m.cpu.bc2 = 0xABCD, m.cpu.de2 = 0xBCDE, m.cpu.hl2 = 0xCDEF;
        // Halted on a HALT at 789A: stored as the iff bit with pc on it.
        m.cpu.pc = 0x789B;
        m.cpu.halted = 1;
        m.cpu.iff = kIffIff1 | kIffIff2 | kIffMode1;
        m.cpu.i = 0x3F, m.cpu.r = 0x55;
        const uint8_t registers[13] = {0x91, 0x22, 0x33, 0x44, 0x05, 0x66, 0x08, 0x27,
                                       0xC0, 0x0E, 0x03, 0x13, 0x08};  // TGS 0xC0: 80 columns
        for (int k = 0; k < 13; ++k) Ef9345PokeRegister(m.ef9345, k, registers[k]);
        // The display mode is derived from the registers, so it is selected after the last of them
        // is poked. With 0xC0 in register 8 dotWidth becomes 2, where the default screen has 3.
        Ef9345SelectMode(m.ef9345);
        m.ef9345.status = 0x64;
        for (int k = 0; k < 16; ++k) m.palette[k] = 0x010203u * static_cast<uint32_t>(k + 1);
        tape.assign(3000, 0);
        // The modulus 251 does not divide 256, so the pattern drifts against 256-byte steps and a
        // shifted tape does not compare equal.
        for (int k = 0; k < 3000; ++k) tape[k] = static_cast<uint8_t>(k % 251);
        // The deck holds 3000 bytes, stands at 1234, and is loaded and modified. A failing ASSERT
        // leaves this helper but not the test that called it.
        ASSERT_TRUE(TapeRestore(m, tape.data(), 3000, 1234, true, true));
        m.config.tapeWriteProtect = false;
        m.config.tapeAudible = false;
        session.media.tape.name = dir.File("jeu.k7");
        session.media.keyboardTextPath = "listing.txt";
        // The test that restores into a windowed session uses this to show that the full-screen
        // state of the saving session does not come back with the file.
        session.settings.fullScreen = true;
    }

    // Declared before file, whose initialiser calls dir.File; members are initialised in the order
    // of their declaration.
    TempDir dir;
    std::string file = dir.File("state.mrx");
    // The bytes MakeBusyMachine put into the deck, kept so that tests can compare the file and the
    // restored deck against them.
    std::vector<uint8_t> tape;
};

TEST_F(Snapshot, SizeIsTheFixedPartPlusTheTape) {
    ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
    // With an empty deck the tape contributes nothing, so this is the bare fixed part. The busy
    // machine below adds exactly its 3000 tape bytes.
    EXPECT_EQ(WithoutBlock(ReadBytes(file)).size(), 66349u);
    MakeBusyMachine();
    ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
    EXPECT_EQ(WithoutBlock(ReadBytes(file)).size(), 69349u);
    // A directory that does not exist makes the write report failure; it is not created on the
    // way.
    EXPECT_FALSE(SnapshotWrite(session, dir.File("no/such/dir.mrx").c_str()));
}

// The offsets are written out as numbers and not taken from the kSnap constants, so a constant
// changed by mistake fails here instead of moving the test along with it. The sums run 28 + 49152
// RAM = 49180, + 16384 video = 65564, + 27 Z80 = 65591, + 13 registers = 65604, + 1 status, + 64
// palette = 65669, + 128 reserved = 65797, + 8 fields of 4 = 65829, + 2 paths of 260 = 66349.
TEST_F(Snapshot, EveryBlockIsAtItsOffset) {
    MakeBusyMachine();
    ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
    std::vector<uint8_t> b = WithoutBlock(ReadBytes(file));
    ASSERT_EQ(b.size(), 69349u);
    const std::vector<uint8_t> tag = {0x66, 0xDF, 0x32, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), tag);
    struct Field {
        size_t offset;
        uint32_t value;
    };
    const Field fields[] = {{4, 1},          {8, 0},          {12, 3000},      {16, 150},  {20, 250},
                            {24, 0xFFFF},    {65797, 1},      {65801, 0},      {65805, 0}, {65809, 0},
                            {65813, 1234},   {65817, 3000},   {65821, 1},      {65825, 1}};
    for (const Field& f : fields) EXPECT_EQ(Get32(b, f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(b[28], m.ram[0]);
    EXPECT_EQ(b[28 + 0xBFFF], m.ram[0xBFFF]);
    EXPECT_EQ(b[49180], m.ef9345.memory[0]);
    EXPECT_EQ(b[49180 + 16383], m.ef9345.memory[16383]);
    // The register pairs are low byte first. The stored pc is 789A although the running machine
    // has 789B: a halted processor is saved standing on its HALT, with the halted bit added to the
    // iff byte.
    const std::vector<uint8_t> z80 = {0x34, 0x12, 0x45, 0x23, 0x56, 0x34, 0x67, 0x45, 0x78, 0x56, 0x89, 0x67, 0x9A, 0x78,
                                      0xAB, 0x89, 0xBC, 0x9A, 0xCD, 0xAB, 0xDE, 0xBC, 0xEF, 0xCD,
                                      static_cast<uint8_t>(kIffIff1 | kIffIff2 | kIffMode1 | kIffHalted), 0x3F, 0x55};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 65564, b.begin() + 65591), z80);
    const std::vector<uint8_t> video = {0x91, 0x22, 0x33, 0x44, 0x05, 0x66, 0x08, 0x27, 0xC0, 0x0E, 0x03, 0x13, 0x08};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 65591, b.begin() + 65604), video);
    EXPECT_EQ(b[65604], 0x64);
    EXPECT_EQ(Get32(b, 65605), 0x010203u);
    // Entry 15 is the last of sixteen 4-byte colours, at 15 * 4 = 60 bytes into the palette.
    EXPECT_EQ(Get32(b, 65605 + 60), 0x010203u * 16);
    // ASSERT ends the loop at the first byte that is not zero, so one fault does not print up to
    // 128 failures.
    for (size_t k = 65669; k < 65797; ++k) ASSERT_EQ(b[k], 0) << "reserved byte " << k;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[65829])), dir.File("jeu.k7"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[66089])), "listing.txt");
    // The last byte of the 260-byte field stays 0, which leaves 259 bytes for a name.
    EXPECT_EQ(b[66089 + 259], 0);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 66349, b.end()), tape);
}

TEST_F(Snapshot, ABusyMachineComesBackWhole) {
    WriteBytes(dir.File("jeu.k7"), {1, 2, 3});  // the tape's file, older than the snapshot
    MakeBusyMachine();
    ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
    WriteBytes(file, WithoutBlock(ReadBytes(file)));  // as an older version wrote it
    std::vector<uint8_t> ram(m.ram, m.ram + kRamSize);
    std::vector<uint8_t> video(m.ef9345.memory, m.ef9345.memory + kEf9345MemorySize);
    uint8_t z80[kZ80StoredBytes];
    // Comparing stored images covers the whole register set in one memcmp, including the halted
    // bit and the pc adjustment that goes with it.
    Z80StoreImage(m.cpu, z80);
    std::vector<uint32_t> colours(m.palette, m.palette + 16);

    // Another machine in between: defaults, a cold start, no tape.
    TapeClear(m, session.media);
    session.media.tapePath.clear();
    SettingsDefaults(session);
    m.ramTop = RamTopFor(0);
    ColdStart(session);
    session.settings.fullScreen = false;
    // Makes sure the display really is in the other mode before the read. Otherwise the dotWidth
    // check after the restore would pass even if the mode were not selected again.
    ASSERT_EQ(m.ef9345.dotWidth, 3);

    SnapshotReadResult r = SnapshotRead(session, file.c_str());
    ASSERT_TRUE(r.restored);
    EXPECT_FALSE(r.exact) << "no block: through the cold start";
    // The preferences stored with it are handed back, not applied.
    EXPECT_EQ(r.language, kEnglish);
    EXPECT_EQ(r.zoomWidthPercent, 150);
    EXPECT_EQ(r.zoomHeightPercent, 250);
    EXPECT_EQ(session.settings.language, kFrench);
    EXPECT_EQ(session.settings.zoomWidthPercent, 200);
    EXPECT_EQ(m.config.romChoice, 0);
    EXPECT_TRUE(RomIsCopyOf(m, basicRom10));
    EXPECT_EQ(m.config.cpuKHz, 3000);
    // A frame is 20 ms, so 3000 kHz gives 60000 cycles, shared by 31 row slots: 60000 / 31 = 1935
    // in integers. The period has to be recomputed from the restored frequency, since the fixed
    // part has no field for it.
    EXPECT_EQ(m.linePeriod, 3000 * 20 / 31);
    EXPECT_EQ(m.config.ramExtension, 2);
    EXPECT_EQ(m.ramTop, 0xFFFF);
    EXPECT_EQ(std::vector<uint8_t>(m.ram, m.ram + kRamSize), ram);
    EXPECT_EQ(std::vector<uint8_t>(m.ef9345.memory, m.ef9345.memory + kEf9345MemorySize), video);
    uint8_t z80After[kZ80StoredBytes];
    Z80StoreImage(m.cpu, z80After);
    // Equal images mean that 789A plus the halted bit was turned back into pc 789B with halted
    // set, and not left standing on the HALT.
    EXPECT_EQ(std::memcmp(z80, z80After, sizeof z80), 0);
    EXPECT_TRUE(m.cpu.halted);
    EXPECT_EQ(m.cpu.pc, 0x789B);
    EXPECT_EQ(Ef9345PeekRegister(m.ef9345, 8), 0xC0);
    EXPECT_EQ(Ef9345PeekRegister(m.ef9345, 12), 0x08);
    EXPECT_EQ(m.ef9345.status, 0x64);
    EXPECT_EQ(m.ef9345.dotWidth, 2) << "the display mode is selected again from the registers";
    EXPECT_EQ(std::vector<uint32_t>(m.palette, m.palette + 16), colours);
    EXPECT_FALSE(m.config.tapeWriteProtect);
    EXPECT_FALSE(m.config.tapeAudible);
    // Its paths are suggestions handed back: the tape's is the name shown
    // with it, never the settings' tape.
    EXPECT_EQ(r.tapeName, dir.File("jeu.k7"));
    EXPECT_EQ(session.media.tape.name, dir.File("jeu.k7"));
    // An empty tapePath is what makes the flushes below answer NoFile. Had the read filled it in,
    // the unsaved tape would have a target nobody chose.
    EXPECT_EQ(session.media.tapePath, "");
    EXPECT_EQ(r.keyboardTextPath, "listing.txt");
    EXPECT_EQ(session.media.keyboardTextPath, "");
    EXPECT_TRUE(m.tapeDeck.loaded);
    EXPECT_TRUE(m.tapeDeck.modified);
    EXPECT_EQ(m.tapeDeck.position, 1234);
    ASSERT_EQ(m.tapeDeck.length, 3000);
    // The deck is allocated with 256 bytes beyond the restored length: 3000 + 256.
    EXPECT_EQ(m.tapeDeck.capacity, 3256);
    EXPECT_EQ(std::vector<uint8_t>(m.tapeDeck.data, m.tapeDeck.data + 3000), tape);
    EXPECT_EQ(ReadBytes(dir.File("jeu.k7")), (std::vector<uint8_t>{1, 2, 3})) << "the file waits for the next flush";
    EXPECT_FALSE(session.settings.fullScreen) << "the window keeps its mode";
    // The restored tape has no file of the user's: without one it stays in
    // memory, and it goes only where the user confirms, the remembered name
    // proposed.
    WriteBackResult asked = TapeFlush(m, session.media, host);
    EXPECT_EQ(asked.kind, WriteBackKind::NoFile);
    EXPECT_EQ(asked.file, dir.File("jeu.k7"));
    EXPECT_TRUE(m.tapeDeck.modified);
    EXPECT_EQ(ReadBytes(dir.File("jeu.k7")), (std::vector<uint8_t>{1, 2, 3}));
    // Overwrite needs a file already tied to the tape, and there is none, so the result is NoFile
    // again. SaveAs brings its own path; it writes the bytes, and only then is the modified flag
    // dropped.
    EXPECT_EQ(TapeFlush(m, session.media, host, WriteBackAnswer{WriteBackChoice::Overwrite, {}}).kind, WriteBackKind::NoFile);
    EXPECT_EQ(TapeFlush(m, session.media, host, WriteBackAnswer{WriteBackChoice::SaveAs, asked.file}).kind, WriteBackKind::Written);
    EXPECT_FALSE(m.tapeDeck.modified);
    EXPECT_EQ(ReadBytes(dir.File("jeu.k7")), tape);
}

TEST_F(Snapshot, TheColdStartComesBetweenTheSettingsAndTheRest) {
    MakeBusyMachine();
    ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
    // Cutting the block off forces the path through the cold start, the only one where the order
    // of steps matters.
    WriteBytes(file, WithoutBlock(ReadBytes(file)));
    TapeClear(m, session.media);
    session.media.tapePath.clear();
    SettingsDefaults(session);
    ColdStart(session);
    SnapshotReadResult r = SnapshotRead(session, file.c_str());
    ASSERT_TRUE(r.restored);
    EXPECT_FALSE(r.exact) << "through the cold start";
    EXPECT_EQ(r.note, "") << "no block to speak of";
    EXPECT_EQ(r.language, kEnglish);
    EXPECT_EQ(r.zoomWidthPercent, 150);
    EXPECT_EQ(m.config.romChoice, 0);
    EXPECT_TRUE(RomIsCopyOf(m, basicRom10)) << "the cold start loaded the restored ROM";
    // A cold start run after the registers were restored would have put its own start address
    // here.
    EXPECT_EQ(m.cpu.pc, 0x789B) << "the registers come back after the cold start";
    EXPECT_EQ(m.ram[1], 7) << "the RAM comes back after the cold start";
    // The last byte checks the far end of the RAM block: 49151 * 7 + 191 = 344248, which is 184 in
    // eight bits.
    EXPECT_EQ(m.ram[kRamSize - 1], static_cast<uint8_t>((kRamSize - 1) * 7 + ((kRamSize - 1) >> 8)));
}

TEST_F(Snapshot, AMissingFileChangesNothing) {
    // Language and memory are both set to marked values first, so a reader that reset either
    // before finding the file missing would be caught.
    session.settings.language = kEnglish;
    MemWrite(m, 0x4000, 0x42);
    SnapshotReadResult r = SnapshotRead(session, dir.File("absent.mrx").c_str());
    EXPECT_FALSE(r.restored);
    EXPECT_EQ(r.error, "No such file or directory");
    // -1 is the value for no language read, which keeps it apart from a real choice.
    EXPECT_EQ(r.language, -1);
    EXPECT_EQ(session.settings.language, kEnglish);
    EXPECT_EQ(MemRead(m, 0x4000), 0x42);
}

// Hostile and damaged files.
class HostileSnapshot : public Snapshot {
protected:
    // Returns the bytes of a good snapshot whose tape is tapeLength bytes of 0xA5, without the
    // block, and leaves the machine back at its defaults. A test can then edit the bytes and tell
    // restored values from default ones, since the two differ in language, ROM, frequency and RAM
    // size.
    std::vector<uint8_t> Valid(int tapeLength) {
        MakeBusyMachine();
        std::vector<uint8_t> t(static_cast<size_t>(tapeLength), 0xA5);
        // Replaces the 3000-byte tape of the busy machine. EXPECT is used because this function
        // returns a value. The deck is left unmodified and at position 0.
        EXPECT_TRUE(TapeRestore(m, t.data(), tapeLength, 0, true, false));
        EXPECT_TRUE(SnapshotWrite(session, file.c_str()));
        std::vector<uint8_t> b = WithoutBlock(ReadBytes(file));  // the damage is done to the fixed part
        TapeClear(m, session.media);
        session.media.tapePath.clear();
        SettingsDefaults(session);
        m.ramTop = RamTopFor(0);
        ColdStart(session);
        return b;
    }
};

// A tape length the file holds is restored; one it cannot hold means the
// file was cut short (or forged), and the whole file is refused.
TEST_F(HostileSnapshot, TapeLengthsThatTheFileCannotHoldRefuseTheFile) {
    struct Case {
        const char* name;
        int32_t storedLength;
        int extraBytes;  // bytes after the fixed part, beyond the 100 written
        bool restored;
    };
    const Case cases[] = {
        {"exact", 100, 0, true},
        {"shorter than the bytes left", 60, 0, true},
        {"trailing bytes", 100, 50, true},
        {"one byte too long", 101, 0, false},
        {"negative", -1, 0, false},
        {"most negative", INT32_MIN, 0, false},
        {"huge", INT32_MAX, 0, false},
        {"zero", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = Valid(100);
        // The language and pc are set to values the file does not hold, so after a refusal they
        // show whether anything was taken before the length was found wrong.
        session.settings.language = kFrench;
        m.cpu.pc = 0x1111;
        // The cast keeps the bit pattern, so -1 is stored as FFFFFFFF. The tape bytes themselves
        // stay 100 long; just the claim about them changes, as with 101, which is one more than
        // the file has.
        Put32(b, kSnapTapeLength, static_cast<uint32_t>(c.storedLength));
        b.insert(b.end(), static_cast<size_t>(c.extraBytes), 0x5A);
        WriteBytes(file, b);
        SnapshotReadResult r = SnapshotRead(session, file.c_str());
        EXPECT_EQ(r.restored, c.restored);
        if (c.restored) {
            EXPECT_TRUE(m.tapeDeck.loaded);
            // The stored length rules, not the size of the file: with 60 stored and 100 present,
            // 60 bytes are loaded. A length of 0 still gives a loaded deck, with a capacity of
            // 256.
            EXPECT_EQ(m.tapeDeck.length, c.storedLength);
            EXPECT_EQ(m.tapeDeck.capacity, c.storedLength + 256);
            EXPECT_EQ(r.language, kEnglish);
            EXPECT_EQ(m.cpu.pc, 0x789B);  // halted past its HALT at 789A
        } else {
            EXPECT_NE(r.error.find("is cut short"), std::string::npos) << r.error;
            EXPECT_EQ(r.language, -1) << "nothing read";
            EXPECT_EQ(m.cpu.pc, 0x1111);
        }
    }
}

TEST_F(HostileSnapshot, FilesCutShortAreRefusedWhole) {
    // Each size ends in a different place: an empty file, inside the language field, just before
    // the RAM, inside the RAM, just after the Z80 image, one byte short of the fixed part, and 9
    // of the 10 tape bytes.
    const size_t sizes[] = {0, 6, 28, 28 + 20000, 65591, 66348, 66349 + 9};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> b = Valid(10);
        b.resize(size);
        WriteBytes(file, b);
        session.settings.language = kFrench;
        m.cpu.pc = 0x1111;
        SnapshotReadResult r = SnapshotRead(session, file.c_str());
        EXPECT_FALSE(r.restored);
        // The message carries the real size of the file, so the test also proves that the refusal
        // is about this file and not some other error.
        EXPECT_NE(r.error.find("is cut short: " + std::to_string(size) + " bytes"), std::string::npos) << r.error;
        EXPECT_EQ(session.settings.language, kFrench);
        EXPECT_EQ(m.cpu.pc, 0x1111);
    }
    // Whole, it is taken.
    WriteBytes(file, Valid(10));
    EXPECT_TRUE(SnapshotRead(session, file.c_str()).restored);
    EXPECT_EQ(m.cpu.pc, 0x789B);
}

// A value out of range does not refuse the file as a bad tape length does: the rest is restored
// and just that field falls back. The frequencies are treated differently again and are brought to
// the nearest limit.
TEST_F(HostileSnapshot, OutOfRangeSettingsAreRefused) {
    struct Case {
        const char* name;
        int offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"language 5", kSnapLanguage, 5},         {"language -1", kSnapLanguage, 0xFFFFFFFF},
        {"ROM 3", kSnapRomChoice, 3},             {"ROM -2", kSnapRomChoice, 0xFFFFFFFE},
        {"zoom 0", kSnapZoomWidth, 0},            {"zoom 1000", kSnapZoomHeight, 1000},
        {"RAM top 0", kSnapRamTop, 0},            {"RAM top huge", kSnapRamTop, 0x7FFFFFFF},
        {"RAM top negative", kSnapRamTop, 0x80000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, which also puts the machine back to its defaults; the switch
        // below relies on that when it expects ROM 1 and extension 0.
        std::vector<uint8_t> b = Valid(0);
        Put32(b, static_cast<size_t>(c.offset), c.value);
        WriteBytes(file, b);
        SnapshotReadResult r = SnapshotRead(session, file.c_str());
        ASSERT_TRUE(r.restored);
        EXPECT_TRUE(r.language == kFrench || r.language == kEnglish || r.language == -1);
        EXPECT_GE(m.config.romChoice, 0);
        EXPECT_LE(m.config.romChoice, 2);
        EXPECT_GE(m.config.ramExtension, 0);
        EXPECT_LE(m.config.ramExtension, 2);
        // Whatever the file claims, ramTop and the extension must still agree afterwards, since
        // the memory map is built from them.
        EXPECT_EQ(m.ramTop, RamTopFor(m.config.ramExtension));
        // 0 means that no zoom was handed back; a real zoom lies in 1..999.
        EXPECT_TRUE(r.zoomWidthPercent == 0 || (r.zoomWidthPercent >= 1 && r.zoomWidthPercent <= 999));
        EXPECT_TRUE(r.zoomHeightPercent == 0 || (r.zoomHeightPercent >= 1 && r.zoomHeightPercent <= 999));
        // A machine field keeps the value it had before the restore (the
        // defaults); a preference out of range is handed back as none.
        switch (c.offset) {
            case kSnapLanguage: EXPECT_EQ(r.language, -1); break;
            case kSnapRomChoice: EXPECT_EQ(m.config.romChoice, 1); break;
            case kSnapZoomWidth: EXPECT_EQ(r.zoomWidthPercent, 0); break;
            case kSnapZoomHeight: EXPECT_EQ(r.zoomHeightPercent, 0); break;
            case kSnapRamTop: EXPECT_EQ(m.config.ramExtension, 0); break;
        }
    }
    struct Frequency {
        uint32_t stored;
        int used;
    };
    // The limits are 400 and 40000 kHz. 0x80000000 ends at 400 and not at 40000 because the field
    // is read as a signed number, which makes it negative. 12345 is in range and passes unchanged.
    for (Frequency f : {Frequency{0, 400}, Frequency{399, 400}, Frequency{40001, 40000},
                        Frequency{0x80000000, 400}, Frequency{12345, 12345}}) {
        std::vector<uint8_t> b = Valid(0);
        Put32(b, kSnapCpuKHz, f.stored);
        WriteBytes(file, b);
        ASSERT_TRUE(SnapshotRead(session, file.c_str()).restored);
        EXPECT_EQ(m.config.cpuKHz, f.used) << f.stored;
        // The row period must follow the corrected frequency and not the stored one: 400 * 20 / 31
        // = 258, while a stored 0 would give a period of 0.
        EXPECT_EQ(m.linePeriod, f.used * 20 / 31);
    }
}

// A path field without its terminator names no file: nothing of it is
// taken (never a cut name); an unknown tag restores all the same.
TEST_F(HostileSnapshot, PathsWithoutTerminatorAreNotTakenAndUnknownTagsRestore) {
    std::vector<uint8_t> b = Valid(5);
    // Fills the whole field, its last byte included, so no terminator is left. A reader that
    // treated the field as a C string would run on into the next one.
    std::memset(&b[kSnapTapePath], 'x', 260);
    std::memset(&b[kSnapKeyboardTextPath], 'y', 260);
    Put32(b, kSnapTag, 0xDEADBEEF);
    WriteBytes(file, b);
    SnapshotReadResult r = SnapshotRead(session, file.c_str());
    ASSERT_TRUE(r.restored);
    EXPECT_EQ(r.tapeName, "");
    EXPECT_EQ(r.keyboardTextPath, "");
    EXPECT_EQ(session.media.tape.name, "");
    // The bad names and the unknown tag cost nothing else: the tape's five bytes are still loaded.
    EXPECT_EQ(m.tapeDeck.length, 5);
}

// A tape name or text file too long for its 260-byte field is stored
// empty, never cut, and the write says so.
TEST_F(Snapshot, APathTooLongForItsFieldIsStoredEmptyAndSaid) {
    // 150 + 1 + 150 + 3 = 304 bytes, well over the field. The name below it has 259 bytes, the
    // longest that still leaves room for the terminator.
    const std::string longName = std::string(150, 'd') + "/" + std::string(150, 'n') + ".k7";
    const std::string fits(259, 'k');
    struct Case {
        std::string tape, text, storedTape, storedText;
        bool said;
    } cases[] = {
        {longName, "notes.txt", "", "notes.txt", true},
        {"jeu.k7", longName, "jeu.k7", "", true},
        {fits, "notes.txt", fits, "notes.txt", false},
    };
    for (const Case& c : cases) {
        session.media.tape.name = c.tape;
        session.media.keyboardTextPath = c.text;
        WriteOutcome outcome;
        // The write succeeds even when a name is dropped; the loss is reported through
        // outcome.reason, so a caller that wants to tell the user has to look there as well as at
        // the return value.
        ASSERT_TRUE(SnapshotWrite(session, file.c_str(), &outcome));
        EXPECT_EQ(outcome.reason.find("longer than 259 bytes") != std::string::npos, c.said) << outcome.reason;
        std::vector<uint8_t> b = ReadBytes(file);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[kSnapTapePath])), c.storedTape);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[kSnapKeyboardTextPath])), c.storedText);
        // Checked for the 259-byte name above all, which fills everything up to this terminator.
        EXPECT_EQ(b[kSnapTapePath + kPathSize - 1], 0);
    }
}

// A snapshot names its tape's file; that name is never written, however it
// reaches the victim: absolute, relative, through a linked directory, and
// also when the tape is recorded on after the restore.
TEST_F(HostileSnapshot, ARestoredTapePathIsNeverWritten) {
    ASSERT_EQ(mkdir(dir.File("victim").c_str(), 0755), 0);
    std::string victim = dir.File("victim/precious.k7");
    WriteBytes(victim, {9, 9});
    // A link to the directory lets the third name reach the same file by a path that does not look
    // like it.
    ASSERT_EQ(symlink(dir.File("victim").c_str(), dir.File("linked").c_str()), 0);
    ASSERT_EQ(mkdir(dir.File("run").c_str(), 0755), 0);
    const std::string names[] = {victim, "../victim/precious.k7", dir.File("linked/precious.k7")};
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The relative name resolves from the working directory, and run lies beside victim, so
    // "../victim/precious.k7" really reaches the file. The old directory is put back at the end
    // because it belongs to the whole process, and so to the tests that follow.
    ASSERT_EQ(chdir(dir.File("run").c_str()), 0);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> b = Valid(4);
        // The field is cleared first so that the shorter name copied in is followed by zeros and
        // not by the rest of the old one.
        std::memset(&b[kSnapTapePath], 0, 260);
        std::memcpy(&b[kSnapTapePath], name.data(), name.size());
        // Valid saves an unmodified deck. With the flag set the flush has something to write, so
        // NoFile shows that it had no target and not that it had no work.
        Put32(b, kSnapTapeModified, 1);
        WriteBytes(file, b);
        ASSERT_TRUE(SnapshotRead(session, file.c_str()).restored);
        ASSERT_TRUE(m.tapeDeck.modified);
        EXPECT_EQ(TapeFlush(m, session.media, host).kind, WriteBackKind::NoFile);
        EXPECT_TRUE(m.tapeDeck.modified) << "kept in memory";
        // A CSAVE after the restore.
        m.config.tapeWriteProtect = false;
        m.romPatches = kBuiltinRomPatches;
        // Stands in for the firmware reaching its tape write routine: the byte to record is in A,
        // the high half of af, so 0x55 is stored. The deck is at position 0, which is why it
        // appears in data[0].
        Z80State s{};
        s.af = 0x55C3;
        s.pc = static_cast<uint16_t>(kBuiltinRomPatches.tapeWriteTrap + 2);
        TapeTrap(m, s);
        ASSERT_EQ(m.tapeDeck.data[0], 0x55);
        // Both ways a tape can leave the deck are tried, an explicit flush and an unload, and the
        // file's two bytes must survive both.
        TapeFlush(m, session.media, host);
        TapeUnload(m, session.media, host);
        EXPECT_EQ(ReadBytes(victim), (std::vector<uint8_t>{9, 9}));
        TapeClear(m, session.media);
    }
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(Snapshot, QuickSnapshotThenQuickRestoreBringsBackThatFile) {
    MakeBusyMachine();
    TapeClear(m, session.media);
    session.media.tapePath.clear();
    // A higher-numbered quick snapshot from an earlier run.
    session.media.lastQuickSnapshot.clear();
    ASSERT_TRUE(SnapshotWrite(session, dir.File("korvex50.mrx").c_str()));
    // Changing one byte between the two saves makes the files distinguishable after the restore.
    MemWrite(m, 0x4000, 0x77);
    QuickOutcome o = QuickSnapshot(session, nullptr);
    ASSERT_TRUE(o.written);
    // The quick snapshot gets number 01 although 50 exists, so the highest number is not the
    // latest file. The restore therefore has to follow lastQuickSnapshot.
    EXPECT_EQ(session.media.lastQuickSnapshot.string(), dir.File("korvex01.mrx"));
    EXPECT_STREQ(o.title, "New snapshot saved");
    MemWrite(m, 0x4000, 0x00);
    ASSERT_TRUE(QuickRestore(session, runOptions).restored);
    EXPECT_EQ(MemRead(m, 0x4000), 0x77) << "F8 restores what F11 wrote, not korvex50";
    EXPECT_FALSE(session.pause.paused);
}

TEST_F(Snapshot, QuickRestoreFallsBackToTheHighestNumberedFile) {
    // With no remembered file the restore has to search the directory, which is still empty for
    // the first call.
    session.media.lastQuickSnapshot.clear();
    SnapshotReadResult none = QuickRestore(session, runOptions);
    EXPECT_FALSE(none.restored) << "nothing to restore";
    EXPECT_EQ(none.error, "") << "which is not an error";
    MemWrite(m, 0x4000, 0x11);
    // The two files hold different bytes at 0x4000 and the higher number is written last; 0x22
    // afterwards means that korvex12 was chosen.
    ASSERT_TRUE(SnapshotWrite(session, dir.File("korvex03.mrx").c_str()));
    MemWrite(m, 0x4000, 0x22);
    ASSERT_TRUE(SnapshotWrite(session, dir.File("korvex12.mrx").c_str()));
    MemWrite(m, 0x4000, 0x00);
    ASSERT_TRUE(QuickRestore(session, runOptions).restored);
    EXPECT_EQ(MemRead(m, 0x4000), 0x22);
    // The file found by the search becomes the remembered one, as if it had just been saved, so
    // the next quick restore goes straight to it.
    EXPECT_EQ(session.media.lastQuickSnapshot.string(), dir.File("korvex12.mrx"));
    // A quick file cut short (a write that was killed) is refused, and the
    // result says why, for the front end to show.
    WriteBytes(dir.File("korvex12.mrx"), std::vector<uint8_t>(1000, 0));
    MemWrite(m, 0x4000, 0x33);
    SnapshotReadResult cut = QuickRestore(session, runOptions);
    EXPECT_FALSE(cut.restored);
    EXPECT_NE(cut.error.find("is cut short: 1000 bytes"), std::string::npos) << cut.error;
    // 0x33 is still there: a refused file leaves memory alone, and the restore does not quietly
    // turn to korvex03, which would have brought back 0x11.
    EXPECT_EQ(MemRead(m, 0x4000), 0x33);
}

// The counters are at namespace scope because the callbacks below are lambdas without captures and
// can reach nothing local to the test.
int presented = 0;
int statusRefreshed = 0;
TEST_F(Snapshot, MenuRestoreRedrawsTheScreenAndTheStatusBar) {
    MemWrite(m, 0x4000, 0x31);
    ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
    MemWrite(m, 0x4000, 0);
    // Reset here so that the setup above does not count.
    presented = statusRefreshed = 0;
    host.presentFrame = [](void*) { ++presented; };
    host.refreshStatusBar = [](void*) { ++statusRefreshed; };
    EXPECT_FALSE(RestoreSnapshotFile(session, dir.File("absent.mrx").c_str(), runOptions).restored);
    // A restore that fails must not redraw, since nothing on the screen has changed.
    EXPECT_EQ(presented, 0);
    ASSERT_TRUE(RestoreSnapshotFile(session, file.c_str(), runOptions).restored);
    EXPECT_EQ(MemRead(m, 0x4000), 0x31);
    EXPECT_EQ(presented, 1) << "one picture after the restore";
    EXPECT_GE(statusRefreshed, 1);
    // Takes the counting callbacks out again once the checks are done.
    host.presentFrame = nullptr;
    host.refreshStatusBar = nullptr;
}

// The WebAssembly build has no PNG writer: the page makes its PNG from the
// canvas.
#ifndef __EMSCRIPTEN__
TEST_F(Snapshot, MenuScreenshotTakesItsFormatFromTheName) {
    ASSERT_TRUE(ScreenshotSave(session, screen, dir.File("menu.png").c_str()));
    ASSERT_TRUE(ScreenshotSave(session, screen, dir.File("menu.bmp").c_str()));
    std::vector<uint8_t> png = ReadBytes(dir.File("menu.png"));
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png[1], 'P');
    // In a PNG the width follows the 8-byte signature, the 4-byte chunk length and the 4-byte
    // chunk type, so it starts at byte 16. It is stored high byte first, unlike the snapshot's own
    // fields.
    EXPECT_EQ(png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19], 336) << "IHDR width";
    EXPECT_EQ(ReadBytes(dir.File("menu.bmp")).size(), 362934u);
}
#endif

TEST_F(Snapshot, QuickScreenshotWritesTheNextBitmap) {
    QuickOutcome o = QuickScreenshot(session, screen, nullptr);
    ASSERT_TRUE(o.written);
    EXPECT_EQ(o.text, dir.File("korvex01.bmp"));
    EXPECT_EQ(ReadBytes(dir.File("korvex01.bmp")).size(), 362934u);
    // Poking the register alone does not change the mode; Ef9345SelectMode has to follow before
    // the picture gets its new width.
    Ef9345PokeRegister(m.ef9345, 8, 0xC0);  // 80 columns
    Ef9345SelectMode(m.ef9345);
    o = QuickScreenshot(session, screen, nullptr);
    ASSERT_TRUE(o.written);
    // Less the usual 54 header bytes the pixel data grows from 362880 to 544320 bytes, half as
    // much again for the 80-column picture at the same height.
    EXPECT_EQ(ReadBytes(dir.File("korvex02.bmp")).size(), 544374u);
}

}  // namespace

// Our block after the tape: the machine goes on exactly where it was saved.
class ExactSnapshot : public Snapshot {
protected:
    // A machine in the middle of things: BASIC started, a line typed into
    // RAM by the firmware, the scheduler's counters and the EF9345's busy
    // time somewhere inside their periods.
    void RunMachine(int calls) {
        for (int k = 0; k < calls; ++k) RunCycles(m, 200);
    }
    // Sets the frequency and its row period before the cold start, so the whole run uses them.
    // 12345 calls of 200 cycles are about 2,469,000 cycles, some 41 frames of 60000 and a part of
    // the next. The tape goes in last, so nothing in the run can move it from position 7.
    void Prepare() {
        m.config.cpuKHz = 3000;
        ApplyLinePeriod(m);
        ColdStart(session);
        RunMachine(12345);
        std::vector<uint8_t> t(50, 0x33);
        ASSERT_TRUE(TapeRestore(m, t.data(), 50, 7, true, false));
    }
    // Another machine in between, so nothing carries over by chance.
    void Scramble() {
        // Settings, RAM size, tape and counters are all changed. The run of 777 calls differs from
        // the one in Prepare, so the scheduler stops at another point of its frame.
        TapeClear(m, session.media);
        SettingsDefaults(session);
        m.ramTop = RamTopFor(0);
        ColdStart(session);
        RunMachine(777);
    }
};

// Runs the same stretch twice, once straight on after saving and once after restoring into another
// machine, and compares the whole states. A counter lost in the file, even by one cycle, would
// shift an interrupt somewhere in the 4,000,000 cycles and show up at the end.
TEST_F(ExactSnapshot, TheRunGoesOnAsIfNeverSaved) {
    Prepare();
    ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
    const uint16_t savedPc = m.cpu.pc;
    RunMachine(20000);
    const std::vector<uint8_t> straight = SaveStateCapture(m, kStateWhole);

    Scramble();
    // A marked value, so that finding savedPc again cannot come from the machine in between.
    m.cpu.pc = 0x5555;
    SnapshotReadResult r = SnapshotRead(session, file.c_str());
    ASSERT_TRUE(r.restored);
    EXPECT_EQ(r.note, "") << "the block is taken";
    EXPECT_TRUE(r.exact) << "no cold start";
    EXPECT_EQ(m.cpu.pc, savedPc);
    EXPECT_EQ(m.tapeDeck.length, 50);
    RunMachine(20000);
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == straight) << "the run after the restore differs";
}

// An external ROM (choice 2): an exact restore takes the image in force and
// its patches from the state, whatever the ROM file holds by then; a
// snapshot without its block cold starts from the file as it is now.
TEST_F(ExactSnapshot, AnExternalRomComesBackFromTheStateOrFromItsFile) {
    const std::string rom = dir.File("korvex.rom");
    std::vector<uint8_t> first(basicRom11, basicRom11 + kRomSize);
    // The patch addresses follow the ROM image high byte first: 0x3B48 is appended as 3B 48. Five
    // addresses make ten extra bytes.
    for (uint16_t a : {0x3B48, 0x3AA9, 0x3AF3, 0x1E00, 0x3A81}) {  // read, write, start, jump, ret
        first.push_back(static_cast<uint8_t>(a >> 8));
        first.push_back(static_cast<uint8_t>(a));
    }
    WriteBytes(rom, first);
    session.media.romFile = rom;
    m.config.romChoice = 2;
    // The ROM file and choice have to be in place before this, because the cold start inside
    // Prepare is what loads them.
    Prepare();
    ASSERT_TRUE(RomIsCopyOf(m, basicRom11));
    ASSERT_EQ(m.romPatches.tapeReadTrap, 0x3B48);
    const std::vector<uint8_t> image(m.romImage, m.romImage + kRomSize);
    ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
    const std::vector<uint8_t> withBlock = ReadBytes(file);
    // Replaced after the snapshot was written, so the two restores below can be told apart by
    // which ROM they end up with.
    WriteBytes(rom, std::vector<uint8_t>(basicRom10, basicRom10 + kRomSize));  // another ROM, no patch addresses

    Scramble();
    // Checks that the machine in between runs on a different ROM choice, so the 2 found later
    // comes from the snapshot.
    ASSERT_EQ(m.config.romChoice, 1);
    SnapshotReadResult r = SnapshotRead(session, file.c_str());
    ASSERT_TRUE(r.restored);
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(m.config.romChoice, 2);
    EXPECT_EQ(std::vector<uint8_t>(m.romImage, m.romImage + kRomSize), image) << "the state's image";
    EXPECT_EQ(m.romPatches.tapeReadTrap, 0x3B48);

    Scramble();
    WriteBytes(file, WithoutBlock(withBlock));
    r = SnapshotRead(session, file.c_str());
    ASSERT_TRUE(r.restored);
    EXPECT_FALSE(r.exact);
    EXPECT_EQ(m.config.romChoice, 2);
    EXPECT_TRUE(RomIsCopyOf(m, basicRom10)) << "the file as it is now";
    // The plain ROM file carries no addresses, so the trap is cleared and not left over from the
    // first restore.
    EXPECT_EQ(m.romPatches.tapeReadTrap, 0);
}

TEST_F(ExactSnapshot, ADamagedBlockRestoresAsWithoutOne) {
    struct Case {
        const char* name;
        // Receives the whole file and the offset of the block in it. From there the magic starts
        // at 0, the version is at 8, the payload length at 12, the checksum at 16 and the payload
        // at 20.
        void (*damage)(std::vector<uint8_t>& b, size_t block);
    };
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& b, size_t at) { b[at] ^= 1; }},
        {"version 0", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at + 8, 0); }},
        {"version 1, before the exact processor", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at + 8, 1); }},
        {"version 2, before the sections", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at + 8, 2); }},
        {"length past the end", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at + 12, Get32(b, at + 12) + 1); }},
        {"huge length", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at + 12, 0xFFFFFFF0u); }},
        {"checksum", [](std::vector<uint8_t>& b, size_t at) { b[at + 16] ^= 0x80; }},
        {"payload byte", [](std::vector<uint8_t>& b, size_t) { b[b.size() - 3] ^= 0x10; }},
        {"cut short", [](std::vector<uint8_t>& b, size_t) { b.resize(b.size() - 10); }},
        {"header only", [](std::vector<uint8_t>& b, size_t at) { b.resize(at + 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare();
        ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
        std::vector<uint8_t> b = ReadBytes(file);
        // The file without its block ends where the block begins, so its size is the block's
        // offset.
        const size_t block = WithoutBlock(b).size();
        // Requires payload after the 20-byte header, so that the edits above land inside the block
        // and not in the tape.
        ASSERT_GT(b.size(), block + 20);
        c.damage(b, block);
        WriteBytes(file, b);
        // Taken after the file is written and before the machine is scrambled; these are the
        // values the fixed part must bring back.
        const uint16_t savedPc = m.cpu.pc;
        const std::vector<uint8_t> ram(m.ram, m.ram + kRamSize);
        Scramble();
        SnapshotReadResult r = SnapshotRead(session, file.c_str());
        ASSERT_TRUE(r.restored);
        EXPECT_FALSE(r.exact) << "the cold start ran";
        // A damaged block leaves a note, whereas a file that has no block leaves the note empty.
        // That is how a caller can tell the two apart.
        EXPECT_NE(r.note, "");
        EXPECT_EQ(m.cpu.pc, savedPc) << "the fixed part is restored";
        EXPECT_EQ(std::vector<uint8_t>(m.ram, m.ram + kRamSize), ram);
        EXPECT_EQ(m.tapeDeck.length, 50);
    }
}

// The sections of a state, rebuilt from (tag, payload) pairs.
struct Sections {
    // A list in file order and not a map, because tests insert a section in the middle, remove one
    // and add the same tag twice.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> list;

    // Each section is a 4-byte tag, a 4-byte length and the payload. The input must be well
    // formed, as SaveStateCapture returns it, because a length is used as it stands to slice the
    // bytes.
    explicit Sections(const std::vector<uint8_t>& state) {
        for (size_t at = 0; at + 8 <= state.size();) {
            const size_t length = Get32(state, at + 4);
            list.push_back({std::string(state.begin() + at, state.begin() + at + 4),
                            std::vector<uint8_t>(state.begin() + at + 8, state.begin() + at + 8 + length)});
            at += 8 + length;
        }
    }
    // Returns a reference into list, so it must not be kept across an insertion or removal. For an
    // unknown tag the test is marked as failed and the first payload returned, as a reference has
    // to refer to something.
    std::vector<uint8_t>& Payload(const std::string& tag) {
        for (auto& [t, payload] : list)
            if (t == tag) return payload;
        ADD_FAILURE() << "no section " << tag;
        return list.front().second;
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        for (const auto& [tag, payload] : list) {
            out.insert(out.end(), tag.begin(), tag.end());
            // Makes room for the length and then fills it in. It is taken from the payload as it
            // is now, so edited sections get a matching length without the test having to care.
            out.resize(out.size() + 4);
            Put32(out, out.size() - 4, static_cast<uint32_t>(payload.size()));
            out.insert(out.end(), payload.begin(), payload.end());
        }
        return out;
    }
};

TEST_F(ExactSnapshot, ABlockOfALaterVersionIsReadForTheFieldsWeKnow) {
    // A later version appends fields to a section and adds sections: a
    // reader takes what it knows and skips the rest.
    Prepare();
    const std::vector<uint8_t> whole = SaveStateCapture(m, kStateWhole);
    Sections later(whole);
    ASSERT_EQ(later.list.size(), 12u);
    // Extra bytes go to the end of a section, where a later version would put new fields; known
    // fields keep their offsets. The new section below goes between MMAP and PORT, so the reader
    // has to step over it by its length.
    later.Payload("SCHD").insert(later.Payload("SCHD").end(), 12, 0xEE);
    later.Payload("TYPE").push_back(0xEE);
    later.list.insert(later.list.begin() + 5, {"NEW!", std::vector<uint8_t>(100, 0xEE)});
    const std::vector<uint8_t> again = later.Bytes();
    Scramble();
    // The media are not in the state: their bytes go back first, as the
    // rewind puts them back.
    std::vector<uint8_t> t(50, 0x33);
    // The position given here is 0 while the captured state has 7. The comparison at the end
    // therefore also proves that the position comes from the state.
    ASSERT_TRUE(TapeRestore(m, t.data(), 50, 0, true, false));
    std::string why;
    // The version passed is one higher than the current one, which is what allows surplus bytes
    // and an unknown tag.
    ASSERT_TRUE(SaveStateRestore(m, again.data(), again.size(), kSaveStateVersion + 1, kStateWhole, &why)) << why;
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == whole);
}

TEST_F(ExactSnapshot, AStateThatBreaksTheSectionRulesIsRefused) {
    // Each edit breaks one rule and the expected message is compared in full, so a state refused
    // for some other reason fails the test.
    struct Case {
        const char* name;
        void (*edit)(Sections& s);
        const char* message;
    };
    const Case cases[] = {
        {"a section missing", [](Sections& s) { s.list.erase(s.list.begin() + 7); }, "no \"Z80 \" section"},
        {"a section twice", [](Sections& s) { s.list.push_back(s.list[8]); }, "two \"VDP \" sections"},
        {"a section shorter than its fields", [](Sections& s) { s.Payload("TAPE").pop_back(); },
         "\"TAPE\": the state ends before its fields do"},
        {"the typed text longer than its section",
         [](Sections& s) {
             std::vector<uint8_t>& typing = s.Payload("TYPE");
             // The text length is at offset 8 and the text would start at 12, where this section
             // ends. A length is checked against the bytes that remain, which is why the message
             // allows at most 0.
             Put32(typing, 8, 5);  // 5 bytes of text, none there
         },
         "\"TYPE\": typed text length 5 is outside -1..0"},
    };
    Prepare();
    const std::vector<uint8_t> whole = SaveStateCapture(m, kStateWhole);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sections edited(whole);
        c.edit(edited);
        const std::vector<uint8_t> state = edited.Bytes();
        std::string why;
        EXPECT_FALSE(SaveStateRestore(m, state.data(), state.size(), kSaveStateVersion, kStateWhole, &why));
        EXPECT_EQ(why, c.message);
        // The state is checked as a whole before any of it is applied; sections that come before
        // the bad one must not have been taken over either.
        EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == whole) << "a refused state changes nothing";
    }
    // Cut inside a section: the last one runs past the end.
    std::string why;
    // CONF takes 8 + 16 = 24 bytes, and the RAM section after it claims 49152. With 1000 bytes in
    // all, the cut falls inside that section.
    EXPECT_FALSE(SaveStateRestore(m, whole.data(), 1000, kSaveStateVersion, kStateWhole, &why));
    EXPECT_EQ(why, "a section runs past the end of the state");
}

// A block sealed with a correct checksum whose state holds a value the
// machine cannot run from: refused with a message naming the field, and the
// file restored as one without a block. Each case writes the value into the
// machine, so the block written is a true one of ours but for that field.
TEST_F(ExactSnapshot, AStateFieldOutOfItsRangeRefusesTheBlock) {
    struct Case {
        const char* field;  // what the message names
        void (*set)(Vg5000& m);
    };
    const Case cases[] = {
        {"scheduler frequency", [](Vg5000& m) { m.periodsKHz = 0; }},
        {"scheduler frequency", [](Vg5000& m) { m.periodsKHz = 40001; }},
        {"frame counter", [](Vg5000& m) { m.frameCounter = INT32_MIN; }},
        {"frame counter", [](Vg5000& m) { m.frameCounter = INT32_MAX; }},
        {"row slot counter", [](Vg5000& m) { m.lineCounter = INT32_MAX; }},
        {"blink counter", [](Vg5000& m) { m.blinkCounter = -1; }},
        {"row slot", [](Vg5000& m) { m.lineIndex = 31; }},
        {"row slot", [](Vg5000& m) { m.lineIndex = INT32_MIN; }},
        {"sound level", [](Vg5000& m) { m.soundLevel = 2; }},
        {"cycle debt", [](Vg5000& m) { m.cycleDebt = -1; }},
        {"elapsed cycles", [](Vg5000& m) { m.elapsedCycles = -1; }},
        {"write floor", [](Vg5000& m) { m.writeFloor = 0x1234; }},
        {"Z80 halted flag", [](Vg5000& m) { m.cpu.halted = 2; }},
        {"Z80 interrupt flags", [](Vg5000& m) { m.cpu.iff = 0x10 | kIffIff1; }},  // a bit of no meaning
        {"EF9345 busy cycles", [](Vg5000& m) { m.ef9345.busyCycles = INT32_MAX; }},
        {"EF9345 blink phase", [](Vg5000& m) { m.ef9345.blinkPhase = 2; }},
        {"EF9345 size state", [](Vg5000& m) { m.ef9345.sizeState[39] = -1; }},
        {"EF9345 latched background", [](Vg5000& m) { m.ef9345.latchedBackground = 8; }},
        {"tape position", [](Vg5000& m) { m.tapeDeck.position = m.tapeDeck.length + 2; }},
        {"tape stall cycles", [](Vg5000& m) { m.tapeStallCycles = -1; }},
        {"SD bit count", [](Vg5000& m) { m.sdCard.bitCount = 8; }},
        {"SD command byte index", [](Vg5000& m) { m.sdCard.commandIndex = 6; }},
        {"SD response count", [](Vg5000& m) {
             m.sdCard.command[0] = 0x40 + 9;  // CMD9 answers 21 bytes
             m.sdCard.responseCount = 22;
         }},
        {"SD write phase", [](Vg5000& m) { m.sdCard.writePhase = static_cast<SdWritePhase>(4); }},
        {"typing state", [](Vg5000& m) { m.typing.state = 2; }},
        {"typing batch", [](Vg5000& m) { m.typing.batch = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Prepare();
        // Kept so the machine can be repaired after the bad value has been saved.
        const std::vector<uint8_t> sound = SaveStateCapture(m, kStateWhole);
        c.set(m);
        ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
        // Undoes the bad value before anything runs, since Scramble executes cycles on this
        // record. None of the cases touches pc or RAM, so both can be read from the repaired
        // machine and still match the file.
        ASSERT_TRUE(SaveStateRestore(m, sound.data(), sound.size(), kSaveStateVersion, kStateWhole));
        const uint16_t savedPc = m.cpu.pc;
        const std::vector<uint8_t> ram(m.ram, m.ram + kRamSize);
        Scramble();
        SnapshotReadResult r = SnapshotRead(session, file.c_str());
        ASSERT_TRUE(r.restored);
        const std::string& note = r.note;
        // The note has to name the field, not just report a refusal, so a block turned down for
        // another reason does not pass.
        EXPECT_NE(note.find(std::string(c.field) + " "), std::string::npos) << note;
        EXPECT_FALSE(r.exact) << "the cold start ran";
        EXPECT_EQ(m.cpu.pc, savedPc) << "the fixed part is restored";
        EXPECT_EQ(std::vector<uint8_t>(m.ram, m.ram + kRamSize), ram);
        // The machine runs from the cold start's periods: frames keep coming.
        const uint32_t interrupts = m.frameInterrupts;
        RunMachine(1300);  // 260,000 cycles, more than 4 frames at 3,000 kHz
        EXPECT_GE(m.frameInterrupts - interrupts, 4u);
    }
}

TEST_F(ExactSnapshot, PeriodsAndWhatACallLeavesAreNotTakenFromTheWriter) {
    // The periods follow from the frequency and the row slot, and what a
    // call leaves of itself means nothing after it: whatever the writing
    // record held there, the block is taken and the machine runs from the
    // periods of its frequency.
    struct Case {
        const char* name;
        void (*set)(Vg5000& m);
    };
    const Case cases[] = {
        {"frame period 2^31", [](Vg5000& m) { m.framePeriod = INT32_MIN; }},
        {"frame period INT32_MAX", [](Vg5000& m) { m.framePeriod = INT32_MAX; }},
        {"blink period 0", [](Vg5000& m) { m.blinkPeriod = 0; }},
        {"row slot period INT32_MAX", [](Vg5000& m) { m.linePeriod = INT32_MAX; }},
        {"sound mark", [](Vg5000& m) { m.soundMark = INT32_MIN; }},
        {"slice budget", [](Vg5000& m) { m.sliceBudget = INT32_MAX; }},
        {"Z80 cycle count", [](Vg5000& m) { m.cpu.cycleCount = INT32_MIN; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare();
        c.set(m);
        ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
        Scramble();
        SnapshotReadResult r = SnapshotRead(session, file.c_str());
        ASSERT_TRUE(r.restored);
        EXPECT_TRUE(r.exact) << r.note;
        // The periods are computed again from the 3000 kHz: 60000 cycles for a frame and 1,500,000
        // for a blink. What the file held for them is ignored and does not refuse the block.
        EXPECT_EQ(m.framePeriod, 3000 * 20);
        EXPECT_EQ(m.blinkPeriod, 3000 * 500);
        // 60000 does not divide by 31, as 31 * 1935 = 59985, so the length of a slot is asked for
        // by its index and not taken as one quotient.
        EXPECT_EQ(m.linePeriod, MachineRowSlotCycles(m.framePeriod, m.lineIndex));
        EXPECT_EQ(m.soundMark, 0);
        EXPECT_EQ(m.sliceBudget, 0);
        EXPECT_EQ(m.cpu.cycleCount, 0);
        const uint32_t interrupts = m.frameInterrupts;
        RunMachine(1300);
        EXPECT_GE(m.frameInterrupts - interrupts, 4u);
    }
}

// Stricter than the fixed part of a snapshot: there a frequency of 399 becomes 400, while here the
// state is refused and the machine left as it was.
TEST_F(ExactSnapshot, AWholeStateOutOfItsRangeIsRefused) {
    // The whole machine, as the rewind keeps it, with its settings.
    struct Case {
        const char* field;
        void (*set)(Vg5000& m);
    };
    const Case cases[] = {
        {"ROM choice", [](Vg5000& m) { m.config.romChoice = 3; }},
        {"frequency", [](Vg5000& m) { m.config.cpuKHz = 399; }},
        {"RAM extension", [](Vg5000& m) { m.config.ramExtension = -1; }},
        {"RAM top", [](Vg5000& m) { m.ramTop = 0xBFFF; }},  // with 16K + 32K
    };
    Prepare();
    m.config.ramExtension = 2;
    m.ramTop = RamTopFor(2);
    const std::vector<uint8_t> good = SaveStateCapture(m, kStateWhole);
    std::string why;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Starts each case from the same good state, so one case's value cannot cause the refusal
        // in the next.
        ASSERT_TRUE(SaveStateRestore(m, good.data(), good.size(), kSaveStateVersion, kStateWhole, &why)) << why;
        c.set(m);
        const std::vector<uint8_t> state = SaveStateCapture(m, kStateWhole);
        // The bad value is now in the captured bytes but no longer in the machine, so the last
        // comparison can tell whether the refused restore changed anything.
        ASSERT_TRUE(SaveStateRestore(m, good.data(), good.size(), kSaveStateVersion, kStateWhole, &why)) << why;
        // Emptied so that the message examined below must come from the refusal.
        why.clear();
        EXPECT_FALSE(SaveStateRestore(m, state.data(), state.size(), kSaveStateVersion, kStateWhole, &why));
        EXPECT_NE(why.find("\"CONF\": " + std::string(c.field) + " "), std::string::npos) << why;
        EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == good) << "a refused state changes nothing";
    }
}

TEST_F(ExactSnapshot, TheStateIsLaidOutAsTheReadmeSays) {
    // What a tool reading the format relies on: the sections in their
    // order and sizes, and fields at their documented places.
    Prepare();
    // Puts some text into the typing queue, so that the TYPE section has its variable part: 12
    // bytes of fields and 2 of text.
    m.typing.state = 1;
    LoadTypingText(m, "AB");
    const std::vector<uint8_t> state = SaveStateCapture(m, kStateWhole);
    Sections s(state);
    // Sizes are payloads, without the 8 header bytes. The order counts too, since other tests here
    // reach sections by index: 7 is the Z80 and 8 the video processor.
    const std::pair<const char*, size_t> layout[] = {
        {"CONF", 16},  {"RAM ", 49152}, {"VRAM", 16384}, {"PALT", 64}, {"MMAP", 16399}, {"PORT", 256},
        {"SCHD", 40},  {"Z80 ", 35},    {"VDP ", 197},   {"TAPE", 10}, {"SDSP", 23},    {"TYPE", 12 + 2},
    };
    ASSERT_EQ(s.list.size(), std::size(layout));
    for (size_t k = 0; k < s.list.size(); ++k) {
        EXPECT_EQ(s.list[k].first, layout[k].first);
        EXPECT_EQ(s.list[k].second.size(), layout[k].second) << layout[k].first;
    }
    EXPECT_EQ(Get32(s.Payload("CONF"), 4), 3000u);
    const std::vector<uint8_t>& schd = s.Payload("SCHD");
    EXPECT_EQ(Get32(schd, 0), 3000u);
    EXPECT_EQ(static_cast<int32_t>(Get32(schd, 4)), m.frameCounter);
    EXPECT_EQ(static_cast<int32_t>(Get32(schd, 8)), m.lineIndex);
    EXPECT_EQ(Get32(schd, 36), m.frameInterrupts);
    const std::vector<uint8_t>& z80 = s.Payload("Z80 ");
    // pc and iff are at 12 and 24, the same places as in the 27-byte Z80 image of the fixed part.
    // This section goes on to 35 bytes, with wz as its last two.
    EXPECT_EQ(z80[12] | z80[13] << 8, m.cpu.pc);
    EXPECT_EQ(z80[24], m.cpu.iff);
    EXPECT_EQ(z80[33] | z80[34] << 8, m.cpu.wz);
    // The position that Prepare gave the deck. The tape's bytes are not part of the state, which
    // is why this section has just 10 bytes.
    EXPECT_EQ(Get32(s.Payload("TAPE"), 0), 7u);
    const std::vector<uint8_t>& typing = s.Payload("TYPE");
    EXPECT_EQ(Get32(typing, 8), 2u);
    EXPECT_EQ(std::string(typing.begin() + 12, typing.end()), "AB");
}

TEST_F(ExactSnapshot, ARestoreDrawsThePictureOfTheRestoredScreen) {
    // The picture is not in the block: the restore draws it into the
    // presenter from the video processor it restored, as the saving machine
    // would draw it then, and the drawing changes nothing of the machine.
    Prepare();
    ASSERT_TRUE(SnapshotWrite(session, file.c_str()));
    const std::vector<uint8_t> before = SaveStateCapture(m, kStateWhole);
    RedrawScreen(m, runOptions);
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == before) << "drawing changes nothing of the machine";
    // Copied before Scramble, because the frame buffer is shared and the restore draws into the
    // same one.
    const std::vector<uint32_t> shown(std::begin(screen.pixels), std::end(screen.pixels));
    Scramble();
    // Wipes the picture with one colour, so an equal picture afterwards must have been drawn by
    // the restore and cannot be the old one left standing.
    std::fill(std::begin(screen.pixels), std::end(screen.pixels), 0x5A5A5Au);
    FrameBufferForget(screen);
    ASSERT_TRUE(RestoreSnapshotFile(session, file.c_str(), runOptions).exact);
    EXPECT_TRUE(SaveStateCapture(m, kStateWhole) == before);
    EXPECT_TRUE(std::vector<uint32_t>(std::begin(screen.pixels), std::end(screen.pixels)) == shown);
}
