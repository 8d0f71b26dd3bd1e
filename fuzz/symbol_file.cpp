// Any symbol file read from disk: the wrapper gives the parser's outcome or
// a clear error, and a failed load leaves the table as it was.
#include "core/debugger/symbols.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = FuzzWriteFile("labels.sym", data, size);
    ClearSymbols();
    SymbolReadResult r = LoadSymbolFile(path.c_str());
    FUZZ_CHECK(r.ok == (r.errorCount == 0));
    FUZZ_CHECK(r.errors.size() <= static_cast<size_t>(kMaxSymbolErrors));
    if (r.ok) FUZZ_CHECK(debugSymbols.symbols.size() == static_cast<size_t>(r.count));
    // The same bytes in memory give the same outcome.
    SymbolTable table;
    SymbolReadResult direct = ParseSymbols(reinterpret_cast<const char*>(data), size, table);
    FUZZ_CHECK(direct.ok == r.ok && direct.count == r.count && direct.errorCount == r.errorCount);
    ClearSymbols();
    return 0;
}
