// expand_fuzz - the LZW expander on arbitrary bytes: it must end with 0 or -1, never
// read or write out of bounds, and give the same bytes on a second run with the same
// (reused) codec.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static media::LzwCodec codec;
    std::vector<uint8_t> first, second;
    int16_t result = media::expandBuffer(codec, data, size, &first);
    if (result != 0 && result != media::LzwBadStream) std::abort();
    if (media::expandBuffer(codec, data, size, &second) != result || second != first) {
        std::abort();
    }
    return 0;
}
