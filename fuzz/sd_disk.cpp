// Any bytes as an .sd image: the catalogue reader and the listing stay in
// their buffers, whatever the entries say, through memory and through a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/storage/sd_disk.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SdDiskCatalogue catalogue;
    SdDiskParse(data, size, catalogue);
    if (catalogue.fileCount < 0 || catalogue.fileCount > kSdDiskEntries) std::abort();
    std::string text = SdDiskListing(catalogue);
    std::string path = FuzzWriteFile("disk.sd", data, size);
    std::string listed, error;
    if (!SdDiskList(path.c_str(), listed, error)) std::abort();
    if (listed != text) std::abort();  // the file says what the bytes say
    return 0;
}
