// The VY5040's SD card in SPI mode, driven one bit per access of port 0xF0:
//   write: bit 1 clock, bit 7 data to the card
//   read:  bit 0 data from the card, bits 1-7 the last value written
// The card's bytes and protocol state are SdCard (core/machine/devices.h);
// core/storage/sd_card.h loads and writes back its image file.
#pragma once

#include <cstdint>

struct Vg5000;
struct SdCard;
struct StateWriter;
struct StateReader;

void SdPortWrite(Vg5000& m, uint8_t value);
// Without a card in the slot (SdCard::inserted) a read gives latch back.
uint8_t SdPortRead(Vg5000& m, uint8_t latch);
// The protocol state back to idle (a fresh card, the same bytes).
void SdResetCard(Vg5000& m);
// The card's SPI state in a machine state (core/files/state_io.h), not its
// image. A read refuses counts and indexes out of range.
void SdCardStateFields(const SdCard& d, StateWriter& w);
void SdCardStateFields(SdCard& d, StateReader& r);
