// Symbol table for the debugger's labels, read from an assembler's symbol
// file. Accepted lines (case of EQU free, a trailing ";" comment allowed):
//   NAME<blanks>EQU<blanks>value      as pasmo writes them ("start\t\tEQU 04000H")
//   NAME: equ value
// Values: 04000H (hex with an H suffix), 0x4000, $4000, #4000, %0101 or
// 0101B (binary), 16384 (decimal); they must fit in 16 bits. Blank and
// comment-only lines are skipped; anything else is an error with its line
// number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Symbol {
    std::string name;
    uint16_t value;
};

struct SymbolError {
    int line;  // 1-based
    std::string message;
};

struct SymbolTable {
    std::vector<Symbol> symbols;  // sorted by value; same value: file order
};

// Outcome of reading a symbol file.
struct SymbolReadResult {
    bool ok;                          // no error: the table was replaced
    int count;                        // symbols read
    std::vector<SymbolError> errors;  // the first kMaxSymbolErrors errors
    int errorCount;                   // all errors, also those not listed
};

constexpr int kMaxSymbolErrors = 50;
constexpr size_t kMaxSymbolFileBytes = 16u << 20;

// Parses text into table. table is replaced only when there is no error.
SymbolReadResult ParseSymbols(const char* text, size_t size, SymbolTable& table);
// Reads the file at path into table (unchanged on any error; a file
// that cannot be opened or is larger than kMaxSymbolFileBytes is an error on
// line 0).
SymbolReadResult LoadSymbolFile(SymbolTable& table, const char* path);
void ClearSymbols(SymbolTable& table);

// The first symbol whose value is address, null if none.
const char* SymbolAt(const SymbolTable& table, uint16_t address);
// The value of a symbol by name (exact, case-sensitive), -1 if unknown.
int SymbolValue(const SymbolTable& table, const char* name);
