/*
 * Implements a canvas that paints into a grid of bitmaps no larger than _maxWidth × _maxHeight
 * each and shows them through render. The constructor builds that grid only in BUFFER render mode
 * and records each tile's index as a pixel of the small _ref bitmap, row by row. Every painting
 * call walks the buffers with eachBuffer, shifting its coordinates by each buffer's offset, and
 * then sets _redrawBuffers. render reads _ref to find each buffer, picks a copy, cached-scale or
 * matrix path, and clears _redrawBuffers, so cached scaled views are rebuilt only after painting
 * or a tint change.
 */
#include "engine/graphics/canvas.hpp"

#include <cmath>

#include "core/failure.hpp"
#include "core/int_conv.hpp"
#include "core/reflect.hpp"
#include "engine/zod.hpp"

namespace vantrel::graphics {

namespace {
// Reflection table exposing the transform fields, colour and alpha as read-write properties and
// the size as read-only.
const Member kCanvasMembers[] = {
    reflect::field<&Canvas::angle>("angle"),
    reflect::field<&Canvas::scale>("scale"),
    reflect::field<&Canvas::scaleX>("scaleX"),
    reflect::field<&Canvas::scaleY>("scaleY"),
    reflect::prop<&Canvas::get_color, &Canvas::set_color>("color"),
    reflect::prop<&Canvas::get_alpha, &Canvas::set_alpha>("alpha"),
    reflect::getter<&Canvas::get_width>("width"),
    reflect::getter<&Canvas::get_height>("height"),
};

/// Number of pieces of at most `step` that cover `size`, and the size of the last one.
std::int32_t pieces(std::int32_t size, std::int32_t step) { return size / step + (size % step ? 1 : 0); }
// For example, size 9000 with step 4000 gives 2 + 1 = 3 pieces and a last piece of 1000; size 8000
// gives 2 pieces, the last a full 4000.
std::int32_t lastPiece(std::int32_t size, std::int32_t step) { return size % step ? size % step : step; }
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Canvas, Graphic, kCanvasMembers)

Canvas::Canvas(double width, double height) {
    _width = toInt32(width);
    _height = toInt32(height);
    // A negative size would become a negative buffer count; 0 is an empty canvas.
    if (_width < 0 || _height < 0) fail("Illegal canvas, sizes cannot be negative.");
    // Falls back to a sprite of its own when the engine has none, so fills through the sprite
    // still have one to draw with.
    _sprite = ZOD::sprite ? ZOD::sprite : std::make_shared<platform::Sprite>();
    // Outside BUFFER mode no buffers are made, and render returns at once.
    blit = ZOD::get_renderMode() == RenderMode::BUFFER;
    if (!blit) return;

    _refWidth = pieces(_width, _maxWidth);
    _refHeight = pieces(_height, _maxHeight);
    // _ref holds one pixel per buffer whose value is that buffer's index in _buffers, so render
    // can look buffers up by grid position.
    _ref = ZOD::createBitmap(_refWidth, _refHeight);
    const std::int32_t lastW = lastPiece(_width, _maxWidth), lastH = lastPiece(_height, _maxHeight);
    std::uint32_t i = 0;
    for (std::int32_t row = 0; row < _refHeight; ++row) {
        // Only the last row and the last column are short; all others are a full _maxHeight or
        // _maxWidth.
        const std::int32_t h = row == _refHeight - 1 ? lastH : _maxHeight;
        for (std::int32_t col = 0; col < _refWidth; ++col, ++i) {
            const std::int32_t w = col == _refWidth - 1 ? lastW : _maxWidth;
            _ref->setPixel(col, row, i);
            _buffers.push_back(ZOD::createBitmap(w, h, true, 0));
        }
    }
    // One cached scaled-view slot per buffer, empty until render's scaled path first needs it.
    _midBuffers.resize(_buffers.size());
}

Canvas::~Canvas() = default;

std::int32_t Canvas::set_color(std::int32_t value) {
    // Only the 24 RGB bits are kept, so any alpha byte in value is ignored.
    value &= 0xFFFFFF;
    // An unchanged colour returns early and leaves the cached views valid.
    if (value == _color) return _color;
    _color = value;
    // Channels become multipliers in 0..1; for example, 0xFF8000 gives red 1, green 128/255 and
    // blue 0.
    _red = static_cast<double>((_color >> 16) & 0xFF) / 255;
    _green = static_cast<double>((_color >> 8) & 0xFF) / 255;
    _blue = static_cast<double>(_color & 0xFF) / 255;
    updateTint();
    return _color;
}

double Canvas::set_alpha(double value) {
    value = ZOD::clamp(value, 0, 1);
    if (value == _alpha) return _alpha;
    _alpha = value;
    updateTint();
    return _alpha;
}

void Canvas::updateTint() {
    // White and opaque needs no tint: a null _tint lets render take its plain copy path.
    if (_alpha == 1 && _color == 0xFFFFFF) {
        _tint = nullptr;
    } else {
        _colorTransform = platform::ColorTransform(_red, _green, _blue, _alpha);
        _tint = &_colorTransform;
    }
    // Cached scaled views were drawn with the old tint and must be redrawn.
    _redrawBuffers = true;
}

template <class Paint>
void Canvas::eachBuffer(const std::vector<platform::BitmapDataPtr>& buffers, Paint paint) {
    // Offsets advance by _maxWidth and wrap to the next row once they reach the canvas width,
    // matching the row-major order of the buffers; width 9000 gives x offsets 0, 4000 and 8000,
    // then a new row.
    std::int64_t ox = 0, oy = 0;
    for (const platform::BitmapDataPtr& buffer : buffers) {
        paint(*buffer, static_cast<double>(ox), static_cast<double>(oy));
        ox += _maxWidth;
        if (ox >= _width) {
            ox = 0;
            oy += _maxHeight;
        }
    }
}

void Canvas::draw(std::int32_t x, std::int32_t y, const platform::BitmapData& source, const platform::Rectangle* rect) {
    const platform::Rectangle from = rect ? *rect : source.rect();
    eachBuffer(_buffers, [&](platform::BitmapData& buffer, double ox, double oy) {
        // Canvas coordinates become the buffer's own by subtracting its offset; copyPixels clips
        // whatever falls outside the buffer.
        _point.setTo(x - ox, y - oy);
        buffer.copyPixels(source, from, _point, nullptr, nullptr, true);
    });
    _redrawBuffers = true;
}

void Canvas::fill(const platform::Rectangle& rect, std::int32_t color, double alpha) {
    // For example, alpha 0.5 gives toInt32(127.5) = 127, so the alpha byte is 0x7F; alpha of 0 or
    // below leaves argb at 0.
    std::uint32_t argb = 0;
    if (alpha >= 1) argb = 0xFF000000u | static_cast<std::uint32_t>(color);
    else if (alpha > 0)
        argb = (static_cast<std::uint32_t>(toInt32(alpha * 255)) << 24) | (static_cast<std::uint32_t>(color) & 0xFFFFFF);
    // The size is the same for every buffer; only the position changes per buffer.
    _rect.width = rect.width;
    _rect.height = rect.height;
    eachBuffer(_buffers, [&](platform::BitmapData& buffer, double ox, double oy) {
        _rect.x = rect.x - ox;
        _rect.y = rect.y - oy;
        buffer.fillRect(_rect, argb);
    });
    _redrawBuffers = true;
}

template <class BeginFill>
void Canvas::fillThroughSprite(const platform::Rectangle& rect, BeginFill beginFill) {
    platform::Graphics& g = _sprite->graphics();
    eachBuffer(_buffers, [&](platform::BitmapData& buffer, double ox, double oy) {
        // The sprite's graphics is reset for each buffer, so only this buffer's offset rectangle
        // is drawn into it.
        g.clear();
        beginFill(g);
        g.drawRect(rect.x - ox, rect.y - oy, rect.width, rect.height);
        // Drawing the sprite blends its shape over the buffer instead of replacing pixels as fill
        // does.
        buffer.draw(*_sprite);
    });
    g.endFill();
    _redrawBuffers = true;
}

void Canvas::drawRect(const platform::Rectangle& rect, std::int32_t color, double alpha) {
    if (alpha >= 1) {
        // An opaque rectangle gives the same pixels whether blended or replaced, so the direct
        // fill is used.
        fill(rect, color, 1);
        return;
    }
    fillThroughSprite(rect, [&](platform::Graphics& g) {
        g.beginFill(static_cast<std::uint32_t>(color) & 0xFFFFFF, alpha);
    });
}

void Canvas::fillTexture(const platform::Rectangle& rect, const platform::BitmapDataPtr& texture) {
    // No matrix: the texture repeats from each buffer's own top-left corner.
    fillThroughSprite(rect, [&](platform::Graphics& g) { g.beginBitmapFill(texture, nullptr, true, false); });
}

void Canvas::drawGraphic(std::int32_t x, std::int32_t y, Graphic& source) {
    // Drawing the canvas onto itself has to go through the snapshot in drawSelf.
    if (&source == this) {
        drawSelf(x, y);
        return;
    }
    eachBuffer(_buffers, [&](platform::BitmapData& buffer, double ox, double oy) {
        platform::Point at(x - ox, y - oy);
        // The source draws its software path into this buffer; ZOD::zero as the camera keeps
        // scrolling out of it.
        source.render(&buffer, at, ZOD::zero);
    });
    _redrawBuffers = true;
}

void Canvas::drawSelf(std::int32_t x, std::int32_t y) {
    // Drawn straight onto itself, the canvas would read buffers that this walk has
    // already changed (and each buffer while it is written): it reads a snapshot instead.
    std::vector<platform::BitmapDataPtr> targets;
    targets.reserve(_buffers.size());
    for (auto& b : _buffers) {
        targets.push_back(b);
        // _buffers now holds clones to read from, while targets keeps the originals that get
        // painted.
        b = b->clone();
    }
    struct Restore {
        std::vector<platform::BitmapDataPtr>& a;
        std::vector<platform::BitmapDataPtr>& b;
        // The destructor puts the painted originals back into _buffers and leaves the clones in
        // targets to be dropped, even if rendering throws.
        ~Restore() { a.swap(b); }
    } restore{_buffers, targets};
    eachBuffer(targets, [&](platform::BitmapData& buffer, double ox, double oy) {
        platform::Point at(x - ox, y - oy);
        // render reads the clones in _buffers, so every buffer is drawn from the unchanged
        // picture.
        render(&buffer, at, ZOD::zero);
    });
    _redrawBuffers = true;
}

// The strip that the offset uncovers is not cleared, so it keeps its old pixels.
void Canvas::shift(std::int32_t x, std::int32_t y) { drawGraphic(x, y, *this); }

void Canvas::render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) {
    if (!target || _buffers.empty()) return;
    const double sx = scaleX * scale, sy = scaleY * scale;
    // screenPoint leaves the screen position in _point, which then steps from tile to tile.
    screenPoint(point, camera);
    const double rowStart = _point.x;
    // Destination size of one full scaled tile; the plain path resets it for each buffer.
    _rect.setTo(0, 0, sx * _maxWidth, sy * _maxHeight);
    // straight means no rotation and no blend mode; plain additionally needs scale 1 and no tint,
    // which allows a direct pixel copy.
    const bool straight = angle == 0 && !blend;
    const bool plain = straight && sx == 1 && sy == 1 && !_tint;
    target->lock();
    for (std::int32_t row = 0; row < _refHeight; ++row) {
        for (std::int32_t col = 0; col < _refWidth; ++col) {
            const std::uint32_t index = _ref->getPixel(col, row);
            const platform::BitmapData& buffer = *_buffers[index];
            if (plain) {
                _rect.setTo(0, 0, buffer.width(), buffer.height());
                target->copyPixels(buffer, _rect, _point, nullptr, nullptr, true);
            } else if (straight) {
                // For example, a 1000-wide tile at sx 1.5 gives a 1500-wide view.
                const std::int32_t w = toInt32(buffer.width() * sx), h = toInt32(buffer.height() * sy);
                // A view of no pixels (scale 0 or below) shows nothing and is not allocated.
                if (w > 0 && h > 0) {
                    platform::BitmapDataPtr& mid = _midBuffers[index];
                    bool redraw = true;
                    // A view of the wrong size is rebuilt; one of the right size is cleared and
                    // redrawn only after painting or a tint change, otherwise it is reused as it
                    // is.
                    if (!mid || mid->width() != w || mid->height() != h) {
                        if (mid) mid->dispose();
                        mid = ZOD::createBitmap(w, h, true, 0);
                    } else if (_redrawBuffers) {
                        mid->fillRect(mid->rect(), 0);
                    } else {
                        redraw = false;
                    }
                    if (redraw) {
                        _matrix.setTo(sx, 0, 0, sy, 0, 0);
                        mid->draw(buffer, &_matrix, _tint, platform::BlendMode::NORMAL, nullptr, false);
                    }
                    target->copyPixels(*mid, _rect, _point, nullptr, nullptr, true);
                }
            } else {
                _matrix.setTo(sx, 0, 0, sy, 0, 0);
                // Angle is in degrees; dividing by -180 converts it to radians with the sign
                // flipped, so 90 gives rotate(-π/2).
                if (angle != 0) _matrix.rotate(angle * M_PI / -180);
                _matrix.translate(_point.x, _point.y);
                target->draw(buffer, &_matrix, _tint, blend.value_or(platform::BlendMode::NORMAL), nullptr, false);
            }
            // The position steps by a full scaled tile; the short last tile ends its row, so it
            // needs no special case.
            _point.x += _maxWidth * sx;
        }
        _point.x = rowStart;
        _point.y += _maxHeight * sy;
    }
    target->unlock();
    // Every cached view drawn in this pass is now current.
    _redrawBuffers = false;
}

}  // namespace vantrel::graphics
