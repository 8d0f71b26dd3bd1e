#include "headless/outputs.h"

#include <cstring>

#include "core/machine/machine.h"
#include "core/host/sound.h"
#include "core/z80/disassembler.h"
#include "core/z80/z80.h"
#include "headless/files.h"

static void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) at[k] = static_cast<uint8_t>(value >> (8 * k));
}

static void WavHeader(uint8_t header[44], uint32_t samples) {
    std::memcpy(header, "RIFF", 4);
    PutLe(header + 4, 36 + samples, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe(header + 16, 16, 4);                // format block size
    PutLe(header + 20, 1, 2);                 // PCM
    PutLe(header + 22, 1, 2);                 // mono
    PutLe(header + 24, kSoundSampleRate, 4);  // samples per second
    PutLe(header + 28, kSoundSampleRate, 4);  // bytes per second
    PutLe(header + 32, 1, 2);                 // block alignment
    PutLe(header + 34, 8, 2);                 // bits per sample
    std::memcpy(header + 36, "data", 4);
    PutLe(header + 40, samples, 4);
}

bool WavOpen(WavWriter& wav, const char* path, std::string& reason) {
    wav.file = std::fopen(path, "wb");
    wav.samples = 0;
    if (!wav.file) {
        reason = ErrnoReason("cannot create");
        return false;
    }
    uint8_t header[44];
    WavHeader(header, 0);
    std::fwrite(header, 1, sizeof header, wav.file);
    return true;
}

void WavAppend(WavWriter& wav, const uint8_t* samples, int count) {
    if (!wav.file || count <= 0) return;
    std::fwrite(samples, 1, static_cast<size_t>(count), wav.file);
    wav.samples += static_cast<uint32_t>(count);
}

bool WavClose(WavWriter& wav, std::string& reason) {
    if (!wav.file) return true;
    uint8_t header[44];
    WavHeader(header, wav.samples);
    bool ok = std::fseek(wav.file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, wav.file) == sizeof header;
    ok = !std::ferror(wav.file) && ok;
    ok = std::fclose(wav.file) == 0 && ok;
    wav.file = nullptr;
    if (!ok) reason = "write error";
    return ok;
}

static FILE* traceFile = nullptr;

// Formats the line for the instruction at PC into line (160 bytes).
static void FormatTraceLine(char line[160]) {
    uint8_t bytes[4];
    for (int k = 0; k < 4; ++k) bytes[k] = MemRead(static_cast<uint16_t>(cpu.pc + k));
    char mnemonic[kZ80TextSize];
    int length = Z80Disassemble(mnemonic, bytes);
    char hex[16] = "";
    for (int k = 0; k < length; ++k) std::snprintf(hex + 3 * k, sizeof hex - 3 * k, "%02X ", bytes[k]);
    std::snprintf(line, 160, "%04X  %-12s%-20s AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X", cpu.pc,
                  hex, mnemonic, cpu.af, cpu.bc, cpu.de, cpu.hl, cpu.ix, cpu.iy, cpu.sp);
}

bool TraceOpen(const char* path, std::string& reason) {
    traceFile = std::fopen(path, "w");
    if (!traceFile) {
        reason = ErrnoReason("cannot create");
        return false;
    }
    static char buffer[1 << 16];
    std::setvbuf(traceFile, buffer, _IOFBF, sizeof buffer);
    return true;
}

void TraceInstruction() {
    if (!traceFile) return;
    // A halted CPU repeats the HALT once per cycle: its line came when it ran.
    if (cpu.iff & kIffHalted) return;
    char line[160];
    FormatTraceLine(line);
    std::fputs(line, traceFile);
    std::fputc('\n', traceFile);
}

bool TraceClose(std::string& reason) {
    if (!traceFile) return true;
    bool ok = !std::ferror(traceFile);
    ok = std::fclose(traceFile) == 0 && ok;
    traceFile = nullptr;
    if (!ok) reason = "write error";
    return ok;
}

bool DumpRam(const char* path, std::string& reason) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        reason = ErrnoReason("cannot create");
        return false;
    }
    bool ok = std::fwrite(machine.ram, 1, sizeof machine.ram, file) == sizeof machine.ram;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) reason = "write error";
    return ok;
}
