// Any .sd image as the DOS sees it: the machine starts with the image in the
// SD interface and BASIC lists the disk and loads the file "A"; whatever
// the volume, the catalogue and the sectors say, the card stays in its
// image and the run ends.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/machine/run.h"
#include "core/shell/cold_start.h"
#include "core/shell/settings_file.h"
#include "core/storage/sd_card.h"
#include "core/z80/z80.h"
#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vg5000& m = FuzzMachine();
    static const bool moved = chdir(FuzzDirectory().c_str()) == 0;  // no korvex.rom of the user's
    FUZZ_CHECK(moved);
    std::string path = FuzzWriteFile("disk.sd", data, size);
    m.sdCard.sdModified = false;
    SettingsDefaults(FuzzSession());
    m.config.sdInterface = true;
    m.config.ramExtension = 2;
    m.config.romChoice = 1;
    FuzzSession().media.tapePath.clear();
    m.ramTop = RamTopFor(2);
    FuzzSession().media.sdPath = path.c_str();
    ColdStart(FuzzSession());
    FUZZ_CHECK(m.sdCard.sdImage != nullptr && m.sdCard.sdSize == 3072 + static_cast<int32_t>(size));
    LoadTypingText(m, "DIR\rDLOAD \"A\"\r");
    m.typing.state = 1;
    RunSink mute = {nullptr, nullptr, 0};
    for (int k = 0; k < 4; ++k) RunFor(m, 5000, mute);
    FUZZ_CHECK(m.sdCard.sdSize == 3072 + static_cast<int32_t>(size));
    FUZZ_CHECK(m.sdCard.bitCount <= 7 && m.sdCard.commandIndex <= 6);
    TypingRelease(m);
    m.typing.state = 0;
    m.sdCard.sdModified = false;  // never write the fuzz image back
    return 0;
}
