// The DOS's entry points called as a program would call them, on the machine
// of this process with the card model behind port F0h: results in the
// registers, in RAM, in the card's image and in the image file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ef9345/screen_text.h"
#include "core/keyboard/key_events.h"
#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "core/shell/settings_file.h"
#include "core/storage/sd_card.h"
#include "core/storage/sd_disk.h"
#include "core/z80/z80.h"
#include "tests/support/machine_record.h"
#include "tests/support/temp_dir.h"

namespace {

// Fixed entries of the DOS.
constexpr uint16_t kInit = 0xE008, kDir = 0xE00B, kFind = 0xE00E, kLoad = 0xE011, kSave = 0xE014,
                   kKill = 0xE017, kErrMsg = 0xE01A, kRead = 0xE01D, kWrite = 0xE020;
// Error codes.
constexpr int kOk = 0, kNoCard = 1, kNotFound = 3, kFull = 4, kBadName = 5, kMemory = 6;

constexpr uint16_t kReturn = 0x6000;  // JR $: where a call comes back to
constexpr uint16_t kName = 0x6010;    // the name argument
constexpr uint16_t kStack = 0x7F00;
// Enough for the slowest call here (a few sectors with their checks).
constexpr long long kCycleLimit = 400'000'000;
// Where Call gives up; lower to cut a call short as a break would.
long long callLimit = kCycleLimit;

struct CallResult {
    bool returned = false;
    int a = -1;
    bool carry = false;
    uint16_t bc = 0, de = 0, hl = 0, ix = 0, iy = 0;
    long long cycles = 0;
};

class Dos : public MachineTest {
protected:
    TempDir temp;
    std::string image = temp.path + "/disk.sd";

    void TearDown() override {
        callLimit = kCycleLimit;
        SdUnload(m, session.media, host);
        m.config.sdInterface = false;
        MachineMapMemory(m);
    }

    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A cold start with the interface on, 48 KB of RAM and the image at
    // `image` (none when withImage is false), left at the ROM's prompt.
    void Boot(bool withImage = true) {
        SettingsDefaults(session);
        m.config.romChoice = 1;
        m.config.ramExtension = 2;
        m.config.sdInterface = true;
        MachineMapMemory(m);
        session.media.tapePath.clear();
        session.media.sdPath = withImage ? image.c_str() : "";
        m.ramTop = RamTopFor(m.config.ramExtension);
        m.writeFloor = 0x4000;
        ColdStart(session);
        KeyEvent(m, 0, 0);  // CTRL held at start: the ROM's own command line
        for (int n = 0; n < 4000; ++n) RunCycles(m, 200);
        KeyEvent(m, 0, 1);
        for (int n = 0; n < 2000; ++n) RunCycles(m, 200);
        MemWrite(m, kReturn, 0x18);
        MemWrite(m, kReturn + 1, 0xFE);
    }

    void PutName(const std::string& name) {
        for (size_t i = 0; i <= name.size(); ++i) MemWrite(m, static_cast<uint16_t>(kName + i), i < name.size() ? name[i] : 0);
    }

    // Calls a DOS entry with the registers given, as CALL would, and runs
    // until it returns (or the cycle limit passes).
    CallResult Call(uint16_t entry, uint8_t a = 0, uint16_t hl = 0, uint16_t de = 0, uint16_t bc = 0,
                    uint16_t ix = kName, uint16_t iy = 0x5A5A) {
        m.cpu.sp = kStack - 2;
        MemWrite(m, m.cpu.sp, Lo(kReturn));
        MemWrite(m, static_cast<uint16_t>(m.cpu.sp + 1), Hi(kReturn));
        m.cpu.af = static_cast<uint16_t>(a << 8);
        m.cpu.hl = hl;
        m.cpu.de = de;
        m.cpu.bc = bc;
        m.cpu.ix = ix;
        m.cpu.iy = iy;
        m.cpu.pc = entry;
        CallResult r;
        while (r.cycles < callLimit) {
            RunCycles(m, 2000);  // at least 2000 cycles, at most one instruction more
            r.cycles += 2000;
            if (m.cpu.pc == kReturn && m.cpu.sp == kStack) {
                r.returned = true;
                break;
            }
        }
        r.a = Hi(m.cpu.af);
        r.carry = m.cpu.af & 1;
        r.bc = m.cpu.bc;
        r.de = m.cpu.de;
        r.hl = m.cpu.hl;
        r.ix = m.cpu.ix;
        r.iy = m.cpu.iy;
        return r;
    }

    void Poke(uint16_t address, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) MemWrite(m, static_cast<uint16_t>(address + i), bytes[i]);
    }
    std::vector<uint8_t> Peek(uint16_t address, size_t count) {
        std::vector<uint8_t> out(count);
        for (size_t i = 0; i < count; ++i) out[i] = MemRead(m, static_cast<uint16_t>(address + i));
        return out;
    }
    // A recognisable block: no two neighbouring sectors alike, no zero run.
    static std::vector<uint8_t> Pattern(size_t count, int seed) {
        std::vector<uint8_t> out(count);
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 512 * 13 + seed * 31 + 1);
        return out;
    }

    CallResult Save(const std::string& name, uint16_t start, uint16_t length, uint8_t type = 2) {
        PutName(name);
        return Call(kSave, type, start, length);
    }
    CallResult Load(const std::string& name, uint16_t destination) {
        PutName(name);
        return Call(kLoad, 0, destination);
    }
    CallResult Kill(const std::string& name) {
        PutName(name);
        return Call(kKill);
    }
    CallResult Find(const std::string& name) {
        PutName(name);
        return Call(kFind);
    }

    // The catalogue as the card holds it now.
    SdDiskCatalogue Catalogue() {
        SdDiskCatalogue c;
        SdDiskParse(m.sdCard.sdImage + kSdVolumeBytes, static_cast<size_t>(m.sdCard.sdSize - kSdVolumeBytes), c);
        return c;
    }
    static const SdDiskEntry* FindEntry(const SdDiskCatalogue& c, const std::string& name) {
        for (int i = 0; i < c.fileCount; ++i)
            if (name == c.files[i].name) return &c.files[i];
        return nullptr;
    }
    std::string MessageFor(int code) {
        CallResult r = Call(kErrMsg, static_cast<uint8_t>(code));
        std::string text;
        for (uint16_t p = r.hl; MemRead(m, p) != 0 && text.size() < 40; ++p) text += static_cast<char>(MemRead(m, p));
        return text;
    }
};

// The call came back with the error code (0: success, carry clear).
testing::AssertionResult Returned(const CallResult& r, int code) {
    if (!r.returned) return testing::AssertionFailure() << "no return within the cycle limit";
    if (r.a != code || r.carry != (code != 0))
        return testing::AssertionFailure() << "A = " << r.a << ", carry " << r.carry << "; expected " << code;
    return testing::AssertionSuccess();
}
#define EXPECT_DOS(r, code) EXPECT_TRUE(Returned((r), (code)))

TEST_F(Dos, TheImageStartsWithItsSignatureAndJumpTable) {
    EXPECT_EQ(std::memcmp(sdDosRom, "KVXDOS", 6), 0);
    for (uint16_t entry : {kInit, kDir, kFind, kLoad, kSave, kKill, kErrMsg, kRead, kWrite})
        EXPECT_EQ(sdDosRom[entry - 0xE000], 0xC3) << std::hex << entry;
}

TEST_F(Dos, WithoutAnImageEveryCallSaysNoCardAndReturns) {
    Boot(false);
    for (uint16_t entry : {kInit, kDir, kFind, kLoad, kSave, kKill}) {
        PutName("PROG");
        CallResult r = Call(entry, 1, 0x8000, 16);
        EXPECT_DOS(r, kNoCard);
        // Far below a second of the machine: bounded waits, no hang.
        EXPECT_LT(r.cycles, 4'000'000) << std::hex << entry;
    }
}

TEST_F(Dos, CallsKeepIxAndIy) {
    WriteFile(image, std::string(8192, '\0'));
    Boot();
    CallResult r = Call(kInit, 0, 0, 0, 0, 0x1234, 0x4321);
    EXPECT_DOS(r, kOk);
    EXPECT_EQ(r.ix, 0x1234);
    EXPECT_EQ(r.iy, 0x4321);
    r = Find("NONE");
    EXPECT_DOS(r, kNotFound);
    EXPECT_EQ(r.ix, kName);
    EXPECT_EQ(r.iy, 0x5A5A);
}

TEST_F(Dos, ErrorMessages) {
    Boot(false);
    const std::pair<int, const char*> cases[] = {
        {1, "No card"},   {2, "Disk error"},    {3, "File not found"}, {4, "Disk full"},
        {5, "Bad file name"}, {6, "Out of memory"}, {99, "DOS error"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(MessageFor(code), text) << code;
}

TEST_F(Dos, DirOnEmptyDisks) {
    // An empty file, an all-zero image and a new image from the host tool.
    struct Case {
        const char* what;
        int zeroBytes;  // -1: made by SdDiskCreate
        const char* summary;
    };
    const Case cases[] = {
        {"empty file", 0, "0 files"},
        {"zero image", 65536, "0 files"},
        {"new disk", -1, "0 files, 127 sectors free"},
    };
    for (const Case& c : cases) {
        SdUnload(m, session.media, host);
        std::remove(image.c_str());
        if (c.zeroBytes >= 0) {
            WriteFile(image, std::string(static_cast<size_t>(c.zeroBytes), '\0'));
        } else {
            std::string error;
            ASSERT_TRUE(SdDiskCreate(image.c_str(), 65536, error)) << error;
        }
        Boot();
        CallResult r = Call(kDir);
        EXPECT_DOS(r, kOk);
        EXPECT_TRUE(ScreenShowsText(m.ef9345, c.summary)) << c.what << "\n" << ScreenText(m.ef9345);
        EXPECT_FALSE(m.sdCard.sdModified) << c.what << ": DIR writes nothing";
    }
}

TEST_F(Dos, SaveFindLoadRoundTripReachesTheFile) {
    WriteFile(image, std::string(65536, '\0'));
    Boot();
    std::vector<uint8_t> data = Pattern(1300, 1);  // three sectors, the last one partly
    Poke(0x8000, data);
    EXPECT_DOS(Save("prog", 0x8000, 1300, 1), kOk);  // lower case is stored as capitals

    CallResult f = Find("PROG");
    EXPECT_DOS(f, kOk);
    EXPECT_EQ(f.de, 1300);
    EXPECT_EQ(f.hl, 0x8000);
    EXPECT_EQ(f.bc >> 8, 1);

    CallResult l = Load("Prog", 0x9000);
    EXPECT_DOS(l, kOk);
    EXPECT_EQ(l.hl, 0x9000);
    EXPECT_EQ(l.de, 1300);
    EXPECT_EQ(Peek(0x9000, 1300), data);
    EXPECT_NE(MemRead(m, 0x9000 + 1300), data[1299] + 7) << "nothing past the length";

    // FFFFh: back to where it was saved from.
    Poke(0x8000, std::vector<uint8_t>(1300, 0));
    l = Load("PROG", 0xFFFF);
    EXPECT_DOS(l, kOk);
    EXPECT_EQ(l.hl, 0x8000);
    EXPECT_EQ(Peek(0x8000, 1300), data);

    // The data and the catalogue on the card, then in the file.
    SdDiskCatalogue c = Catalogue();
    ASSERT_TRUE(c.formatted);
    ASSERT_EQ(c.fileCount, 1);
    EXPECT_STREQ(c.files[0].name, "PROG");
    EXPECT_EQ(c.files[0].start, 1);
    EXPECT_EQ(c.files[0].type, 1);
    EXPECT_EQ(c.files[0].loadAddress, 0x8000);
    ASSERT_TRUE(m.sdCard.sdModified);
    SdWriteBack(m, session.media, host);
    std::string file = ReadFile(image);
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_EQ(std::memcmp(file.data() + 512, data.data(), data.size()), 0);
    EXPECT_EQ(file[512 + 1300], 0) << "the rest of the last sector is zero";
    std::string listing, error;
    ASSERT_TRUE(SdDiskList(image.c_str(), listing, error)) << error;
    EXPECT_NE(listing.find("PROG      BAS     1300  8000       1"), std::string::npos) << listing;

    // After a cold start the file is read from the image file again.
    Boot();
    l = Load("PROG", 0xA000);
    EXPECT_DOS(l, kOk);
    EXPECT_EQ(Peek(0xA000, 1300), data);
}

TEST_F(Dos, TwoFilesKillAndTheFreedPlaceIsUsedAgain) {
    WriteFile(image, std::string(65536, '\0'));
    Boot();
    std::vector<uint8_t> a = Pattern(600, 2), b = Pattern(100, 3), c = Pattern(1000, 4);
    Poke(0x8000, a);
    Poke(0x9000, b);
    Poke(0xA000, c);
    EXPECT_DOS(Save("A", 0x8000, 600), kOk);
    EXPECT_DOS(Save("B", 0x9000, 100), kOk);
    EXPECT_DOS(Call(kDir), kOk);
    EXPECT_TRUE(ScreenShowsText(m.ef9345, "A         BIN   600")) << ScreenText(m.ef9345);
    EXPECT_TRUE(ScreenShowsText(m.ef9345, "B         BIN   100")) << ScreenText(m.ef9345);
    EXPECT_TRUE(ScreenShowsText(m.ef9345, "2 files")) << ScreenText(m.ef9345);

    EXPECT_DOS(Kill("A"), kOk);
    EXPECT_DOS(Find("A"), kNotFound);
    EXPECT_DOS(Kill("A"), kNotFound);
    EXPECT_DOS(Load("B", 0xB000), kOk);
    EXPECT_EQ(Peek(0xB000, 100), b);

    // C needs two sectors: the two A left before B.
    EXPECT_DOS(Save("C", 0xA000, 1000), kOk);
    SdDiskCatalogue cat = Catalogue();
    ASSERT_EQ(cat.fileCount, 2);
    const SdDiskEntry* eb = FindEntry(cat, "B");
    const SdDiskEntry* ec = FindEntry(cat, "C");
    ASSERT_TRUE(eb && ec);
    EXPECT_EQ(ec->start, 1);
    EXPECT_EQ(eb->start, 3);
    EXPECT_DOS(Load("C", 0xC000), kOk);
    EXPECT_EQ(Peek(0xC000, 1000), c);
    EXPECT_DOS(Load("B", 0xB000), kOk);
    EXPECT_EQ(Peek(0xB000, 100), b);
}

TEST_F(Dos, SavingAgainReplacesTheFile) {
    WriteFile(image, std::string(65536, '\0'));
    Boot();
    std::vector<uint8_t> first = Pattern(700, 5), second = Pattern(200, 6);
    Poke(0x8000, first);
    EXPECT_DOS(Save("X", 0x8000, 700), kOk);
    Poke(0x8000, second);
    EXPECT_DOS(Save("X", 0x8000, 200), kOk);
    SdDiskCatalogue cat = Catalogue();
    ASSERT_EQ(cat.fileCount, 1);
    EXPECT_EQ(cat.files[0].length, 200);
    EXPECT_EQ(cat.files[0].start, 3) << "the old data stay until the new are written";
    EXPECT_DOS(Load("X", 0x9000), kOk);
    EXPECT_EQ(Peek(0x9000, 200), second);
}

TEST_F(Dos, FullDisks) {
    // Four sectors: the catalogue and three of data, with the size in the
    // catalogue (host tool) or not known (zero image: found by reading back).
    for (bool sized : {true, false}) {
        SdUnload(m, session.media, host);  // the changed image of the last round stays in its file
        std::remove(image.c_str());
        if (sized) {
            std::string error;
            ASSERT_TRUE(SdDiskCreate(image.c_str(), 2048, error)) << error;
        } else {
            WriteFile(image, std::string(2048, '\0'));
        }
        Boot();
        Poke(0x8000, Pattern(2048, 7));
        EXPECT_DOS(Save("BIG", 0x8000, 1536), kOk) << sized;
        SdDiskCatalogue before = Catalogue();
        EXPECT_DOS(Save("MORE", 0x8000, 1), kFull) << sized;
        EXPECT_DOS(Save("HUGE", 0x8000, 2048), kFull) << sized;
        SdDiskCatalogue after = Catalogue();
        EXPECT_EQ(after.fileCount, 1) << sized;
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << sized;
        EXPECT_DOS(Load("BIG", 0x9000), kOk);
        std::vector<uint8_t> kept = Pattern(2048, 7);
        kept.resize(1536);
        EXPECT_EQ(Peek(0x9000, 1536), kept);
    }
}

TEST_F(Dos, AnEmptyImageFileHoldsNothing) {
    WriteFile(image, "");
    Boot();
    Poke(0x8000, Pattern(10, 8));
    EXPECT_DOS(Save("ONE", 0x8000, 10), kFull);
    EXPECT_DOS(Save("NONE", 0x8000, 0), kFull);  // not even the catalogue
    EXPECT_DOS(Find("ONE"), kNotFound);
}

TEST_F(Dos, TheCatalogueHoldsThirtyOneFiles) {
    WriteFile(image, std::string(65536, '\0'));
    Boot();
    for (int i = 0; i < kSdDiskEntries; ++i) EXPECT_DOS(Save("F" + std::to_string(i), 0x8000, 0), kOk) << i;
    EXPECT_DOS(Save("LAST", 0x8000, 0), kFull);
    EXPECT_DOS(Save("F7", 0x8000, 0), kOk) << "replacing needs no new entry";
    EXPECT_DOS(Kill("F3"), kOk);
    EXPECT_DOS(Save("LAST", 0x8000, 0), kOk);
    EXPECT_EQ(Catalogue().fileCount, kSdDiskEntries);
}

TEST_F(Dos, Names) {
    WriteFile(image, std::string(8192, '\0'));
    Boot();
    struct Case {
        const char* name;
        int saved;       // error of the save
        const char* as;  // catalogue name when saved
    };
    const Case cases[] = {
        {"", kBadName, nullptr},
        {"NINECHARS", kBadName, nullptr},
        {"EIGHTCHR", kOk, "EIGHTCHR"},
        {"A B", kBadName, nullptr},
        {"TAB\t", kBadName, nullptr},
        {"low.er", kOk, "LOW.ER"},
        {"\x80X", kBadName, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_DOS(Save(c.name, 0x8000, 4), c.saved) << c.name;
        if (c.as) {
            EXPECT_NE(FindEntry(Catalogue(), c.as), nullptr) << c.name;
        }
    }
    EXPECT_EQ(Catalogue().fileCount, 2);
}

TEST_F(Dos, LoadsStayInRam) {
    WriteFile(image, std::string(8192, '\0'));
    Boot();
    Poke(0x8000, Pattern(256, 9));
    EXPECT_DOS(Save("F", 0x8000, 256), kOk);
    const std::pair<uint16_t, int> cases[] = {
        {0x4000, kMemory},  // the system's variables and the DOS's own buffer
        {0x47FF, kMemory},
        {0x4800, kOk},
        {0xFF00, kOk},  // ends at FFFFh
        {0xFF01, kMemory},
    };
    for (const auto& [destination, code] : cases) EXPECT_DOS(Load("F", destination), code) << std::hex << destination;
    EXPECT_EQ(Peek(0xFF00, 256), Pattern(256, 9));
}

TEST_F(Dos, RawSectorsAtEveryDistance) {
    // 256 KB: sector 300 lies past the first 64 KB of byte addresses.
    std::string error;
    ASSERT_TRUE(SdDiskCreate(image.c_str(), 256 * 1024, error)) << error;
    Boot();
    for (uint16_t sector : {1, 2, 127, 128, 300, 511}) {
        std::vector<uint8_t> data = Pattern(512, sector);
        Poke(0x8000, data);
        EXPECT_DOS(Call(kWrite, 0, 0x8000, sector), kOk) << sector;
        const uint8_t* onCard = m.sdCard.sdImage + kSdVolumeBytes + sector * 512;
        EXPECT_EQ(std::vector<uint8_t>(onCard, onCard + 512), data) << sector;
        EXPECT_DOS(Call(kRead, 0, 0x9000, sector), kOk) << sector;
        EXPECT_EQ(Peek(0x9000, 512), data) << sector;
    }
    // Sector 0 is the catalogue the host tool wrote.
    EXPECT_DOS(Call(kRead, 0, 0x9000, 0), kOk);
    EXPECT_EQ(std::memcmp(Peek(0x9000, 8).data(), kSdDiskMagic, 8), 0);
    EXPECT_EQ(MemRead(m, 0x9008) | MemRead(m, 0x9009) << 8, 512);
    // Past the end of the image the card keeps nothing.
    EXPECT_DOS(Call(kWrite, 0, 0x8000, 512), kFull);
}

TEST_F(Dos, SectorsPastWhatTheCardCanCountAreRefused) {
    WriteFile(image, std::string(8192, '\0'));
    Boot();
    EXPECT_DOS(Call(kInit), kOk);
    std::vector<uint8_t> volume(m.sdCard.sdImage, m.sdCard.sdImage + kSdVolumeBytes);
    Poke(0x8000, Pattern(512, 11));
    for (uint16_t sector : {0xFFFA, 0xFFFC, 0xFFFF}) {
        EXPECT_DOS(Call(kWrite, 0, 0x8000, sector), kFull) << sector;
        EXPECT_DOS(Call(kRead, 0, 0x9000, sector), kFull) << sector;
    }
    EXPECT_EQ(std::vector<uint8_t>(m.sdCard.sdImage, m.sdCard.sdImage + kSdVolumeBytes), volume)
        << "the card's own sectors are never written";
    EXPECT_DOS(Call(kDir), kOk);
}

TEST_F(Dos, ACallCutShortLeavesTheNextOneWorking) {
    WriteFile(image, std::string(65536, '\0'));
    Boot();
    Poke(0x8000, Pattern(4000, 12));
    EXPECT_DOS(Save("LONG", 0x8000, 4000), kOk);
    CallResult wholeLoad = Load("LONG", 0x9000);
    EXPECT_DOS(wholeLoad, kOk);
    Poke(0xA000, Pattern(3000, 13));
    CallResult wholeSave = Save("OTHER", 0xA000, 3000);
    EXPECT_DOS(wholeSave, kOk);
    // Cut short all along a load (catalogue, multiple-block read) and a save
    // (catalogue, block writes and their checks, catalogue write), as a
    // break would; the calls after it work and the disk keeps its files.
    for (bool saving : {false, true}) {
        for (int percent = 3; percent < 100; percent += 8) {
            std::string what = std::string(saving ? "save" : "load") + " cut at " + std::to_string(percent) + "%";
            // A call's time depends on where the files lie, which the saves
            // change: the cut is taken from the same call run whole just
            // before, on the same disk.
            CallResult whole = saving ? Save("OTHER", 0xA000, 3000) : Load("LONG", 0x9000);
            EXPECT_DOS(whole, kOk) << what;
            callLimit = whole.cycles * percent / 100;
            CallResult r = saving ? Save("OTHER", 0xA000, 3000) : Load("LONG", 0x9000);
            ASSERT_FALSE(r.returned) << what << ": the call should still be running";
            callLimit = kCycleLimit;
            Poke(0x9000, std::vector<uint8_t>(4000, 0));
            EXPECT_DOS(Find("LONG"), kOk) << what;
            EXPECT_DOS(Load("LONG", 0x9000), kOk) << what;
            EXPECT_EQ(Peek(0x9000, 4000), Pattern(4000, 12)) << what;
            EXPECT_DOS(Save("OTHER", 0xA000, 3000), kOk) << what;
            EXPECT_DOS(Load("OTHER", 0xB000), kOk) << what;
            EXPECT_EQ(Peek(0xB000, 3000), Pattern(3000, 13)) << what;
        }
    }
}

// Bits sent to the card by the host side of this test, as the DOS sends them.
void SendBit(Vg5000& m, int bit) {
    uint8_t data = bit ? 0x80 : 0x00;
    PortOut(m, 0xF0, data);
    PortOut(m, 0xF0, data | 0x02);
}
void SendByte(Vg5000& m, uint8_t value) {
    for (int i = 7; i >= 0; --i) SendBit(m, value >> i & 1);
}

TEST_F(Dos, InitFindsTheCardWhateverStateItWasLeftIn) {
    WriteFile(image, std::string(8192, '\0'));
    Boot();
    Poke(0x8000, Pattern(100, 10));
    EXPECT_DOS(Save("KEEP", 0x8000, 100), kOk);
    // Stray bits and idle bytes of every phase, a command cut short, and a
    // multiple-block read left running.
    struct Case {
        int bits;
        int idleBytes;
        bool readRunning;
        int bitsAfter;  // stray bits in the middle of the running read
    };
    std::vector<Case> cases;
    for (int bits = 0; bits < 8; ++bits)
        for (int idle : {0, 3, 5, 6, 7, 13}) cases.push_back({bits, idle, false, 0});
    for (int after = 0; after < 8; ++after) cases.push_back({0, 0, true, after});
    cases.push_back({3, 2, true, 5});
    for (const Case& c : cases) {
        for (int i = 0; i < c.bits; ++i) SendBit(m, i & 1);
        for (int i = 0; i < c.idleBytes; ++i) SendByte(m, 0xFF);
        if (c.readRunning) {
            for (uint8_t b : {0x52, 0x00, 0x00, 0x0C, 0x00, 0x01}) SendByte(m, b);
            for (int i = 0; i < 700; ++i) SendByte(m, 0xFF);
            for (int i = 0; i < c.bitsAfter; ++i) SendBit(m, 1);
        }
        std::string what = std::to_string(c.bits) + " bits, " + std::to_string(c.idleBytes) + " bytes" +
                           (c.readRunning ? ", read running, then " + std::to_string(c.bitsAfter) + " bits" : "");
        EXPECT_DOS(Call(kInit), kOk) << what;
        Poke(0x9000, std::vector<uint8_t>(100, 0));
        EXPECT_DOS(Load("KEEP", 0x9000), kOk) << what;
        EXPECT_EQ(Peek(0x9000, 100), Pattern(100, 10)) << what;
    }
}

}  // namespace
