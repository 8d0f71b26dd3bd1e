// Runs Korvex BASIC in korvex-headless: types lines, returns the screen.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "tests/firmware/headless_run.h"

class BasicRun : public FirmwareRun {
protected:
    BasicRun() { commandLine = false; }  // the machine starts BASIC itself

    // The system ROM starts BASIC by itself once config.asm says so; before
    // that its command line reaches BASIC's cold start with CALL 1000 (hex).
    static bool Present() {
        std::string config = Read(std::string(KORVEX_SOURCE_DIR) + "/firmware/basic/config.asm");
        static const std::regex on("BASIC_PRESENT\\s+equ\\s+1");
        return std::regex_search(config, on);
    }
    static std::string Start() { return Present() ? "" : "CALL 1000\\r"; }
    // Runs the machine with BASIC (through the command line when it is not
    // started by the ROM itself).
    HeadlessResult RunBasic(const std::string& arguments) { return Run(arguments, !Present()); }

    // Types the lines (each ended by RET) after the prompt and waits until
    // typing is over and `settle` more pictures have passed.
    HeadlessResult Type(const std::vector<std::string>& lines, const std::string& more = "", int settle = 30) {
        std::string text = Start();
        for (const std::string& line : lines) text += line + "\\r";
        return RunBasic("--type '" + text + "' --settle " + std::to_string(settle) + " " + more);
    }

    // Types a whole program (and commands) from a text with one line per
    // '\n', through --type-file.
    HeadlessResult TypeFile(const std::string& program, const std::string& more = "", int settle = 60) {
        std::string bytes;
        for (char c : program) bytes += c == '\n' ? '\r' : c;
        Write(dir / "typed.txt", bytes);
        return RunBasic("--type '" + Start() + "' --type-file typed.txt --settle " + std::to_string(settle) + " " + more);
    }

    // The rows between the last row equal to `echo` (the command as shown)
    // and the "Ok" after it.
    static std::vector<std::string> After(const HeadlessResult& r, const std::string& typed) {
        std::string echo;  // as shown: the \\ escape of --type is one backslash
        for (size_t i = 0; i < typed.size(); ++i) {
            if (typed[i] == '\\' && i + 1 < typed.size() && typed[i + 1] == '\\') ++i;
            echo += typed[i];
        }
        int at = -1;
        for (int i = 0; i < static_cast<int>(r.rows.size()); ++i)
            if (Trim(r.rows[i]) == echo) at = i;
        std::vector<std::string> out;
        if (at < 0) return out;
        for (int i = at + 1; i < static_cast<int>(r.rows.size()) && Trim(r.rows[i]) != "Ok"; ++i)
            out.push_back(Trim(r.rows[i]));
        return out;
    }

    static std::string Trim(const std::string& s) {
        size_t end = s.find_last_not_of(' ');
        return end == std::string::npos ? "" : s.substr(0, end + 1);
    }
};
