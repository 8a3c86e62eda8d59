// lzw_stream.cpp - the codec's entry points over DOS streams, used by the block-file
// layer: thin adapters from dos::Stream to the source and sink of the core in lzw.cpp.
// Kept apart so that programs using only the memory core need not link the platform.
#include <cstdint>

#include "media/lzw.h"
#include "platform/dos.h"

namespace media {

namespace {

constexpr size_t ReadChunk = 16 * 1024;

// A source reading `stream` in chunks into a buffer of its own.
struct StreamSource {
    dos::Stream* stream;
    uint8_t buffer[ReadChunk];
};

ptrdiff_t streamNext(void* context, size_t max, const uint8_t** data) {
    auto* source = static_cast<StreamSource*>(context);
    size_t want = max < ReadChunk ? max : ReadChunk;
    size_t n = dos::streamRead(source->stream, source->buffer, want);
    if (n == 0 && dos::streamError(source->stream)) {
        return -1;
    }
    *data = source->buffer;
    return static_cast<ptrdiff_t>(n);
}

// A sink that takes at most `left` more bytes, writing them onto `stream` when there is
// one; `taken` counts them.
struct LimitedSink {
    dos::Stream* stream;
    int64_t left;
    int64_t taken = 0;
};

int limitedSinkWrite(void* context, const uint8_t* data, size_t size) {
    auto* sink = static_cast<LimitedSink*>(context);
    if (static_cast<int64_t>(size) > sink->left) return -1;
    if (sink->stream != nullptr && dos::streamWrite(sink->stream, data, size) != size) return -1;
    sink->left -= static_cast<int64_t>(size);
    sink->taken += static_cast<int64_t>(size);
    return 0;
}

int streamSinkWrite(void* context, const uint8_t* data, size_t size) {
    auto* stream = static_cast<dos::Stream*>(context);
    return dos::streamWrite(stream, data, size) == size ? 0 : -1;
}

}  // namespace

int16_t compress(LzwCodec& codec, dos::Stream* source, dos::Stream* dest, uint32_t offset,
                 uint32_t limit) {
    if (offset > INT32_MAX || dos::streamSeek(source, static_cast<int32_t>(offset),
                                              dos::SeekSet) != 0) {
        return LzwWriteFailed;
    }
    StreamSource reader{source, {}};
    return compressSource(codec, LzwSource{&reader, streamNext}, limit, true,
                          LzwSink{dest, streamSinkWrite});
}

int16_t expand(LzwCodec& codec, dos::Stream* source, dos::Stream* dest, int64_t limit, int64_t* bytes) {
    StreamSource reader{source, {}};
    LimitedSink sink{dest, limit};
    const int16_t result = expandSource(codec, LzwSource{&reader, streamNext}, LzwSink{&sink, limitedSinkWrite});
    *bytes = sink.taken;
    return result;
}

}  // namespace media
