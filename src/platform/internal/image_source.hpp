#pragma once
// A picture file's bytes, read front to back as the header check and the decoders ask for
// them. A file is read through one small buffer, never whole: a picture then costs its
// pixels and little more, whatever the file's size. Every refill of the buffer looks at
// the stop check, so a decoder that only reads (a run of empty chunks, a stream of
// markers) still ends soon after a quit.
// The MP3 reader takes its file's bytes through one too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace platform {

class RegularFile;

/// True when a decode should end now (a quit); looked at often, so it must be cheap.
using StopCheck = std::function<bool()>;

class ImageSource {
public:
    /// The bytes of an open file, `kBufferBytes` at a time.
    ImageSource(const RegularFile& file, StopCheck stop);
    /// Bytes already in memory (read where they are).
    explicit ImageSource(std::span<const unsigned char> bytes, StopCheck stop = nullptr);
    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    static constexpr std::size_t kBufferBytes = 64 * 1024;

    std::uint64_t size() const { return _size; }
    /// How many bytes have been taken so far.
    std::uint64_t position() const { return _bufferAt + static_cast<std::uint64_t>(_next - _begin); }

    /// The next byte, or -1 when none comes (the end, a read error or a stop).
    int get() { return _next < _end ? *_next++ : refill() ? *_next++ : -1; }
    /// Up to n of the next bytes where they are, taken; fewer only when the buffer or the
    /// file ends there, empty when none comes.
    std::span<const unsigned char> take(std::size_t n);
    /// Exactly n bytes copied into out; false when they do not all come.
    bool read(void* out, std::size_t n);
    /// Goes to byte `at` (back to the first, for a second reader of the same file), from
    /// the buffer when it holds it; false, at the end, when the file is shorter.
    bool seek(std::uint64_t at);
    /// Passes over n bytes; false when the file ends first.
    bool skip(std::uint64_t n) { return seek(position() + n); }

    /// Why bytes stopped coming, when they did before the end.
    bool stopped() const { return _stopped; }
    bool readFailed() const { return _readFailed; }
    /// True when a stop was asked for (looked at now).
    bool stopRequested();

private:
    /// Fills the buffer from the position on; false at the end, on a read error or a stop.
    bool refill();

    const RegularFile* _file = nullptr;
    StopCheck _stop;
    std::unique_ptr<unsigned char[]> _buffer;
    std::uint64_t _size = 0;
    std::uint64_t _bufferAt = 0;  // file offset of _begin
    const unsigned char* _begin = nullptr;
    const unsigned char* _next = nullptr;
    const unsigned char* _end = nullptr;
    bool _stopped = false, _readFailed = false;
};

}  // namespace platform
