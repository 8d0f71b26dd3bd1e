// The VY5040's SD card in SPI mode, driven one bit per access of port 0xF0:
//   write: bit 1 clock, bit 7 data to the card
//   read:  bit 0 data from the card, bits 1-7 the last value written
// The card buffer is a synthesised volume of 3,072 bytes (boot sector,
// directory, DISK.SEL) followed by the .sd image, which the DOS sees as the
// file DISKA.SD starting at sector 6.
#pragma once

#include <cstdint>
#include <string>

#include "core/machine/devices.h"
#include "core/machine/sd_spi.h"
#include "core/storage/storage_hooks.h"

struct Vg5000;

// The synthesised first 3,072 bytes of the card.
void SdBuildVolume(uint8_t out[kSdVolumeBytes]);

// interactive: the load command (asks for a file, creates a missing one);
// otherwise a cold start reloading settings.sdPath, or only resetting the
// card when written sectors could not be saved. Returns why no image was
// loaded ("is a FIFO, not a regular file"); empty after one that worked or
// did nothing.
std::string SdLoad(Vg5000& m, Media& media, const HostInterface& host, bool interactive);
void SdUnload(Vg5000& m, Media& media, const HostInterface& host);
// Writes the image part (bytes 3072 on) back when modified, atomically, to
// the file loaded (links were followed at load, never again). A file changed
// on disk since (or replaced by a link) is left alone: the image goes to a
// new STEM-korvex.EXT beside it. The outcome goes to host.files; a
// failure keeps sdModified set. Says what it did.
WriteBackResult SdWriteBack(Vg5000& m, Media& media, const HostInterface& host);

// Status bar text: "%04d/%04d name" in KB, empty with no image.
std::string SdStatusText(Vg5000& m);
