// Any symbol file read from disk: the wrapper gives the parser's outcome or
// a clear error, and a failed load leaves the table as it was.
#include "core/debugger/symbols.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = FuzzWriteFile("labels.sym", data, size);
    SymbolTable loaded;
    loaded.symbols.push_back({"before", 0x1234});
    SymbolReadResult r = LoadSymbolFile(loaded, path.c_str());
    FUZZ_CHECK(r.ok == (r.errorCount == 0));
    FUZZ_CHECK(r.errors.size() <= static_cast<size_t>(kMaxSymbolErrors));
    if (r.ok)
        FUZZ_CHECK(loaded.symbols.size() == static_cast<size_t>(r.count));
    else
        FUZZ_CHECK(loaded.symbols.size() == 1 && loaded.symbols[0].name == "before");
    // The same bytes in memory give the same outcome.
    SymbolTable table;
    SymbolReadResult direct = ParseSymbols(reinterpret_cast<const char*>(data), size, table);
    FUZZ_CHECK(direct.ok == r.ok && direct.count == r.count && direct.errorCount == r.errorCount);
    return 0;
}
