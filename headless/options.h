// Command line of korvex-headless: what to run, what stops it, what to write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/storage/sd_disk.h"

// Exit statuses of the runner.
constexpr int kExitOk = 0;         // ended by its stop condition (or the limit alone)
constexpr int kExitNotMet = 1;     // an --until-... condition did not hold before the limit
constexpr int kExitFailure = 2;    // bad usage, or a file that cannot be read or written
constexpr int kExitRewindDiffers = 3;  // --rewind-check: the replay did not end where the run did
constexpr int kExitMediumChanged = 4;  // a writable medium's file changed on disk: written beside it

// Frames a --key press is held before its release.
constexpr int kKeyHoldFrames = 5;
// The run's limit when neither --frames nor --seconds is given.
constexpr double kDefaultSeconds = 10.0;

struct BinaryLoad {
    uint16_t address;
    std::string path;
};

struct KeyPress {
    std::string name;  // a keyTable name
    long long frame;   // pressed after this many pictures
};

struct HeadlessOptions {
    // Machine: -1 / 0 keep what the settings give.
    int romChoice = -1;  // 0 basic10, 1 basic11, 2 external file
    std::string romFile;
    int ramExtension = -1;
    bool sdInterface = false;
    int cpuKHz = 0;
    bool noSettings = false;

    // Media, applied in this order after the cold start.
    std::string tapePath;
    bool tapeWritable = false;
    std::string sdPath;
    bool sdWritable = false;
    // Disk tools, run instead of the machine.
    std::string sdNewPath;
    uint32_t sdNewBytes = kSdDiskDefaultBytes;
    std::string sdListPath;
    std::string loadSnapshot;
    std::vector<BinaryLoad> binaryLoads;

    // Input.
    std::string typedText;  // --type and --type-file in the order given, raw bytes
    bool typing = false;
    std::vector<KeyPress> keys;

    // Stop conditions; negative: not given.
    long long frames = -1;
    double seconds = -1;
    std::string untilText;
    bool untilTextGiven = false;
    int untilPc = -1;
    long long settle = -1;
    bool realtime = false;
    // --rewind-check: seconds to go back and replay; -1 when not asked.
    double rewindCheck = -1;

    // Outputs.
    std::string screenshot;
    bool screenText = false;
    std::string saveSnapshot;
    std::string dumpRam;
    std::string printer;
    // The printer's file in force: --printer, else the start directory's
    // korvex-printer.txt (set once the places are known).
    std::string printerFile;
    std::string audio;
    std::string trace;
};

enum ParseOutcome { kParseRun, kParseDone, kParseError };

// Parses argv into options. kParseDone: --help or --version was printed on
// standard output; kParseError: a one-line message went to standard error.
// Files named by --type-file are read here (their bytes join typedText).
ParseOutcome ParseOptions(int argc, char** argv, HeadlessOptions& options);

// Text of a --type argument: C escapes \r \n \t \\ \xHH (one or two hex
// digits) become their bytes; everything else is kept as it is (UTF-8 or
// Windows-1252, which the typing tells apart). false, with error set, for an
// unknown escape or \x without a digit.
bool DecodeTypedText(const std::string& argument, std::string& out, std::string& error);

// An address: hexadecimal, with an optional 0x or $ prefix or h suffix,
// 0000-FFFF.
bool ParseAddress(const std::string& text, uint16_t& out);
