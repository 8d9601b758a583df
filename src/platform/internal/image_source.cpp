/*
 * Pulls bytes either from an open file, one buffer-sized read at a time at the current position,
 * or from a span already in memory, which is handed out as one full buffer at offset zero.
 * _bufferAt, _begin, _next and _end together make up the position, and refill, seek and take each
 * keep them consistent. refill is the only place a file is read or the stop check is looked at.
 */
#include "platform/internal/image_source.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/internal/regular_file.hpp"

namespace platform {

ImageSource::ImageSource(const RegularFile& file, StopCheck stop)
    : _file(&file), _stop(std::move(stop)),
      _buffer(std::make_unique_for_overwrite<unsigned char[]>(kBufferBytes)), _size(file.size()),
      _begin(_buffer.get()), _next(_begin), _end(_begin) {}

// The span itself is the buffer: refill finds no file and returns false, and seek can only move
// within the span.
ImageSource::ImageSource(std::span<const unsigned char> bytes, StopCheck stop)
    : _stop(std::move(stop)), _size(bytes.size()), _begin(bytes.data()), _next(_begin), _end(_begin + bytes.size()) {}

ImageSource::~ImageSource() = default;

bool ImageSource::stopRequested() {
    // Sticky: once the check has said stop, it is not asked again, and every later refill fails.
    if (!_stopped && _stop && _stop()) _stopped = true;
    return _stopped;
}

bool ImageSource::refill() {
    const std::uint64_t at = position();
    if (!_file || at >= _size || _readFailed || stopRequested()) return false;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, _size - at));
    if (!_file->readAt(at, _buffer.get(), n)) {
        _readFailed = true;
        return false;
    }
    _bufferAt = at;
    _begin = _next = _buffer.get();
    _end = _begin + n;
    return true;
}

std::span<const unsigned char> ImageSource::take(std::size_t n) {
    if (n == 0 || (_next == _end && !refill())) return {};
    const std::size_t m = std::min(n, static_cast<std::size_t>(_end - _next));
    const std::span<const unsigned char> out(_next, m);
    _next += m;
    return out;
}

bool ImageSource::read(void* out, std::size_t n) {
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        const auto got = take(n);
        if (got.empty()) return false;
        std::memcpy(p, got.data(), got.size());
        p += got.size();
        n -= got.size();
    }
    return true;
}

bool ImageSource::seek(std::uint64_t at) {
    // A target inside the buffer, or exactly at its end, only moves _next. For example, with 65536
    // bytes buffered from offset 65536, seeking to 131072 leaves _next at _end, and the next get
    // refills from there.
    if (at >= _bufferAt && at - _bufferAt <= static_cast<std::uint64_t>(_end - _begin)) {
        _next = _begin + (at - _bufferAt);
        return true;
    }
    if (!_file || at > _size) {
        _next = _end;
        return false;
    }
    // Nothing read in between: the next refill starts there.
    _bufferAt = at;
    _begin = _next = _end = _buffer.get();
    return true;
}

}  // namespace platform
