// PNG through libpng. libpng reports a failure by jumping back to the setjmp of the call
// that started it: everything a decode or a write owns is made before that point (the
// state in one heap object), and the functions libpng may jump out of hold nothing that
// needs destroying.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/display/premultiplied.hpp"
#include "platform/internal/image_codec.hpp"
#include "platform/internal/output_file.hpp"

namespace platform::image_codec {
namespace {

/// The most libpng may buffer for one chunk. The chunks it reads (IHDR, PLTE, tRNS) take
/// a few hundred bytes; every other chunk is passed over unread, whatever its length.
constexpr png_alloc_size_t kMaxChunkBytes = 8 << 20;
/// Ancillary chunks libpng would keep; none is kept, as none is read.
constexpr png_uint_32 kChunkCache = 32;

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

/// libpng's reason, kept for the caller.
struct Reason {
    char text[200] = "";
    void set(const char* what) { std::snprintf(text, sizeof text, "%s", what ? what : "unknown failure"); }
};

extern "C" void onPngError(png_structp png, png_const_charp message) {
    static_cast<Reason*>(png_get_error_ptr(png))->set(message);
    png_longjmp(png, 1);
}

// Warnings (an ancillary chunk's bad CRC, data after the last row) leave the pixels whole.
extern "C" void onPngWarning(png_structp, png_const_charp) {}

// ---------------------------------------------------------------------------------------
// Reading

struct Decode {
    ImageSource& in;
    Reason reason;
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit Decode(ImageSource& source) : in(source) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reason, onPngError, onPngWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~Decode() { png_destroy_read_struct(&png, &info, nullptr); }
    Decode(const Decode&) = delete;
    Decode& operator=(const Decode&) = delete;

    bool run(const Place& place);
    void limit();
    void toNativeArgb();
};

extern "C" void onPngRead(png_structp png, png_bytep out, size_t n) {
    auto& d = *static_cast<Decode*>(png_get_io_ptr(png));
    if (d.in.read(out, n)) return;
    png_error(png, d.in.stopped() ? kImageDecodeStopped : d.in.readFailed() ? "cannot read the file" : "the file ends early");
}

void Decode::limit() {
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxImageSide), static_cast<png_uint_32>(kMaxImageSide));
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kChunkCache);
    // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped as it is read: text,
    // compressed text and ICC profiles are never inflated.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

/// Whatever the file holds becomes 8-bit straight ARGB words in the host's order: palette
/// and low-bit grey expanded, transparency made alpha, 16-bit channels rounded to the
/// nearest 8-bit value (as other readers show them: cut to the high byte, about half the
/// values are one step off), grey made RGB, opaque alpha added where there is none.
void Decode::toNativeArgb() {
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (kLittleEndian) {
        png_set_bgr(png);  // B G R A in memory
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);  // A R G B in memory
        png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
    }
}

void premultiplyRow(std::uint32_t* row, int width) {
    for (int x = 0; x < width; ++x) row[x] = premultiply(row[x]);
}

bool Decode::run(const Place& place) {
    png_set_read_fn(png, this, onPngRead);
    limit();
    png_read_info(png, info);
    toNativeArgb();
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const auto width = static_cast<int>(png_get_image_width(png, info));
    const auto height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) png_error(png, "unexpected row layout");
    std::uint32_t* pixels = place(width, height);
    if (!pixels) return false;
    const auto row = [&](int y) { return pixels + static_cast<std::ptrdiff_t>(y) * width; };
    // An interlaced picture's passes each fill in part of every row: its rows are straight
    // until the last pass.
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            if (in.stopRequested()) png_error(png, kImageDecodeStopped);
            png_read_row(png, reinterpret_cast<png_bytep>(row(y)), nullptr);
            if (passes == 1) premultiplyRow(row(y), width);
        }
    if (passes > 1)
        for (int y = 0; y < height; ++y) premultiplyRow(row(y), width);
    return true;
}

// ---------------------------------------------------------------------------------------
// Writing

struct Encode {
    Reason reason;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<std::uint32_t[]> straight;  // one row

    Encode() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, onPngError, onPngWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~Encode() { png_destroy_write_struct(&png, &info); }
    Encode(const Encode&) = delete;
    Encode& operator=(const Encode&) = delete;

    void run(std::FILE* out, const std::uint32_t* pixels, int width, int height) {
        png_init_io(png, out);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        if (kLittleEndian)
            png_set_bgr(png);
        else
            png_set_swap_alpha(png);
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* in = pixels + static_cast<std::ptrdiff_t>(y) * width;
            for (int x = 0; x < width; ++x) straight[x] = unpremultiply(in[x]);
            png_write_row(png, reinterpret_cast<png_const_bytep>(straight.get()));
        }
        png_write_end(png, nullptr);
    }
};

}  // namespace

bool decodePng(ImageSource& in, const Place& place, std::string* why) {
    const auto d = std::make_unique<Decode>(in);
    if (!d->png || !d->info) return refuse(why, "not enough memory");
    if (setjmp(png_jmpbuf(d->png))) return refuse(why, reasonOf(d->reason.text));
    return d->run(place) || refuse(why, kImageSizeChanged);
}

bool savePng(const std::uint32_t* pixels, int width, int height, const std::string& path) {
    if (!pixels || width <= 0 || height <= 0) return false;
    const auto e = std::make_unique<Encode>();
    if (!e->png || !e->info) return false;
    e->straight = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(width));
    OutputFile out(path);
    if (!out.get()) return false;
    // A failed write jumps back here: the file, never closed, removes itself.
    if (setjmp(png_jmpbuf(e->png))) return false;
    e->run(out.get(), pixels, width, height);
    return out.close();
}

}  // namespace platform::image_codec
