// Fuzz target: reading a block file header from arbitrary bytes never reads or writes
// out of bounds, and a header it accepts is one a reader can use.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "media/blockfile.h"
#include "platform/dos.h"

namespace {

// A private temporary folder, removed when the fuzzer ends.
struct ScratchFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("blockheader_fuzz_" + std::to_string(std::random_device{}()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A drive C: on the scratch folder, set up once.
bool setUp() {
    static ScratchFolder scratch;
    static bool ready = [] {
        std::string root = scratch.path.string();
        std::string drives = "C=" + root;
        std::string error;
        return dos::loadDriveTable(drives.c_str(), root, &error) == 0;
    }();
    return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!setUp()) return 0;
    dos::Handle handle;
    if (dos::createHandle("C:\\BLOCK", dos::AttrNormal, &handle) != 0) return 0;
    dos::writeHandle(handle, data, static_cast<uint32_t>(size));
    dos::closeHandle(handle);
    const char* name = media::readBlockName("C:\\BLOCK");
    if (name != nullptr && std::strlen(name) > media::MaxSourcePath) __builtin_trap();
    media::BlockFileIo io;
    uint8_t a[media::TransferBufferSize], b[media::TransferBufferSize];
    media::restoreBlock(io, "C:\\TARGET", "C:\\BLOCK");
    return 0;
}
