// The scheduler: the only place where emulated time passes. Events are due
// when their counter is strictly above the period; the period is subtracted
// so surpluses carry over. Order per call: frame interrupt, row slot, blink.
#include "core/ef9345/ef9345.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"

int RunCycles(int budget) {
    machine.soundAccumulator = 0;
    int32_t elapsed = 0;
    if (bool (*hook)() = frontEnd.beforeInstruction) {
        while (elapsed < budget && !hook()) {
            int32_t level = machine.soundLevel;
            int32_t cycles = 1 - Z80Execute(cpu, machine.bus, 1);
            elapsed += cycles;
            machine.soundAccumulator += cycles * level;
        }
    } else {
        while (elapsed < budget) {
            int32_t level = machine.soundLevel;
            int32_t cycles = 1 - Z80Execute(cpu, machine.bus, 1);
            elapsed += cycles;
            machine.soundAccumulator += cycles * level;
        }
    }

    if (ef9345.busyCycles > 0) ef9345.busyCycles -= elapsed;

    machine.frameCounter += elapsed;
    if (machine.frameCounter > machine.framePeriod) {
        machine.frameCounter -= machine.framePeriod;
        ++machine.frameInterrupts;
        Z80Interrupt(cpu, machine.bus, 0xFF);
    }

    machine.lineCounter += elapsed;
    if (machine.lineCounter > machine.linePeriod) {
        machine.lineCounter -= machine.linePeriod;
        RenderLine(machine.lineIndex);
        machine.lineIndex += 1;
        if (machine.lineIndex > 30) {
            machine.lineIndex = 0;
            if (frontEnd.presentFrame) frontEnd.presentFrame();
        }
    }

    machine.blinkCounter += elapsed;
    if (machine.blinkCounter > machine.blinkPeriod) {
        machine.blinkCounter -= machine.blinkPeriod;
        Ef9345ToggleBlink();
    }
    return 0;
}
