// streams.cpp - buffered binary streams over DOS handles, and over the printer.
//
// The stream's buffer is either its own 512 bytes or the caller's (streamSetBuffer).
// While reading, buffer[begin, end) are bytes read ahead of the stream's position;
// while writing, buffer[0, pending) are bytes not yet written. The handle's position
// is therefore ahead of the stream's by end - begin while reading and behind it by
// pending while writing. Switching direction first writes pending output or moves
// the handle back over the bytes read ahead. An appending stream writes at the end. The
// end of the file, once read, stays reached (as C streams have it) until the stream is
// moved or written: reading on asks the host no more.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/internal.h"

namespace dos {
namespace {

constexpr int KindFile = 0;
constexpr int KindPrinter = 1;

bool isPrinterName(const char* path) {
    std::string name = path;
    size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos && !(cut == name.size() - 1 && name[cut] == ':'))
        name = name.substr(cut + 1);
    if (!name.empty() && name.back() == ':') name.pop_back();
    name = upperText(name);
    std::string stem = name.substr(0, name.find('.'));
    return stem == "PRN" || stem == "LPT1";
}

// Writes data[0, count) to the device or file. 0, or -1 (stream marked failed); *sent
// (when given) is the number of bytes that reached the file.
int sendBytes(Stream* s, const uint8_t* data, size_t count, size_t* sent = nullptr) {
    if (sent != nullptr) *sent = 0;
    if (count == 0) return 0;
    if (s->kind == KindPrinter) {
        if (printerWrite(s->device.get(), data, count) == 0) {
            if (sent != nullptr) *sent = count;
            return 0;
        }
        s->failed = true;
        return -1;
    }
    if (s->appending && seekHandle(s->handle, 0, SeekEnd) < 0) {
        s->failed = true;
        return -1;
    }
    size_t done = 0;
    while (done < count) {
        uint32_t piece = static_cast<uint32_t>(std::min<size_t>(count - done, 1u << 30));
        int32_t n = writeHandle(s->handle, data + done, piece);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
        if (static_cast<uint32_t>(n) < piece) break;  // a full disk
    }
    if (sent != nullptr) *sent = done;
    if (done < count) {
        if (lastError() == 0) setLastError(ErrAccessDenied);
        s->failed = true;
        return -1;
    }
    return 0;
}

// Writes the pending bytes. 0, or -1; *sent (when given) as sendBytes.
int flushPending(Stream* s, size_t* sent = nullptr) {
    if (sent != nullptr) *sent = 0;
    if (!s->writing || s->pending == 0) return 0;
    size_t count = s->pending;
    s->pending = 0;
    return sendBytes(s, s->buffer, count, sent);
}

// Gives up the bytes read ahead, moving the handle back over them.
void dropReadAhead(Stream* s) {
    if (s->end > s->begin && s->kind == KindFile)
        seekHandle(s->handle, -static_cast<int32_t>(s->end - s->begin), SeekCur);
    s->begin = s->end = 0;
}

// Turns the stream to writing. 0 or -1.
int startWriting(Stream* s) {
    if (!s->writable || (s->handle < 0 && s->kind == KindFile)) {
        s->failed = true;
        setLastError(ErrAccessDenied);
        return -1;
    }
    if (!s->writing) {
        dropReadAhead(s);
        s->writing = true;
        s->pending = 0;
        s->atEof = false;
    }
    return 0;
}

// Turns the stream to reading. 0 or -1.
int startReading(Stream* s) {
    if (!s->readable || s->handle < 0) {
        s->failed = true;
        setLastError(ErrAccessDenied);
        return -1;
    }
    if (s->writing) {
        if (flushPending(s) != 0) return -1;
        s->writing = false;
        s->begin = s->end = 0;
    }
    return 0;
}

}  // namespace

int streamOpen(Stream* stream, const char* path, const char* mode) {
    *stream = Stream();
    if (path == nullptr || mode == nullptr) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    char kind = mode[0];
    bool plus = std::strchr(mode, '+') != nullptr;
    for (const char* m = mode + 1; *m; ++m) {
        if (*m != '+' && *m != 'b' && *m != 't') kind = 0;
    }
    if (kind != 'r' && kind != 'w' && kind != 'a') {
        setLastError(ErrAccessDenied);
        return -1;
    }
    Stream s;
    s.buffer = nullptr;
    if (isPrinterName(path)) {
        if (kind == 'r' || plus) {
            setLastError(ErrAccessDenied);
            return -1;
        }
        if (printerOpen(&s.device) != 0) return -1;
        s.kind = KindPrinter;
        s.writable = true;
    } else {
        Handle handle = -1;
        int result;
        if (kind == 'r') {
            result = openHandle(path, plus ? OpenReadWrite : OpenRead, &handle);
        } else if (kind == 'w') {
            result = createHandle(path, AttrNormal, &handle);
        } else {
            result = openHandle(path, plus ? OpenReadWrite : OpenWrite, &handle);
            if (result != 0 && lastError() == ErrFileNotFound)
                result = createHandle(path, AttrNormal, &handle);
        }
        if (result != 0) return -1;
        s.kind = KindFile;
        s.handle = handle;
        s.readable = kind == 'r' || plus;
        s.writable = kind != 'r' || plus;
        s.appending = kind == 'a';
    }
    *stream = s;
    stream->buffer = stream->ownBuffer;
    stream->bufferSize = sizeof stream->ownBuffer;
    setLastError(0);
    return 0;
}

void streamOnHandle(Stream* stream, Handle handle) {
    *stream = Stream();
    stream->kind = KindFile;
    stream->handle = handle;
    stream->readable = true;
    stream->buffer = stream->ownBuffer;
    stream->bufferSize = sizeof stream->ownBuffer;
}

void streamSetBuffer(Stream* stream, uint8_t* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return;
    flushPending(stream);
    dropReadAhead(stream);
    stream->buffer = buffer;
    stream->bufferSize = size;
}

size_t streamRead(Stream* stream, void* data, size_t count) {
    if (count == 0 || startReading(stream) != 0) return 0;
    if (stream->atEof && stream->begin == stream->end) return 0;
    uint8_t* out = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < count) {
        if (stream->begin < stream->end) {
            size_t take = std::min(count - done, stream->end - stream->begin);
            std::memcpy(out + done, stream->buffer + stream->begin, take);
            stream->begin += take;
            done += take;
            continue;
        }
        size_t want = count - done;
        bool direct = want >= stream->bufferSize;
        uint32_t ask = static_cast<uint32_t>(
            std::min<size_t>(direct ? want : stream->bufferSize, 1u << 30));
        int32_t got = readHandle(stream->handle, direct ? out + done : stream->buffer, ask);
        if (got < 0) {
            stream->failed = true;
            break;
        }
        if (got == 0) {
            stream->atEof = true;
            break;
        }
        if (direct) {
            done += static_cast<size_t>(got);
        } else {
            stream->begin = 0;
            stream->end = static_cast<size_t>(got);
        }
    }
    return done;
}

size_t streamWrite(Stream* stream, const void* data, size_t count) {
    if (count == 0 || startWriting(stream) != 0) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < count) {
        if (stream->pending == 0 && count - done >= stream->bufferSize) {
            size_t sent = 0;
            sendBytes(stream, in + done, count - done, &sent);
            return done + sent;  // short when the disk is full: what reached it
        }
        size_t before = stream->pending;  // earlier bytes in the buffer, ahead of these
        size_t take = std::min(count - done, stream->bufferSize - before);
        std::memcpy(stream->buffer + before, in + done, take);
        stream->pending += take;
        done += take;
        size_t sent = 0;
        if (stream->pending == stream->bufferSize && flushPending(stream, &sent) != 0)
            return done - take + (sent > before ? sent - before : 0);
    }
    return done;
}

int streamGetc(Stream* stream) {
    if (!stream->writing && stream->begin < stream->end) return stream->buffer[stream->begin++];
    uint8_t byte;
    return streamRead(stream, &byte, 1) == 1 ? byte : -1;
}

int streamPutc(Stream* stream, int byte) {
    uint8_t value = static_cast<uint8_t>(byte);
    return streamWrite(stream, &value, 1) == 1 ? value : -1;
}

int streamPrintf(Stream* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        return -1;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    size_t written = streamWrite(stream, text.data(), static_cast<size_t>(length));
    return written == static_cast<size_t>(length) ? length : -1;
}

char* streamGets(Stream* stream, char* line, int size) {
    if (size <= 0) return nullptr;
    int count = 0;
    while (count < size - 1) {
        int c = streamGetc(stream);
        if (c < 0) break;
        line[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[count] = 0;
    return count == 0 ? nullptr : line;
}

int streamSeek(Stream* stream, int32_t offset, SeekFrom from) {
    if (stream->kind != KindFile || stream->handle < 0) {
        setLastError(ErrInvalidHandle);
        return -1;
    }
    int64_t target = offset;
    if (from == SeekCur) {
        int32_t here = streamTell(stream);
        if (here < 0) return -1;
        target += here;
        from = SeekSet;
    }
    if (flushPending(stream) != 0) return -1;
    stream->writing = false;
    dropReadAhead(stream);  // the handle back at the stream's position, should the seek fail
    stream->atEof = false;
    if ((from == SeekSet && target < 0) || target < INT32_MIN || target > INT32_MAX ||
        seekHandle(stream->handle, static_cast<int32_t>(target), from) < 0) {
        setLastError(ErrAccessDenied);
        return -1;
    }
    return 0;
}

int32_t streamTell(Stream* stream) {
    if (stream->kind != KindFile || stream->handle < 0) {
        setLastError(ErrInvalidHandle);
        return -1;
    }
    int32_t position = seekHandle(stream->handle, 0, SeekCur);
    if (position < 0) return -1;
    if (stream->writing) {
        if (stream->appending) {
            int32_t length = handleLength(stream->handle);
            if (length >= 0) position = length;
        }
        // A DOS file ends at 2 GB - 1: a position beyond it cannot be told.
        const int64_t end = int64_t{position} + static_cast<int64_t>(stream->pending);
        if (end > INT32_MAX) {
            setLastError(ErrAccessDenied);
            return -1;
        }
        return static_cast<int32_t>(end);
    }
    return position - static_cast<int32_t>(stream->end - stream->begin);
}

int streamFlush(Stream* stream) { return flushPending(stream); }

int streamCommit(Stream* stream) {
    if (flushPending(stream) != 0) return -1;
    if (stream->kind != KindFile) return 0;
    return commitHandle(stream->handle);
}

bool streamEof(const Stream* stream) { return stream->atEof; }

bool streamError(const Stream* stream) { return stream->failed; }

int streamClose(Stream* stream) {
    int result = flushPending(stream);
    if (stream->kind == KindPrinter && stream->device) {
        if (printerClose(stream->device.get()) != 0) result = -1;
    } else if (stream->handle >= 0) {
        int err = lastError();
        if (closeHandle(stream->handle) != 0) result = -1;
        else if (result != 0) setLastError(err);
    }
    stream->handle = -1;
    stream->device.reset();
    stream->writing = false;
    stream->pending = stream->begin = stream->end = 0;
    return result;
}

}  // namespace dos
