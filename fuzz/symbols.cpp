// Symbol files: any bytes give a clear outcome within the buffer.
#include <cstdlib>

#include "core/debugger/symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SymbolTable table;
    SymbolReadResult r = ParseSymbols(reinterpret_cast<const char*>(data), size, table);
    if (r.ok != (r.errorCount == 0)) std::abort();
    if (r.errors.size() > static_cast<size_t>(kMaxSymbolErrors)) std::abort();
    if (r.ok && table.symbols.size() != static_cast<size_t>(r.count)) std::abort();
    // A refused file must leave no symbols at all, not the ones parsed before the error.
    if (!r.ok && !table.symbols.empty()) std::abort();
    // Values must not decrease, but equal ones may follow each other: 5, 5, 9 passes and 5, 4
    // aborts.
    for (size_t k = 1; k < table.symbols.size(); ++k)
        if (table.symbols[k - 1].value > table.symbols[k].value) std::abort();
    return 0;
}
