// lzw_stream.cpp - the codec's entry points over DOS streams, used by the block-file
// layer: thin adapters from dos::Stream to the source and sink of the core in lzw.cpp.
// Kept apart so that programs using only the memory core need not link the platform.
#include <cstdint>

#include "media/lzw.h"
#include "platform/dos.h"

namespace media {

namespace {

constexpr size_t ReadChunk = 16 * 1024;

struct StreamSource {
    dos::Stream* stream;
    std::vector<uint8_t>* buffer;
};

ptrdiff_t streamNext(void* context, size_t max, const uint8_t** data) {
    auto* source = static_cast<StreamSource*>(context);
    if (source->buffer->size() < ReadChunk) {
        source->buffer->resize(ReadChunk);
    }
    size_t want = max < ReadChunk ? max : ReadChunk;
    size_t n = dos::streamRead(source->stream, source->buffer->data(), want);
    if (n == 0 && dos::streamError(source->stream)) {
        return -1;
    }
    *data = source->buffer->data();
    return static_cast<ptrdiff_t>(n);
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
    StreamSource reader{source, &codec.inBuffer};
    return compressSource(codec, LzwSource{&reader, streamNext}, limit, true,
                          LzwSink{dest, streamSinkWrite});
}

int16_t expandCount(LzwCodec& codec, dos::Stream* source, int64_t* bytes) {
    StreamSource reader{source, &codec.inBuffer};
    *bytes = 0;
    auto count = [](void* context, const uint8_t*, size_t size) {
        *static_cast<int64_t*>(context) += static_cast<int64_t>(size);
        return 0;
    };
    return expandSource(codec, LzwSource{&reader, streamNext}, LzwSink{bytes, count});
}

int16_t expand(LzwCodec& codec, dos::Stream* source, dos::Stream* dest) {
    StreamSource reader{source, &codec.inBuffer};
    return expandSource(codec, LzwSource{&reader, streamNext}, LzwSink{dest, streamSinkWrite});
}

}  // namespace media
