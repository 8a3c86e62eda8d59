// lzw_roundtrip_fuzz - compress then expand gives the input back. The first byte picks
// the limit (whole input, or a cut) and whether the no-gain check runs; the rest is the
// data.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static media::LzwCodec codec;
    uint8_t mode = data[0];
    const uint8_t* body = data + 1;
    size_t length = size - 1;
    bool checkGain = mode & 1;
    uint32_t limit = (mode & 2) ? static_cast<uint32_t>(length * (mode >> 2) / 64)
                                : UINT32_MAX;
    std::vector<uint8_t> stream, back;
    int16_t result = media::compressBuffer(codec, body, length, limit, &stream, checkGain);
    if (result == media::LzwNoGain) {
        if (!checkGain || length < media::LzwCheckInterval) std::abort();
        return 0;
    }
    if (result < 0) std::abort();
    size_t coded = length < limit ? length : limit;
    if (media::expandBuffer(codec, stream.data(), stream.size(), &back) != 0) std::abort();
    if (back.size() != coded || !std::equal(back.begin(), back.end(), body)) std::abort();
    return 0;
}
