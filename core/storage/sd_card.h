// The VY5040's SD card in SPI mode, driven one bit per access of port 0xF0:
//   write: bit 1 clock, bit 7 data to the card
//   read:  bit 0 data from the card, bits 1-7 the last value written
// The card buffer is a synthesised volume of 3,072 bytes (boot sector,
// directory, DISK.SEL) followed by the .sd image, which the DOS sees as the
// file DISKA.SD starting at sector 6.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kSdVolumeBytes = 3072;
constexpr int32_t kSdSectorBytes = 512;

enum SdWritePhase : uint8_t {
    kSdWriteNone,
    kSdWriteToken,     // after CMD24's R1: waiting for the 0xFE start token
    kSdWriteData,      // 512 data bytes, then two CRC bytes
    kSdWriteResponse,  // data-response token 0x05 being sent
};

struct SdCard {
    uint8_t* sdImage;  // sdSize bytes
    int32_t sdSize;
    bool sdModified;
    int32_t sdAddress;  // byte address of the next data byte
    uint8_t clockLevel;
    uint8_t mosiLatch;  // data bit latched at the previous rising edge
    uint8_t shiftIn;    // bits received, most recent in bit 0
    uint8_t bitCount;
    bool waitingForCommand;
    uint8_t command[6];
    uint8_t commandIndex;
    uint8_t outByte;
    int32_t responseCount;
    SdWritePhase writePhase;
};

extern SdCard sdCard;

// The synthesised first 3,072 bytes of the card.
void SdBuildVolume(uint8_t out[kSdVolumeBytes]);

void SdPortWrite(uint8_t value);
uint8_t SdPortRead(uint8_t latch);

// interactive: the load command (asks for a file, creates a missing one);
// otherwise a cold start reloading settings.sdPath, or only resetting the
// card when written sectors could not be saved.
void SdLoad(bool interactive);
// Why the last SdLoad found no image ("is a FIFO, not a regular file"),
// empty after one that worked.
extern std::string sdLoadError;
void SdUnload();
// Writes the image part (bytes 3072 on) back when modified, atomically, to
// the file loaded (links were followed at load, never again). A file changed
// on disk since (or replaced by a link) is left alone: the image goes to a
// new STEM-korvex.EXT beside it. The outcome goes to fileReportHook; a
// failure keeps sdModified set.
void SdWriteBack();

// Status bar text: "%04d/%04d name" in KB, empty with no image.
std::string SdStatusText();
