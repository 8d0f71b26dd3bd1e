/*
 * Writes the sound, the instruction trace and the RAM of a run to files. Sound and trace are
 * streams: open, add data during the run, then close, which commits the file. Results of single
 * writes are not looked at here; success is judged from the outcome of the commit. A commit that
 * succeeds without being atomic still counts as success, with a warning on standard error. The
 * sound keeps its state in the caller's WavWriter, the trace in static variables, so only one
 * trace can be open at a time.
 */
#include "headless/outputs.h"

#include <cstring>

#include "core/machine/machine.h"
#include "core/host/sound.h"
#include "core/z80/disassembler.h"
#include "core/z80/z80.h"
#include "headless/files.h"

// Lowest byte first whatever the host's byte order, as WAV requires: 20000 (4E20 hex) in four
// bytes becomes 20 4E 00 00.
static void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) at[k] = static_cast<uint8_t>(value >> (8 * k));
}

static void WavHeader(uint8_t header[44], uint32_t samples) {
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 1000 samples give 1036.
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
    wav.samples = 0;
    wav.open = WriterOpen(wav.file, path);
    if (!wav.open) {
        reason = OutcomeText(WriterOutcome(wav.file));
        return false;
    }
    uint8_t header[44];
    // A placeholder with zero sizes; it holds the first 44 bytes so that samples can follow before
    // their number is known.
    WavHeader(header, 0);
    WriterWrite(wav.file, header, sizeof header);
    return true;
}

void WavAppend(WavWriter& wav, const uint8_t* samples, int count) {
    // A negative count would turn into a huge size in the cast below.
    if (!wav.open || count <= 0) return;
    WriterWrite(wav.file, samples, static_cast<size_t>(count));
    wav.samples += static_cast<uint32_t>(count);
}

bool WavClose(WavWriter& wav, std::string& reason) {
    if (!wav.open) return true;
    uint8_t header[44];
    WavHeader(header, wav.samples);
    // Replaces the placeholder now that the count is final; it has to happen before the commit.
    WriterWriteAt(wav.file, 0, header, sizeof header);
    // Cleared before the outcome is known, so a later WavAbandon does nothing even if the commit
    // fails.
    wav.open = false;
    WriteOutcome outcome = WriterCommit(wav.file);
    if (!outcome.ok || !outcome.atomic) reason = OutcomeText(outcome);
    if (outcome.ok && !outcome.atomic) std::fprintf(stderr, "korvex-headless: %s\n", reason.c_str());
    return outcome.ok;
}

void WavAbandon(WavWriter& wav) {
    if (wav.open) WriterAbandon(wav.file);
    wav.open = false;
}

// The trace goes out in 64 KB pieces through an atomic writer.
static FileWriter traceFile;
static bool traceOpen = false;
static std::string traceBuffer;

// Formats the line for the instruction at PC into line (160 bytes).
static void FormatTraceLine(Vg5000& m, char line[160]) {
    uint8_t bytes[4];
    // Four bytes cover the longest Z80 instruction; the cast wraps addresses from FFFF to 0000.
    for (int k = 0; k < 4; ++k) bytes[k] = MemRead(m, static_cast<uint16_t>(m.cpu.pc + k));
    char mnemonic[kZ80TextSize];
    int length = Z80Disassemble(mnemonic, bytes);
    char hex[16] = "";
    // Each byte takes three characters, so four fill the 12-character column and fit hex with the
    // terminator.
    for (int k = 0; k < length; ++k) std::snprintf(hex + 3 * k, sizeof hex - 3 * k, "%02X ", bytes[k]);
    std::snprintf(line, 160, "%04X  %-12s%-20s AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X", m.cpu.pc,
                  hex, mnemonic, m.cpu.af, m.cpu.bc, m.cpu.de, m.cpu.hl, m.cpu.ix, m.cpu.iy, m.cpu.sp);
}

bool TraceOpen(const char* path, std::string& reason) {
    traceOpen = WriterOpen(traceFile, path);
    if (!traceOpen) {
        reason = OutcomeText(WriterOutcome(traceFile));
        return false;
    }
    traceBuffer.clear();
    traceBuffer.reserve(1 << 16);
    return true;
}

void TraceInstruction(Vg5000& m) {
    if (!traceOpen) return;
    // A halted CPU runs halt cycles, not instructions: no lines.
    if (m.cpu.halted) return;
    char line[160];
    FormatTraceLine(m, line);
    traceBuffer += line;
    traceBuffer += '\n';
    // A line with its newline is at most 160 bytes, so flushing from 65336 on keeps the buffer
    // within the 65536 reserved.
    if (traceBuffer.size() >= (1 << 16) - 200) {
        WriterWrite(traceFile, traceBuffer.data(), traceBuffer.size());
        traceBuffer.clear();
    }
}

bool TraceClose(std::string& reason) {
    if (!traceOpen) return true;
    // Writes the lines still below the flush threshold, which would otherwise be lost.
    WriterWrite(traceFile, traceBuffer.data(), traceBuffer.size());
    traceBuffer.clear();
    traceOpen = false;
    WriteOutcome outcome = WriterCommit(traceFile);
    if (!outcome.ok || !outcome.atomic) reason = OutcomeText(outcome);
    if (outcome.ok && !outcome.atomic) std::fprintf(stderr, "korvex-headless: %s\n", reason.c_str());
    return outcome.ok;
}

bool DumpRam(Vg5000& m, const char* path, std::string& reason) {
    WriteOutcome outcome = WriteWholeFile(path, m.ram, sizeof m.ram);
    if (!outcome.ok || !outcome.atomic) reason = OutcomeText(outcome);
    if (outcome.ok && !outcome.atomic) std::fprintf(stderr, "korvex-headless: %s\n", reason.c_str());
    return outcome.ok;
}
