/*
 * Keeps a bitmap's pixels as premultiplied ARGB words in one row-major store of width × height,
 * converting to and from straight ARGB at the pixel getters and setters. Writers clip to the
 * bitmap, keep alpha at 0xFF when it is not transparent, and end with touch(). Raster views used
 * by pixman read the same pixels. Once disposed, the store is emptied and both sizes are 0, so
 * writers, draws and reads return early or find nothing in range. Loading from a file checks its
 * size and header, then lets a stored-PNG reader or the codec fill a bitmap made through a
 * placement callback.
 */
#include "platform/display/bitmap_data.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "core/int_conv.hpp"
#include "platform/display/display_object.hpp"
#include "platform/internal/image_codec.hpp"
#include "platform/internal/image_limits.hpp"
#include "platform/internal/image_source.hpp"
#include "platform/internal/quit_signal.hpp"
#include "platform/internal/raster_cache.hpp"
#include "platform/internal/regular_file.hpp"
#include "platform/internal/render_context.hpp"
#include "platform/internal/stored_png.hpp"
#include "platform/write_file.hpp"

namespace platform {

VANTREL_DEFINE_CLASS(BitmapData, vantrel::Object)

using vantrel::toInt32;

namespace {

// A half-open pixel rectangle: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct Span {
    int x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Works in 64 bits so that an origin plus a size, each a full int32, cannot overflow before
// clamping to 0..hi.
int clampTo(std::int64_t v, int hi) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, hi)); }

/// The rectangle's pixels (origin and size truncated toward zero), clipped to w × h.
Span pixelSpan(const Rectangle& r, int w, int h) {
    // For a rectangle at (-2, 1) sized 5 × 10 on a 4 × 4 bitmap, the ends are -2..3 and 1..11,
    // clipped to columns 0..3 and rows 1..4.
    std::int64_t x0 = toInt32(r.x), y0 = toInt32(r.y);
    std::int64_t x1 = x0 + toInt32(r.width), y1 = y0 + toInt32(r.height);
    return Span{clampTo(x0, w), clampTo(y0, h), clampTo(x1, w), clampTo(y1, h)};
}

}  // namespace

// A size below 1 becomes 1. The fill is premultiplied once and copied to every pixel.
BitmapData::BitmapData(int width, int height, bool transparent, std::uint32_t fillColor)
    : _width(std::max(1, width)), _height(std::max(1, height)), _transparent(transparent) {
    if (!transparent) fillColor |= 0xFF000000u;
    _pixels.assign(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height), premultiply(fillColor));
}

// Sized for fromFile's placement callback to fill. It is transparent so that the alpha that is
// read stays.
BitmapData::BitmapData(Unwritten, int width, int height)
    : _width(std::max(1, width)), _height(std::max(1, height)), _transparent(true) {
    _pixels.resize(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height));
}

BitmapData::~BitmapData() = default;

void BitmapData::fillRect(const Rectangle& r, std::uint32_t argb) {
    if (_disposed) return;
    Span s = pixelSpan(r, _width, _height);
    if (s.empty()) return;
    // An opaque bitmap takes the colour at full alpha, whatever the argument's alpha.
    if (!_transparent) argb |= 0xFF000000u;
    std::uint32_t p = premultiply(argb);
    for (int y = s.y0; y < s.y1; ++y) {
        std::uint32_t* row = _pixels.data() + static_cast<std::size_t>(y) * _width;
        std::fill(row + s.x0, row + s.x1, p);
    }
    touch();
}

void BitmapData::copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                            const BitmapData* alphaBitmapData, const Point* alphaPoint, bool mergeAlpha) {
    if (_disposed || source._disposed) return;
    std::int64_t sx = toInt32(sourceRect.x), sy = toInt32(sourceRect.y);
    std::int64_t sw = toInt32(sourceRect.width), sh = toInt32(sourceRect.height);
    std::int64_t dx = toInt32(destPoint.x), dy = toInt32(destPoint.y);
    // Offset of the alpha bitmap's pixel from the source pixel.
    std::int64_t ax = (alphaPoint ? toInt32(alphaPoint->x) : 0) - sx;
    // Taken before clipping moves sx and sy, so sx + i + ax stays the alpha point plus the pixel's
    // offset into the requested rectangle.
    std::int64_t ay = (alphaPoint ? toInt32(alphaPoint->y) : 0) - sy;
    // Clip to the source, moving the destination along, then to the destination.
    if (sx < 0) { dx -= sx; sw += sx; sx = 0; }
    if (sy < 0) { dy -= sy; sh += sy; sy = 0; }
    // With a source x of -3, a width of 8 and a destination x of 0, the step above gives sx 0, dx
    // 3, sw 5. Each width is then cut to what the source, and after that the destination, still
    // hold.
    sw = std::min<std::int64_t>(sw, source._width - sx);
    sh = std::min<std::int64_t>(sh, source._height - sy);
    if (dx < 0) { sx -= dx; sw += dx; dx = 0; }
    if (dy < 0) { sy -= dy; sh += dy; dy = 0; }
    sw = std::min<std::int64_t>(sw, _width - dx);
    sh = std::min<std::int64_t>(sh, _height - dy);
    if (sw <= 0 || sh <= 0) return;

    // A disposed alpha bitmap counts as none.
    const bool useAlpha = alphaBitmapData && !alphaBitmapData->_disposed;
    // Only a plain merge from another bitmap takes the pixman path. Masked copies and copies
    // within one bitmap go through the loop below.
    if (mergeAlpha && !useAlpha && &source != this) {
        // pixman's OVER is the same source-over to the byte on premultiplied pixels, and an
        // opaque bitmap (alpha 0xFF everywhere) stays opaque under it.
        pixman_image_composite32(PIXMAN_OP_OVER, source.raster().image.get(), nullptr, raster().image.get(),
                                 static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy), 0, 0,
                                 static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy),
                                 static_cast<std::int32_t>(sw), static_cast<std::int32_t>(sh));
        touch();
        return;
    }
    // Reading and writing the same pixels: read from a snapshot.
    PixelStore snapshot;
    const std::uint32_t* src = source._pixels.data();
    const std::uint32_t* alphaSrc = useAlpha ? alphaBitmapData->_pixels.data() : nullptr;
    // The snapshot is taken only when this bitmap is also the source or the mask; otherwise both
    // pointers read the live pixels.
    if (&source == this || alphaBitmapData == this) {
        snapshot = _pixels;
        if (&source == this) src = snapshot.data();
        if (alphaBitmapData == this) alphaSrc = snapshot.data();
    }

    for (std::int64_t j = 0; j < sh; ++j) {
        const std::uint32_t* in = src + (sy + j) * source._width + sx;
        std::uint32_t* out = _pixels.data() + (dy + j) * _width + dx;
        for (std::int64_t i = 0; i < sw; ++i) {
            std::uint32_t p = in[i];
            if (useAlpha) {
                std::int64_t px = sx + i + ax, py = sy + j + ay;
                std::uint32_t m = 0;
                // A mask pixel outside the alpha bitmap has alpha 0, which scales the source pixel
                // to nothing.
                if (px >= 0 && py >= 0 && px < alphaBitmapData->_width && py < alphaBitmapData->_height)
                    m = alphaSrc[py * alphaBitmapData->_width + px] >> 24;
                p = scalePremul(p, m);
            }
            // Without mergeAlpha the source replaces the destination pixel. With it, the source
            // goes over the destination.
            if (mergeAlpha) p = overPremul(p, out[i]);
            out[i] = _transparent ? p : forceOpaque(p);
        }
    }
    touch();
}

void BitmapData::draw(const BitmapData& source, const Matrix* matrix, const ColorTransform* colorTransform,
                      BlendMode blendMode, const Rectangle* clipRect, bool smoothing) {
    if (_disposed || source._disposed) return;
    // A null matrix draws with the identity.
    renderBitmap(*this, source, matrix ? *matrix : Matrix(), colorTransform, blendMode, clipRect, smoothing);
}

void BitmapData::draw(const DisplayObject& source, const Matrix* matrix, const ColorTransform* colorTransform,
                      BlendMode blendMode, const Rectangle* clipRect, bool smoothing) {
    if (_disposed) return;
    renderDisplayObject(*this, source, matrix ? *matrix : Matrix(), colorTransform, blendMode, clipRect, smoothing);
}

void BitmapData::colorTransform(const Rectangle& r, const ColorTransform& ct) {
    if (_disposed) return;
    Span s = pixelSpan(r, _width, _height);
    // An empty span or an identity transform returns without touch().
    if (s.empty() || ct.isIdentity()) return;
    for (int y = s.y0; y < s.y1; ++y) {
        std::uint32_t* row = _pixels.data() + static_cast<std::size_t>(y) * _width;
        for (int x = s.x0; x < s.x1; ++x) {
            // An opaque pixel keeps its alpha, so its colour never passes through zero alpha.
            row[x] = _transparent ? transformPixel(row[x], ct)
                                  : 0xFF000000u | transformStraight(row[x], ct);
        }
    }
    touch();
}

// The colour without its alpha, straight rather than premultiplied.
std::uint32_t BitmapData::getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFFu; }

std::uint32_t BitmapData::getPixel32(int x, int y) const {
    // Off the bitmap, or any pixel once disposed (sizes 0), reads as 0.
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    return unpremultiply(_pixels[static_cast<std::size_t>(y) * _width + x]);
}

void BitmapData::setPixel(int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    // The pixel keeps its alpha.
    std::uint32_t& p = _pixels[static_cast<std::size_t>(y) * _width + x];
    // The new colour is premultiplied by the alpha the pixel already had.
    p = premultiply((p & 0xFF000000u) | (rgb & 0xFFFFFFu));
    touch();
}

void BitmapData::setPixel32(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    if (!_transparent) argb |= 0xFF000000u;
    _pixels[static_cast<std::size_t>(y) * _width + x] = premultiply(argb);
    touch();
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
    // The copy starts with the same size and transparency. A disposed source yields a disposed
    // copy.
    auto out = std::make_shared<BitmapData>(_width, _height, _transparent, 0);
    if (_disposed)
        out->dispose();
    else
        out->_pixels = _pixels;
    return out;
}

void BitmapData::dispose() {
    if (_disposed) return;
    // The raster goes first because its views read the pixels that are about to be freed.
    _raster.reset();  // its views read the pixels about to go
    // Swapping with an empty store gives up the memory, not only the contents.
    PixelStore().swap(_pixels);
    _width = _height = 0;
    _disposed = true;
    touch();
}

std::shared_ptr<BitmapData> BitmapData::fromFile(const std::string& path, std::string* why) {
    const auto file = RegularFile::open(path, why);
    if (!file) return nullptr;
    // Rejected before any reading. The reason gives the file's byte count.
    if (file->size() > static_cast<std::uint64_t>(kMaxImageFileBytes)) {
        if (why)
            *why = "the file holds " + std::to_string(file->size()) + " bytes, more than any picture that is loaded";
        return nullptr;
    }
    // Out of memory for a picture within the limits: no picture, as for a broken file.
    try {
        // Read through a small buffer, from the header check to the last row: the picture
        // costs its pixels, whatever the file's size. A stored picture needs no decoder.
        ImageSource in(*file, quit_signal::requested);
        const auto header = checkImage(in, why);
        if (!header) return nullptr;
        std::shared_ptr<BitmapData> out;
        // Each call drops any bitmap already placed. It refuses (nullptr) a size other than the
        // header's, so a reader cannot write into a bitmap of another size.
        const auto place = [&out, size = header->size](int w, int h) -> std::uint32_t* {
            out.reset();  // a second reader's bitmap replaces the first's, never beside it
            if (w != size.width || h != size.height) return nullptr;
            out.reset(new BitmapData(Unwritten{}, w, h));
            return out->_pixels.data();
        };
        // The header check read ahead, so each reader starts again from the first byte.
        in.seek(0);
        // A PNG goes to the stored reader first. When that fails, the codec reads the whole file
        // again, unless reading was stopped.
        if (header->format == ImageFormat::Png && png::readStored(in, place)) return out;
        // The source stops when a quit is requested, and that is reported instead of a decode
        // failure.
        if (in.stopped()) {
            if (why) *why = kImageDecodeStopped;
            return nullptr;
        }
        in.seek(0);
        if (!image_codec::decode(header->format, in, place, why)) return nullptr;
        return out;
    } catch (const std::bad_alloc&) {
        if (why) *why = "not enough memory";
        return nullptr;
    }
}

bool BitmapData::savePng(const std::string& path, PngData data) const {
    if (_disposed) return false;
    if (data == PngData::Stored) {
        // The stored writer takes straight pixels, so a converted copy is made. The codec is given
        // the premultiplied pixels as they are.
        std::vector<std::uint32_t> straight(_pixels.size());
        std::transform(_pixels.begin(), _pixels.end(), straight.begin(), [](std::uint32_t p) { return unpremultiply(p); });
        const std::vector<unsigned char> bytes = png::stored(straight.data(), _width, _height);
        return writeFile(path, std::as_bytes(std::span(bytes)));
    }
    return image_codec::savePng(_pixels.data(), _width, _height, path);
}

}  // namespace platform
