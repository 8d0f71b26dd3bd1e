// The state of the devices the machine holds: the cassette deck, the SD card
// of the VY5040 interface and the keyboard simulation's typing. Their file
// readers and writers sit above the machine (core/storage, core/keyboard);
// these records are what the machine runs with.
#pragma once

#include <cstdint>

// The cassette deck: the .k7 image in memory (see core/storage/tape_deck.h).
struct TapeDeck {
    bool loaded;
    bool modified;   // the buffer differs from the file
    uint8_t* data;   // the tape image, capacity bytes allocated
    int32_t length;  // valid bytes
    int32_t capacity;
    int32_t position;  // next byte to read or write, 0 .. length + 1
    // When a write was last refused (write-protected), in elapsedCycles; -1
    // never. The warning is said once per save, not once per byte.
    int64_t refusedWriteCycle = -1;
    uint32_t changes = 0;  // counts the changes of the bytes, for copies kept elsewhere
};

constexpr int32_t kSdVolumeBytes = 3072;
constexpr int32_t kSdSectorBytes = 512;

enum SdWritePhase : uint8_t {
    kSdWriteNone,
    kSdWriteToken,     // after CMD24's R1: waiting for the 0xFE start token
    kSdWriteData,      // 512 data bytes, then two CRC bytes
    kSdWriteResponse,  // data-response token 0x05 being sent
};

// The SD card in SPI mode (see core/storage/sd_card.h).
struct SdCard {
    bool inserted;     // an image file is named: without one the port reads its latch
    uint8_t* sdImage;  // sdSize bytes
    int32_t sdSize;
    uint32_t changes = 0;  // counts the changes of the image's bytes, for copies kept elsewhere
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

// The keyboard simulation (see core/keyboard/typing.h).
struct TypingState {
    uint8_t* buffer = nullptr;  // translated text ending with 0; null while idle
    int32_t pos = 0;
    int batch = 256;  // characters per batch: 1 or 256
    int state = 0;    // 0 idle, 1 a batch is due at the next tick, 2 in a batch
    // The batch in progress: characters put in, cycles run since the last
    // one, and the byte held at 0.
    int batchCount = 0;
    int32_t batchWaited = 0;
    uint8_t heldSaved = 0;
    bool holding = false;
};
