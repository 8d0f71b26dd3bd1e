// Option parsing of korvex-headless (GNU long options).
#include "headless/options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/shell/texts.h"
#include "core/storage/sd_disk.h"
#include "headless/files.h"

namespace {

// The ids start at 256, above each value a char can hold, so none can be confused with the ':' and
// '?' that getopt_long returns for errors. An option needs three matching places: an id here, a
// row in kLongOptions and a case in ParseOptions. An id without a case would end up in the default
// branch and be reported as unknown.
enum OptionId : int {
    kOptHelp = 256,
    kOptVersion,
    kOptRom,
    kOptRam,
    kOptSdInterface,
    kOptCpuKHz,
    kOptNoSettings,
    kOptTape,
    kOptTapeWritable,
    kOptSd,
    kOptSdWritable,
    kOptSdNew,
    kOptSdList,
    kOptLoadSnapshot,
    kOptLoadBin,
    kOptType,
    kOptTypeFile,
    kOptKey,
    kOptFrames,
    kOptSeconds,
    kOptUntilText,
    kOptUntilPc,
    kOptSettle,
    kOptRealtime,
    kOptRewindCheck,
    kOptScreenshot,
    kOptScreenText,
    kOptSaveSnapshot,
    kOptDumpRam,
    kOptPrinter,
    kOptAudio,
    kOptTrace,
};

// The null flag pointer makes getopt_long return the id in the last column instead of storing it.
// Unambiguous prefixes are accepted too, so --rea means --realtime, and a new option can make a
// working prefix ambiguous. An exact name wins over longer ones, which lets --sd live beside
// --sd-list. The table declares at most one argument per option; ParseOptions takes the second
// words of --load-bin and --sd-new itself. The row of zeros ends the table.
const option kLongOptions[] = {
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {"rom", required_argument, nullptr, kOptRom},
    {"ram", required_argument, nullptr, kOptRam},
    {"sd-interface", no_argument, nullptr, kOptSdInterface},
    {"cpu-khz", required_argument, nullptr, kOptCpuKHz},
    {"no-settings", no_argument, nullptr, kOptNoSettings},
    {"tape", required_argument, nullptr, kOptTape},
    {"tape-writable", no_argument, nullptr, kOptTapeWritable},
    {"sd", required_argument, nullptr, kOptSd},
    {"sd-writable", no_argument, nullptr, kOptSdWritable},
    {"sd-new", required_argument, nullptr, kOptSdNew},
    {"sd-list", required_argument, nullptr, kOptSdList},
    {"load-snapshot", required_argument, nullptr, kOptLoadSnapshot},
    {"load-bin", required_argument, nullptr, kOptLoadBin},
    {"type", required_argument, nullptr, kOptType},
    {"type-file", required_argument, nullptr, kOptTypeFile},
    {"key", required_argument, nullptr, kOptKey},
    {"frames", required_argument, nullptr, kOptFrames},
    {"seconds", required_argument, nullptr, kOptSeconds},
    {"until-text", required_argument, nullptr, kOptUntilText},
    {"until-pc", required_argument, nullptr, kOptUntilPc},
    {"settle", required_argument, nullptr, kOptSettle},
    {"realtime", no_argument, nullptr, kOptRealtime},
    {"rewind-check", required_argument, nullptr, kOptRewindCheck},
    {"screenshot", required_argument, nullptr, kOptScreenshot},
    {"screen-text", no_argument, nullptr, kOptScreenText},
    {"save-snapshot", required_argument, nullptr, kOptSaveSnapshot},
    {"dump-ram", required_argument, nullptr, kOptDumpRam},
    {"printer", required_argument, nullptr, kOptPrinter},
    {"audio", required_argument, nullptr, kOptAudio},
    {"trace", required_argument, nullptr, kOptTrace},
    {nullptr, 0, nullptr, 0},
};

// The limits quoted here, such as 400 to 40000 kHz and 60 seconds, are repeated as numbers and
// messages in ParseOptions, so change them together. The text goes out through fputs, which adds
// no newline and gives '%' no meaning.
const char kHelpText[] =
    "Usage: korvex-headless [OPTION]...\n"
    "Runs the VG5000 emulation without a window and writes the files asked for.\n"
    "\n"
    "Machine:\n"
    "  --rom basic10|basic11|FILE  ROM to run; FILE: 16 KB image plus optional patch addresses\n"
    "  --ram 16|32|48              RAM size in KB\n"
    "  --sd-interface              enable the VY5040 SD-card interface\n"
    "  --cpu-khz N                 Z80 frequency in kHz, 400 to 40000\n"
    "  --no-settings               do not read korvex.ini (it is never written)\n"
    "Media:\n"
    "  --tape FILE.k7              cassette image, write-protected\n"
    "  --tape-writable             let the machine write to the --tape image (locked while running)\n"
    "  --sd FILE.sd                SD-card image\n"
    "  --sd-writable               write the --sd image back at the end when the machine changed it\n"
    "                              (locked while running)\n"
    "  --load-snapshot FILE.mrx    restore a snapshot before running\n"
    "  --load-bin ADDR FILE        copy FILE into memory at hex ADDR (ROM included, 16-bit wrap)\n"
    "Input:\n"
    "  --type TEXT                 type TEXT (escapes \\r \\n \\t \\\\ \\xHH), one line per tick\n"
    "  --type-file FILE            type the bytes of FILE\n"
    "  --key NAME[@FRAME]          press key NAME after FRAME pictures (default 0), held 5 frames\n"
    "Stop conditions (the first that holds ends the run; default limit 10 s):\n"
    "  --frames N                  stop after N pictures\n"
    "  --seconds S                 stop after S emulated seconds\n"
    "  --until-text STRING         stop when STRING is shown on the screen\n"
    "  --until-pc ADDR             stop when the program counter reaches hex ADDR\n"
    "  --settle FRAMES             stop FRAMES pictures after the typing has ended\n"
    "  --realtime                  run at the speed of the real machine\n"
    "Checks:\n"
    "  --rewind-check SECONDS      at the end go back SECONDS (more than 0 and at most 60), replay\n"
    "                              the same input to the same point and fail with status 3 if the\n"
    "                              machine ends elsewhere\n"
    "Outputs, written at the end:\n"
    "  --screenshot FILE           picture as .bmp or .png, by the extension\n"
    "  --screen-text               the 25 screen rows as UTF-8 text on standard output\n"
    "  --save-snapshot FILE.mrx    snapshot of the machine\n"
    "  --dump-ram FILE             the 48 KB of RAM, addresses 4000-FFFF\n"
    "  --printer FILE              printer output file (default korvex-printer.txt)\n"
    "  --audio FILE.wav            the sound of the run, 20000 Hz 8-bit mono\n"
    "  --trace FILE                one line per instruction: PC, bytes, disassembly, registers\n"
    "SD-card images (done instead of a run):\n"
    "  --sd-new FILE.sd [SIZE]     create an empty disk for the DOS; SIZE in bytes or with K or M\n"
    "                              rounded up to 512-byte sectors (default 256K, 513 to 33553920\n"
    "                              bytes); an existing file is never replaced\n"
    "  --sd-list FILE.sd           list the files on the disk\n"
    "Other:\n"
    "  --help                      show this help and exit\n"
    "  --version                   show the version and exit\n"
    "\n"
    "Exit status: 0 stopped as asked, 1 an --until condition was not met before the limit,\n"
    "2 bad usage or a file that cannot be read, written or locked, 3 the --rewind-check replay\n"
    "differed, 4 a writable --tape or --sd file changed on disk during the run, so the changes\n"
    "went to NAME-korvex.EXT beside it, 143 or 130 stopped by SIGTERM or SIGINT (media and\n"
    "outputs written as at a normal end).\n";

// Prints one line on standard error and nothing more; the caller still has to return kParseError.
// A bad RAM size gives "korvex-headless: --ram 20: expected 16, 32 or 48".
void Fail(const char* option, const char* value, const char* reason) {
    std::fprintf(stderr, "korvex-headless: %s %s: %s\n", option, value, reason);
}

// Reads a decimal number with both bounds included and writes out only on success, so a caller's
// field keeps its earlier value after a failure. Leading blanks and a sign are accepted by
// strtoll, while a trailing character as in "42x" is refused.
bool ParseWhole(const char* text, long long minimum, long long maximum, long long& out) {
    // For an empty text strtoll would return 0 with end on the terminator, which would pass the
    // test below wherever 0 is in range.
    if (!*text) return false;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < minimum || value > maximum) return false;
    out = value;
    return true;
}

// The -1 result doubles as the "not a hex digit" test in ParseAddress and DecodeTypedText.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Reads one to four hex digits with at most one decoration: "0x4000", "$4000", "4000h" and plain
// "4000" all give 16384. The branches exclude each other, so "$4000h" keeps its h and fails as a
// digit. out is written only on success.
bool ParseAddress(const std::string& text, uint16_t& out) {
    std::string digits = text;
    // More than two characters are required so that stripping leaves at least one digit; a bare
    // "0x" stays whole and fails on the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    else if (!digits.empty() && digits[0] == '$')
        digits = digits.substr(1);
    else if (!digits.empty() && (digits.back() == 'h' || digits.back() == 'H'))
        digits.pop_back();
    // This catches a lone "$" or "h", now empty. The limit of four digits keeps the value within
    // FFFF, so the cast below loses nothing; it also refuses extra leading zeros, as in "04000".
    if (digits.empty() || digits.size() > 4) return false;
    int value = 0;
    for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return false;
        // "4A" runs as 4, then 4 * 16 + 10 = 74.
        value = value * 16 + d;
    }
    out = static_cast<uint16_t>(value);
    return true;
}

// Turns the escapes of --type into bytes. On failure error is set and out holds what was decoded
// so far, so the caller must drop it. \x00 yields a zero byte, so the result has to be handled by
// its length and not as a C string.
bool DecodeTypedText(const std::string& argument, std::string& out, std::string& error) {
    out.clear();
    const size_t n = argument.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(argument[i]);
        if (c == '\\') {
            if (i + 1 >= n) {
                error = "a backslash ends the text (write \\\\ for one)";
                return false;
            }
            // This leaves i on the escape letter, and the loop's own ++i then steps past it.
            char e = argument[++i];
            switch (e) {
                case 'r': out += '\r'; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case '\\': out += '\\'; break;
                case 'x': {
                    int value = 0, digits = 0;
                    // Looks one character ahead and consumes it only if it is a hex digit, so
                    // whatever follows is left for the outer loop. "\x41B" gives 4 * 16 + 1 = 65,
                    // the letter A, and then a plain B; "\x4G" gives byte 4 and then G.
                    while (digits < 2 && i + 1 < n && HexDigit(argument[i + 1]) >= 0) {
                        value = value * 16 + HexDigit(argument[++i]);
                        ++digits;
                    }
                    if (digits == 0) {
                        error = "\\x needs one or two hex digits";
                        return false;
                    }
                    out += static_cast<char>(value);
                    break;
                }
                default:
                    error = std::string("unknown escape \\") + e;
                    return false;
            }
        } else {
            // Other bytes pass unchanged, so UTF-8 sequences in the argument stay intact.
            out += static_cast<char>(c);
        }
    }
    return true;
}

// Each option is stored in o as soon as it is read, so after kParseError o may be partly filled. A
// repeated option replaces its earlier value, except that typed text, keys and binary loads add up
// in command-line order. --help and --version return at once, before later words are looked at.
ParseOutcome ParseOptions(int argc, char** argv, HeadlessOptions& o) {
    // '+': stop at the first operand, so --load-bin can take its second
    // argument from argv itself; ':' first: report a missing argument as ':'.
    optind = 0;  // 0: a full restart of the parser (it may run more than once)
    // Silences getopt_long's own messages; the ':' and default cases below print them in this
    // program's form.
    opterr = 0;
    int id;
    int longIndex = 0;
    while ((id = getopt_long(argc, argv, "+:", kLongOptions, &longIndex)) != -1) {
        // optarg is null for options without an argument; the empty string lets the cases use arg
        // without a null test.
        const char* arg = optarg ? optarg : "";
        long long number = 0;
        switch (id) {
            case kOptHelp: std::fputs(kHelpText, stdout); return kParseDone;
            case kOptVersion:
                std::printf("korvex-headless %s\n", versionText);
                return kParseDone;
            case kOptRom:
                // The two names must match exactly, and any other non-empty text is a file name. A
                // file that is really called basic10 can be given as ./basic10. romFile is set
                // only with choice 2 and is not cleared by a later --rom basic10, so romChoice
                // decides.
                if (std::strcmp(arg, "basic10") == 0) {
                    o.romChoice = 0;
                } else if (std::strcmp(arg, "basic11") == 0) {
                    o.romChoice = 1;
                } else if (*arg) {
                    o.romChoice = 2;
                    o.romFile = arg;
                } else {
                    Fail("--rom", "''", "expected basic10, basic11 or a file name");
                    return kParseError;
                }
                break;
            case kOptRam:
                // The field holds a step and not the size: 16, 32 and 48 become 0, 1 and 2.
                if (std::strcmp(arg, "16") == 0) o.ramExtension = 0;
                else if (std::strcmp(arg, "32") == 0) o.ramExtension = 1;
                else if (std::strcmp(arg, "48") == 0) o.ramExtension = 2;
                else {
                    Fail("--ram", arg, "expected 16, 32 or 48");
                    return kParseError;
                }
                break;
            case kOptSdInterface: o.sdInterface = true; break;
            case kOptCpuKHz:
                // The range check comes before the cast, so narrowing to int cannot lose anything.
                if (!ParseWhole(arg, 400, 40000, number)) {
                    Fail("--cpu-khz", arg, "expected a whole number from 400 to 40000");
                    return kParseError;
                }
                o.cpuKHz = static_cast<int>(number);
                break;
            case kOptNoSettings: o.noSettings = true; break;
            case kOptTape: o.tapePath = arg; break;
            case kOptTapeWritable: o.tapeWritable = true; break;
            case kOptSd: o.sdPath = arg; break;
            case kOptSdWritable: o.sdWritable = true; break;
            case kOptSdNew:
                o.sdNewPath = arg;
                // An optional size follows as its own word.
                if (optind < argc && argv[optind][0] != '-') {
                    if (!SdDiskParseSize(argv[optind], o.sdNewBytes)) {
                        Fail("--sd-new", argv[optind], "expected a size of 513 to 33553920 bytes, in bytes or with K or M");
                        return kParseError;
                    }
                    // Without this step getopt_long would meet the size as an operand and stop,
                    // leaving the options after it unread.
                    ++optind;
                }
                break;
            case kOptSdList: o.sdListPath = arg; break;
            case kOptLoadSnapshot: o.loadSnapshot = arg; break;
            case kOptLoadBin: {
                BinaryLoad load;
                if (!ParseAddress(arg, load.address)) {
                    Fail("--load-bin", arg, "expected a hex address 0000-FFFF");
                    return kParseError;
                }
                if (optind >= argc) {
                    Fail("--load-bin", arg, "expected a file name after the address");
                    return kParseError;
                }
                // In "--load-bin 8000 a.bin" the 8000 is arg and a.bin is argv[optind]; the
                // increment moves the parser past it. Unlike the size of --sd-new, this word is
                // required, so it is taken even when it starts with '-'.
                load.path = argv[optind++];
                o.binaryLoads.push_back(load);
                break;
            }
            case kOptType: {
                std::string text, error;
                // Decoding into a local string keeps a half-decoded text out of o.typedText.
                if (!DecodeTypedText(arg, text, error)) {
                    Fail("--type", arg, error.c_str());
                    return kParseError;
                }
                o.typedText += text;
                // The flag is set even for an empty text, so --type "" still counts as typing.
                o.typing = true;
                break;
            }
            case kOptTypeFile: {
                std::string bytes, error;
                // The bytes are appended as read: a backslash in the file is typed as a backslash,
                // without the escapes of --type.
                if (!ReadWholeFile(arg, kMaxTypedTextFile, bytes, error)) {
                    Fail("--type-file", arg, error.c_str());
                    return kParseError;
                }
                o.typedText += bytes;
                o.typing = true;
                break;
            }
            case kOptKey: {
                KeyPress key;
                std::string text = arg;
                // The last '@' separates the frame, so the name may itself contain one: "A@120" is
                // key A at frame 120, and "@@5" is key @ at frame 5. A lone "@" fails, because the
                // frame number after it is empty.
                size_t at = text.rfind('@');
                key.frame = 0;
                if (at != std::string::npos) {
                    if (!ParseWhole(text.c_str() + at + 1, 0, 1LL << 40, key.frame)) {
                        Fail("--key", arg, "expected NAME or NAME@FRAME with a frame number");
                        return kParseError;
                    }
                    text.resize(at);
                }
                key.name = text;
                o.keys.push_back(key);
                break;
            }
            case kOptFrames:
                if (!ParseWhole(arg, 0, 1LL << 40, o.frames)) {
                    Fail("--frames", arg, "expected a whole number of pictures");
                    return kParseError;
                }
                break;
            case kOptSeconds: {
                char* end = nullptr;
                errno = 0;
                double value = std::strtod(arg, &end);
                // strtod reads "inf" and "nan" without an error, and a NaN would slip through both
                // comparisons because each is false for it, hence isfinite. Fractions such as 0.5
                // are accepted, and so is 0.
                if (!*arg || *end != '\0' || errno != 0 || !std::isfinite(value) || value < 0 || value > 1e9) {
                    Fail("--seconds", arg, "expected a number of emulated seconds");
                    return kParseError;
                }
                o.seconds = value;
                break;
            }
            case kOptUntilText:
                o.untilText = arg;  // UTF-8, as the screen text is
                if (o.untilText.empty()) {
                    Fail("--until-text", arg, "expected a non-empty text");
                    return kParseError;
                }
                o.untilTextGiven = true;
                break;
            case kOptUntilPc: {
                uint16_t address;
                // address has no initial value and ParseAddress leaves it alone on failure, so it
                // may be read only after this test.
                if (!ParseAddress(arg, address)) {
                    Fail("--until-pc", arg, "expected a hex address 0000-FFFF");
                    return kParseError;
                }
                o.untilPc = address;
                break;
            }
            case kOptSettle:
                if (!ParseWhole(arg, 0, 1LL << 40, o.settle)) {
                    Fail("--settle", arg, "expected a whole number of pictures");
                    return kParseError;
                }
                break;
            case kOptRealtime: o.realtime = true; break;
            case kOptRewindCheck: {
                char* end = nullptr;
                errno = 0;
                double value = std::strtod(arg, &end);
                // The same tests as for --seconds, but here 0 is refused while exactly 60 is
                // accepted.
                if (!*arg || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0 || value > 60) {
                    Fail("--rewind-check", arg, "expected a number of emulated seconds, more than 0 and at most 60");
                    return kParseError;
                }
                o.rewindCheck = value;
                break;
            }
            case kOptScreenshot: o.screenshot = arg; break;
            case kOptScreenText: o.screenText = true; break;
            case kOptSaveSnapshot: o.saveSnapshot = arg; break;
            case kOptDumpRam: o.dumpRam = arg; break;
            case kOptPrinter: o.printer = arg; break;
            case kOptAudio: o.audio = arg; break;
            case kOptTrace: o.trace = arg; break;
            // A missing argument is noticed only when the option is the last word; optind has then
            // moved past it, so argv[optind - 1] is the option itself.
            case ':':
                std::fprintf(stderr, "korvex-headless: %s: missing argument (see --help)\n", argv[optind - 1]);
                return kParseError;
            // getopt_long returns '?' here, and not just for unknown names: an ambiguous prefix or
            // a value given to a plain switch, as in --realtime=1, also arrives this way.
            default:
                std::fprintf(stderr, "korvex-headless: %s: unknown option (see --help)\n", argv[optind - 1]);
                return kParseError;
        }
    }
    // Parsing stops at the first operand or after "--", so a word left over means that any options
    // behind it were not read either. The extra words of --load-bin and --sd-new have already been
    // skipped.
    if (optind < argc) {
        std::fprintf(stderr, "korvex-headless: %s: unexpected argument (see --help)\n", argv[optind]);
        return kParseError;
    }
    // These checks wait until the loop is over so that the order does not matter: --sd-writable
    // may come before --sd.
    if (o.sdWritable && o.sdPath.empty()) {
        std::fprintf(stderr, "korvex-headless: --sd-writable: needs --sd FILE\n");
        return kParseError;
    }
    // An empty path counts as none, so --tape "" does not satisfy --tape-writable.
    if (o.tapeWritable && o.tapePath.empty()) {
        std::fprintf(stderr, "korvex-headless: --tape-writable: needs --tape FILE\n");
        return kParseError;
    }
    // --sd-new and --sd-list also end here, since they are only recorded above; the caller has to
    // look at their paths before starting a run.
    return kParseRun;
}
