// JPEG through libjpeg-turbo. libjpeg reports a failure through the error manager, which
// jumps back to the setjmp of the decode: everything a decode owns lives in one heap object
// made before that point, and the functions libjpeg may jump out of hold nothing that needs
// destroying.
#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "platform/display/premultiplied.hpp"
#include "platform/internal/image_codec.hpp"

namespace platform::image_codec {
namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;
/// Rows asked of the decoder at a time.
constexpr int kRowsAtOnce = 16;
/// What the decoder has allocated by the time it allocates the coefficients (tables, a few
/// rows of each component of the widest picture), with room to spare.
constexpr std::int64_t kBeforeCoefficients = std::int64_t{16} << 20;

struct Decode {
    ImageSource& in;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX + 100] = "";
    std::unique_ptr<unsigned char[]> inkRow;  // a CMYK row before it is made RGB

    explicit Decode(ImageSource& source);
    ~Decode() { jpeg_destroy_decompress(&cinfo); }
    Decode(const Decode&) = delete;
    Decode& operator=(const Decode&) = delete;

    bool run(const Place& place);
    std::int64_t refuseLargeCoefficients();
    void readRows(std::uint32_t* pixels);
};

Decode& decodeOf(j_common_ptr cinfo) { return *static_cast<Decode*>(cinfo->client_data); }

/// Ends the decode with this reason.
[[noreturn]] void abandon(Decode& d, const char* reason) {
    std::snprintf(d.message, sizeof d.message, "%s", reason);
    std::longjmp(d.jump, 1);
}

extern "C" void onJpegError(j_common_ptr cinfo) {
    Decode& d = decodeOf(cinfo);
    (*cinfo->err->format_message)(cinfo, d.message);
    std::longjmp(d.jump, 1);
}

// A warning means damaged data the decoder would guess around (or a scan that repeats,
// which costs a pass over every block each time): the file is refused. Trace lines
// (level 0 and up) are not wanted.
extern "C" void onJpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0) onJpegError(cinfo);
}

extern "C" void onJpegProgress(j_common_ptr cinfo) {
    Decode& d = decodeOf(cinfo);
    if (d.cinfo.input_scan_number > kMaxJpegScans) {
        char reason[100];
        std::snprintf(reason, sizeof reason, "the file holds more than %d scans", kMaxJpegScans);
        abandon(d, reason);
    }
    if (d.in.stopRequested()) abandon(d, kImageDecodeStopped);
}

// The source: the ImageSource's buffer, handed over as it is.
extern "C" void onSourceInit(j_decompress_ptr) {}
extern "C" void onSourceTerm(j_decompress_ptr) {}

extern "C" boolean onSourceFill(j_decompress_ptr cinfo) {
    Decode& d = decodeOf(reinterpret_cast<j_common_ptr>(cinfo));
    const auto got = d.in.take(ImageSource::kBufferBytes);
    if (!got.empty()) {
        d.source.next_input_byte = got.data();
        d.source.bytes_in_buffer = got.size();
        return TRUE;
    }
    if (d.in.stopped()) abandon(d, kImageDecodeStopped);
    if (d.in.readFailed()) abandon(d, "cannot read the file");
    // The file ends early: an end of image in its place, and the warning that ends the decode.
    static constexpr JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    d.source.next_input_byte = kEnd;
    d.source.bytes_in_buffer = 2;
    WARNMS(cinfo, JWRN_JPEG_EOF);
    return TRUE;
}

extern "C" void onSourceSkip(j_decompress_ptr cinfo, long n) {
    Decode& d = decodeOf(reinterpret_cast<j_common_ptr>(cinfo));
    if (n <= 0) return;
    const auto bytes = static_cast<std::size_t>(n);
    if (bytes <= d.source.bytes_in_buffer) {
        d.source.next_input_byte += bytes;
        d.source.bytes_in_buffer -= bytes;
        return;
    }
    // Past the end, the next fill finds it.
    d.in.skip(bytes - d.source.bytes_in_buffer);
    d.source.bytes_in_buffer = 0;
}

Decode::Decode(ImageSource& source) : in(source) {
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = onJpegError;
    err.emit_message = onJpegMessage;
    cinfo.client_data = this;
    this->source.init_source = onSourceInit;
    this->source.fill_input_buffer = onSourceFill;
    this->source.skip_input_data = onSourceSkip;
    this->source.resync_to_restart = jpeg_resync_to_restart;
    this->source.term_source = onSourceTerm;
    progress.progress_monitor = onJpegProgress;
}

/// A file of several scans keeps every coefficient until its last scan: refused beyond
/// the limit before they are allocated (as the header check does for a progressive frame).
/// The coefficients' bytes.
std::int64_t Decode::refuseLargeCoefficients() {
    if (!jpeg_has_multiple_scans(&cinfo)) return 0;
    std::int64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const auto roundUp = [](std::int64_t v, std::int64_t m) { return (v + m - 1) / m * m; };
        bytes += roundUp(comp.width_in_blocks, comp.h_samp_factor) * roundUp(comp.height_in_blocks, comp.v_samp_factor) *
                 static_cast<std::int64_t>(sizeof(JBLOCK));
    }
    const std::int64_t allowed = maxJpegCoefficientBytes(
        ImageSize{cinfo.image_width, cinfo.image_height},
        ImageSize{DCTSIZE * cinfo.max_h_samp_factor, DCTSIZE * cinfo.max_v_samp_factor}, cinfo.progressive_mode);
    if (bytes <= allowed) return bytes;
    char reason[200];
    std::snprintf(reason, sizeof reason, "its scans would keep %lld bytes of coefficients, more than the %lld allowed",
                  static_cast<long long>(bytes), static_cast<long long>(allowed));
    abandon(*this, reason);
}

/// Ink to light: Adobe's files (the APP14 marker) store each ink inverted.
void inkToArgb(const unsigned char* ink, std::uint32_t* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x, ink += 4) {
        const std::uint32_t flip = inverted ? 0 : 0xFF;
        const std::uint32_t c = ink[0] ^ flip, m = ink[1] ^ flip, y = ink[2] ^ flip, k = ink[3] ^ flip;
        out[x] = 0xFF000000u | div255(c * k) << 16 | div255(m * k) << 8 | div255(y * k);
    }
}

void Decode::readRows(std::uint32_t* pixels) {
    const auto width = static_cast<std::ptrdiff_t>(cinfo.output_width);
    const bool ink = cinfo.out_color_space == JCS_CMYK;
    JSAMPROW rows[kRowsAtOnce];
    while (cinfo.output_scanline < cinfo.output_height) {
        if (in.stopRequested()) abandon(*this, kImageDecodeStopped);
        std::uint32_t* first = pixels + static_cast<std::ptrdiff_t>(cinfo.output_scanline) * width;
        if (ink) {
            rows[0] = inkRow.get();
            if (jpeg_read_scanlines(&cinfo, rows, 1) == 1)
                inkToArgb(inkRow.get(), first, static_cast<int>(width), cinfo.saw_Adobe_marker);
            continue;
        }
        const JDIMENSION n = std::min<JDIMENSION>(kRowsAtOnce, cinfo.output_height - cinfo.output_scanline);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = reinterpret_cast<JSAMPROW>(first + i * width);
        jpeg_read_scanlines(&cinfo, rows, n);
    }
}

bool Decode::run(const Place& place) {
    jpeg_create_decompress(&cinfo);
    cinfo.src = &source;
    cinfo.progress = &progress;
    jpeg_read_header(&cinfo, TRUE);
    const std::int64_t coefficients = refuseLargeCoefficients();
    const bool ink = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Opaque words in the host's order, alpha 0xFF: premultiplied as they are.
    cinfo.out_color_space = ink ? JCS_CMYK : kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    // What was checked above, and no more: coefficients that would not fit are refused, not
    // kept in a temporary file.
    cinfo.mem->max_memory_to_use = static_cast<long>(coefficients + kBeforeCoefficients);
    jpeg_start_decompress(&cinfo);
    const auto width = static_cast<int>(cinfo.output_width);
    const auto height = static_cast<int>(cinfo.output_height);
    if (ink) inkRow = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(width) * 4);
    std::uint32_t* pixels = place(width, height);
    if (!pixels) return false;
    readRows(pixels);
    return true;
}

}  // namespace

bool decodeJpeg(ImageSource& in, const Place& place, std::string* why) {
    const auto d = std::make_unique<Decode>(in);
    if (setjmp(d->jump)) return refuse(why, reasonOf(d->message));
    return d->run(place) || refuse(why, kImageSizeChanged);
}

}  // namespace platform::image_codec
