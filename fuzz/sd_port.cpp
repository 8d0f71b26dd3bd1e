// Any sequence of port 0xF0 writes and reads against a small card: no access
// outside the image, and reads always carry the latch in bits 1-7.
#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/storage/sd_card.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    if (size < 1) return 0;
    // The first byte sizes the image (0-255 sectors' worth of 4 bytes).
    static uint8_t image[1024];
    for (size_t i = 0; i < sizeof image; ++i) image[i] = static_cast<uint8_t>(i);
    std::string path = FuzzWriteFile("card.sd", image, data[0] * 4u);
    FuzzSession().media.sdPath = path.c_str();
    m.sdCard.sdModified = false;
    SdReload(m, FuzzSession().media, FuzzSession().host);
    FUZZ_CHECK(m.sdCard.sdSize == 3072 + data[0] * 4);
    // Each input byte is one write; bit 0 asks for a read after it, so long
    // command streams come from few bytes when combined with repeats.
    for (size_t i = 1; i < size; ++i) {
        uint8_t v = data[i];
        int repeat = (v & 0x0C) == 0x0C ? 64 : 1;
        for (int r = 0; r < repeat; ++r) {
            PortOut(m, 0xF0, static_cast<uint8_t>(v & ~0x02));
            PortOut(m, 0xF0, v);
            if (v & 1) FUZZ_CHECK((PortIn(m, 0xF0) & 0xFE) == (v & 0xFE));
        }
        FUZZ_CHECK(m.sdCard.bitCount <= 7 && m.sdCard.commandIndex <= 6);
    }
    m.sdCard.sdModified = false;  // never write the fuzz image back
    return 0;
}
