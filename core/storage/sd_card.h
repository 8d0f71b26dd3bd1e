// The VY5040's SD card in SPI mode, driven one bit per access of port 0xF0:
//   write: bit 1 clock, bit 7 data to the card
//   read:  bit 0 data from the card, bits 1-7 the last value written
// The card buffer is a synthesised volume of 3,072 bytes (boot sector,
// directory, DISK.SEL) followed by the .sd image, which the DOS sees as the
// file DISKA.SD starting at sector 6.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/machine/devices.h"
#include "core/machine/sd_spi.h"
#include "core/storage/storage_hooks.h"

struct Vg5000;

// The synthesised first 3,072 bytes of the card.
void SdBuildVolume(uint8_t out[kSdVolumeBytes]);

// What loading an image gave: why it was not loaded (empty when it was);
// outOfMemory when the image could not be held (the slot keeps its name,
// with an empty card, until unloaded).
struct MediumLoad {
    std::string error;
    bool outOfMemory = false;
};
// A cold start: the image in the slot is written back unasked (a file
// changed on disk keeps its contents, the image goes beside it), then
// media.sdPath is read again, or only the card reset when written
// sectors could not be saved.
MediumLoad SdReload(Vg5000& m, Media& media, const HostInterface& host);
// The file the front end chose (the load command, a drop): the image in
// the slot is unloaded first (SdUnload). With create, a missing file is
// made as an empty image.
MediumLoad SdLoadFile(Vg5000& m, Media& media, const HostInterface& host, std::filesystem::path path,
                      bool create);
// Writes back unasked (as SdReload), then empties the slot.
void SdUnload(Vg5000& m, Media& media, const HostInterface& host);
// Writes the image part (bytes 3072 on) back when modified, atomically, to
// the file loaded (links were followed at load, never again). A file
// changed on disk since (or replaced by a link) is left alone: the result
// says Changed and the front end calls again with the user's answer
// (Beside: a new STEM-korvex.EXT beside it). The outcome goes to
// host.files; a failure keeps sdModified set. Says what it did.
WriteBackResult SdWriteBack(Vg5000& m, Media& media, const HostInterface& host, const WriteBackAnswer& answer = {});

// Status bar text: "%04d/%04d name" in KB, empty with no image.
std::string SdStatusText(Vg5000& m, const Media& media);
