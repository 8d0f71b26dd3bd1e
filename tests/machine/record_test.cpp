// The machine record holds the emulated machine, and neither its picture
// nor the front end's files and hooks: small enough to be copied, saved and
// kept many times over.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/machine/machine.h"

namespace {

constexpr size_t kRecordLimit = 128 * 1024;

TEST(MachineRecord, TheEmulatedMachineFitsIn128K) {
    std::printf("Vg5000 record: %zu bytes (limit %zu): RAM %zu, ROM image in force %zu, EF9345 %zu (its memory "
                "%zu), Z80 %zu, bus %zu\n",
                sizeof(Vg5000), kRecordLimit, sizeof(Vg5000::ram), sizeof(Vg5000::romImage), sizeof(Ef9345State),
                sizeof(Ef9345State::memory), sizeof(Z80State), sizeof(Z80Bus));
    EXPECT_LE(sizeof(Vg5000), kRecordLimit);
}

}  // namespace
