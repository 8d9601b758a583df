/*
 * Static immediate-mode drawing. init picks the vector layer by render mode, resetTarget or
 * setTarget choose the bitmap and camera, and every call subtracts the camera from its positions.
 * In BUFFER mode, opaque fills and pixel work write straight into the target bitmap. Vector shapes
 * are built on the cleared layer by beginVector and stamped into the target by endVector. In
 * HARDWARE mode, shapes collect on the overlay sprite until resetTarget clears it, and the pixel
 * line and circle fall back to their vector forms. All calls share the static _target, _camera,
 * _layer, _rect and blend.
 */
#include "engine/utils/draw.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/int_conv.hpp"
#include "engine/entity.hpp"
#include "engine/graphic.hpp"
#include "engine/graphics/text.hpp"
#include "engine/zod.hpp"
#include "platform/display/stage.hpp"

namespace vantrel::utils {

using platform::Graphics;

namespace {

/// A non-owning handle on ZOD::zero, so that _camera has one type whatever it points at.
std::shared_ptr<platform::Point> zeroCamera() { return std::shared_ptr<platform::Point>(std::shared_ptr<void>(), &ZOD::zero); }

// Forces the alpha byte to full so a 24-bit color draws opaque: 0x123456 becomes 0xFF123456.
std::uint32_t opaque(std::int32_t color) { return 0xFF000000u | static_cast<std::uint32_t>(color); }
// Keeps only the low 24 bits, dropping any alpha packed into the color, for Graphics calls that
// take alpha as a separate argument.
std::uint32_t rgb(std::int32_t color) { return static_cast<std::uint32_t>(color) & 0xFFFFFFu; }

}  // namespace

bool Draw::hardware() { return ZOD::get_renderMode() == RenderMode::HARDWARE; }

Graphics* Draw::layer() { return _layer ? &_layer->graphics() : nullptr; }

void Draw::init() {
    // The old layer is detached from its display parent so a repeated init leaves no stale
    // overlay; ZOD::sprite is left where it is.
    if (_layer && _layer != ZOD::sprite) {
        if (auto* parent = _layer->parent()) parent->removeChild(_layer.get());
    }
    _layer.reset();
    // In HARDWARE mode without a stage, the layer stays null, so every vector call does nothing.
    if (hardware()) {
        if (ZOD::stage) {
            _layer = std::make_shared<platform::Sprite>();
            ZOD::stage->addChild(_layer);
        }
    } else {
        _layer = ZOD::sprite;
    }
    _rect = &ZOD::rect;
}

void Draw::resetTarget() {
    // Goes back to the engine buffer and camera with no blend; clearing the layer here is what
    // empties the HARDWARE overlay.
    _target = ZOD::buffer;
    _camera = ZOD::camera ? ZOD::camera : zeroCamera();
    blend.reset();
    if (Graphics* g = layer()) g->clear();
}

void Draw::setTarget(platform::BitmapDataPtr target, std::shared_ptr<platform::Point> camera,
                     std::optional<platform::BlendMode> blendMode) {
    _target = std::move(target);
    _camera = camera ? std::move(camera) : zeroCamera();
    blend = blendMode;
}

void Draw::drawToScreen() {
    // Without a target or layer there is nothing to stamp. The layer is drawn with no matrix or
    // color transform, and in normal blend when none is set.
    if (!_target || !_layer) return;
    _target->draw(*_layer, nullptr, nullptr, blend.value_or(platform::BlendMode::NORMAL));
}

Graphics* Draw::beginVector() {
    Graphics* g = layer();
    if (!g) return nullptr;
    // Only BUFFER clears the layer: each shape is stamped into the target on its own, while the
    // HARDWARE overlay keeps collecting shapes until resetTarget.
    if (!hardware()) {
        if (!_target) return nullptr;
        g->clear();
    }
    // Callers dereference _camera after this, so a target used before any camera still gets the
    // zero point.
    if (!_camera) _camera = zeroCamera();
    return g;
}

void Draw::endVector(bool resetLineStyle) {
    if (hardware()) {
        // layer() is non-null here, because endVector only follows a beginVector that returned it.
        if (resetLineStyle) layer()->lineStyle(0);
    } else {
        drawToScreen();
    }
}

void Draw::setPixel(std::int64_t x, std::int64_t y, std::uint32_t argb) {
    // Off-target pixels are skipped (the bitmap ignores them too, but not past int range).
    if (x < 0 || y < 0 || x >= _target->width() || y >= _target->height()) return;
    _target->setPixel32(static_cast<int>(x), static_cast<int>(y), argb);
}

void Draw::line(std::int32_t x1_, std::int32_t y1_, std::int32_t x2_, std::int32_t y2_, std::int32_t color) {
    if (hardware()) {
        // Draws a one-pixel vector line at full alpha, with the color passed as is, alpha bits
        // included.
        linePlus(x1_, y1_, x2_, y2_, static_cast<std::uint32_t>(color), 1, 1);
        return;
    }
    if (!_target) return;
    const platform::Point& cam = _camera ? *_camera : ZOD::zero;
    // The camera is converted to whole pixels and the arithmetic widened to 64 bits, so
    // subtracting it from an int32 endpoint cannot overflow.
    const std::int64_t cx = toInt32(cam.x), cy = toInt32(cam.y);
    std::int64_t x1 = x1_ - cx, y1 = y1_ - cy, x2 = x2_ - cx, y2 = y2_ - cy;
    const std::uint32_t c = opaque(color);
    // A line wholly off the target sets nothing; skipping it bounds the work.
    if (std::max(x1, x2) < 0 || std::max(y1, y2) < 0 || std::min(x1, x2) >= _target->width() ||
        std::min(y1, y2) >= _target->height())
        return;
    const std::int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    if (dx == 0 && dy == 0) {
        setPixel(x1, y1, c);
        return;
    }
    // Example: (0,0) to (0,3) gives sx = 0 and sy = 1, so the loop sets (0,0), (0,1) and (0,2),
    // and the end (0,3) is set after it.
    if (dx == 0 || dy == 0) {
        // A straight run: one of the steps is 0.
        const std::int64_t sx = (x2 > x1) - (x2 < x1), sy = (y2 > y1) - (y2 < y1);
        for (std::int64_t x = x1, y = y1; x != x2 || y != y2; x += sx, y += sy) setPixel(x, y, c);
        setPixel(x2, y2, c);
        return;
    }
    const std::int64_t xStep = x2 > x1 ? 1 : -1, yStep = y2 > y1 ? 1 : -1;
    std::int64_t x = x1, y = y1;
    // e starts at 0.5 so the minor axis moves at the half step, rounding the ideal line rather
    // than truncating it. Example: (0,0) to (4,2) has slope 0.5 and sets (0,0), (1,1), (2,1) and
    // (3,2), then the end (4,2).
    double e = 0.5;
    // Steps along the longer axis; the other one follows when the error reaches 1.
    auto walk = [&](std::int64_t& major, std::int64_t majorEnd, std::int64_t majorStep, std::int64_t& minor,
                    std::int64_t minorStep, double slope) {
        while (major != majorEnd) {
            setPixel(x, y, c);
            e += slope;
            major += majorStep;
            if (e >= 1) {
                minor += minorStep;
                e -= 1;
            }
        }
    };
    // A tie (dx == dy) walks y with slope 1, so x follows every step and the line is a pure
    // diagonal.
    if (dy < dx)
        walk(x, x2, xStep, y, yStep, static_cast<double>(dy) / static_cast<double>(dx));
    else
        walk(y, y2, yStep, x, xStep, static_cast<double>(dx) / static_cast<double>(dy));
    // The walk stops when it reaches the end coordinate without setting it, so the end pixel is
    // set here.
    setPixel(x2, y2, c);
}

void Draw::linePlus(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t color,
                    double alpha, double thickness) {
    Graphics* g = beginVector();
    if (!g) return;
    // LineScaleMode NONE keeps the thickness from scaling with the layer.
    g->lineStyle(thickness, color, alpha, false, platform::LineScaleMode::NONE);
    // The camera is subtracted in doubles here, without the whole-pixel conversion that line uses.
    g->moveTo(x1 - _camera->x, y1 - _camera->y);
    g->lineTo(x2 - _camera->x, y2 - _camera->y);
    endVector(true);
}

void Draw::rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t color,
                double alpha) {
    // Fast path: an opaque fill with no blend in BUFFER mode goes straight to fillRect. Partial
    // alpha or a blend needs the vector layer, so that the target's draw can mix it.
    if (!hardware() && alpha >= 1 && !blend) {
        if (!_target || !_rect) return;
        const platform::Point& cam = _camera ? *_camera : ZOD::zero;
        *_rect = platform::Rectangle(x - cam.x, y - cam.y, width, height);
        _target->fillRect(*_rect, opaque(color));
        return;
    }
    Graphics* g = beginVector();
    if (!g) return;
    g->beginFill(static_cast<std::uint32_t>(color), alpha);
    g->drawRect(x - _camera->x, y - _camera->y, width, height);
    // Only HARDWARE ends the fill here; BUFFER stamps the layer into the target with the fill
    // still open.
    if (hardware()) g->endFill();
    // No line style was set, so none needs resetting.
    endVector(false);
}

void Draw::rectPlus(double x, double y, double width, double height, std::int32_t color, double alpha, bool fill,
                    double thickness) {
    Graphics* g = beginVector();
    if (!g) return;
    // Exactly one style is set, fill or outline; endVector(true) then resets the line style in
    // HARDWARE mode.
    if (fill)
        g->beginFill(rgb(color), alpha);
    else
        g->lineStyle(thickness, rgb(color), alpha);
    g->drawRect(x - _camera->x, y - _camera->y, width, height);
    g->endFill();
    endVector(true);
}

void Draw::circle(std::int32_t x, std::int32_t y, std::int32_t radius, std::int32_t color) {
    if (hardware()) {
        // Falls back to a one-pixel outline at full alpha.
        circlePlus(x, y, radius, color, 1, false, 1);
        return;
    }
    if (!_target) return;
    const platform::Point& cam = _camera ? *_camera : ZOD::zero;
    // The center is shifted by the camera, as whole pixels in 64 bits, the same way line does it.
    const std::int64_t cx = x - static_cast<std::int64_t>(toInt32(cam.x));
    const std::int64_t cy = y - static_cast<std::int64_t>(toInt32(cam.y));
    const std::int64_t r = radius;
    const std::uint32_t c = opaque(color);
    // The four axis points are set before the loop, which only covers px from 1; for radius 0 all
    // four land on the center, and the loop is skipped.
    setPixel(cx, cy + r, c);
    setPixel(cx, cy - r, c);
    setPixel(cx + r, cy, c);
    setPixel(cx - r, cy, c);
    if (r <= 0) return;
    // Midpoint circle: f tracks whether the midpoint between candidate rows lies outside the
    // circle, and ddx and ddy are its odd increments. Each step mirrors one point into all eight
    // octants, and the loop stops when px passes py at the diagonal.
    std::int64_t f = 1 - r, ddx = 1, ddy = -2 * r, px = 0, py = r;
    while (px < py) {
        if (f >= 0) {
            py -= 1;
            ddy += 2;
            f += ddy;
        }
        px += 1;
        ddx += 2;
        f += ddx;
        setPixel(cx + px, cy + py, c);
        setPixel(cx - px, cy + py, c);
        setPixel(cx + px, cy - py, c);
        setPixel(cx - px, cy - py, c);
        setPixel(cx + py, cy + px, c);
        setPixel(cx - py, cy + px, c);
        setPixel(cx + py, cy - px, c);
        setPixel(cx - py, cy - px, c);
    }
}

void Draw::circlePlus(std::int32_t x, std::int32_t y, double radius, std::int32_t color, double alpha, bool fill,
                      std::int32_t thickness) {
    Graphics* g = beginVector();
    if (!g) return;
    if (fill) {
        g->beginFill(rgb(color), alpha);
        g->drawCircle(x - _camera->x, y - _camera->y, radius);
        g->endFill();
    } else {
        g->lineStyle(thickness, rgb(color), alpha);
        g->drawCircle(x - _camera->x, y - _camera->y, radius);
    }
    // Only the outline set a line style, so only the outline asks for it to be reset.
    endVector(!fill);
}

void Draw::hitbox(Entity& e, bool outline, std::int32_t color, double alpha) {
    const platform::Point& cam = _camera ? *_camera : ZOD::zero;
    // The box's top-left is the entity position less its origin and the camera, kept fractional
    // for the vector path.
    const double left = e.get_x() - e.originX - cam.x, top = e.get_y() - e.originY - cam.y;
    if (!hardware()) {
        if (outline) {
            if (!_target || !_rect) return;
            const std::uint32_t c = opaque(color);
            // The outline snaps to whole pixels and draws four one-pixel strips: top, bottom, left
            // and right, overlapping at the corners. For a 10 by 4 box at (0,0), the bottom strip
            // is at y = 3 and the right strip at x = 9.
            const double l = toInt32(left), t = toInt32(top);
            *_rect = platform::Rectangle(l, t, e.width, 1);
            _target->fillRect(*_rect, c);
            *_rect = platform::Rectangle(l, t + e.height - 1, e.width, 1);
            _target->fillRect(*_rect, c);
            *_rect = platform::Rectangle(l, t, 1, e.height);
            _target->fillRect(*_rect, c);
            *_rect = platform::Rectangle(l + e.width - 1, t, 1, e.height);
            _target->fillRect(*_rect, c);
            return;
        }
        // A solid fill with no blend takes the fillRect path, as in rect; partial alpha or a blend
        // falls through to the vector layer.
        if (alpha >= 1 && !blend) {
            if (!_target || !_rect) return;
            *_rect = platform::Rectangle(left, top, e.width, e.height);
            _target->fillRect(*_rect, opaque(color));
            return;
        }
    }
    // In HARDWARE mode outline is not consulted, so the box is drawn filled.
    Graphics* g = beginVector();
    if (!g) return;
    g->beginFill(static_cast<std::uint32_t>(color), alpha);
    g->drawRect(left, top, e.width, e.height);
    if (hardware()) g->endFill();
    endVector(false);
}

void Draw::curve(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
                 std::int32_t y3, double thickness, std::int32_t color, double alpha) {
    Graphics* g = beginVector();
    if (!g) return;
    g->lineStyle(thickness, static_cast<std::uint32_t>(color), alpha);
    g->moveTo(x1 - _camera->x, y1 - _camera->y);
    g->curveTo(x2 - _camera->x, y2 - _camera->y, x3 - _camera->x, y3 - _camera->y);
    endVector(true);
}

void Draw::graphic(Graphic& g, std::int32_t x, std::int32_t y) {
    // An invisible graphic or a missing target draws nothing.
    if (!g.get_visible() || !_target) return;
    // A relative graphic gets the given point as its offset; otherwise the offset is zeroed.
    // ZOD::point and point2 serve as shared scratch values.
    if (g.relative) {
        ZOD::point.x = x;
        ZOD::point.y = y;
    } else {
        ZOD::point.x = ZOD::point.y = 0;
    }
    // This uses the engine camera, not _camera, so a camera given to setTarget does not shift
    // graphics; with no engine camera there is no shift.
    ZOD::point2 = ZOD::camera ? *ZOD::camera : platform::Point();
    g.render(_target.get(), ZOD::point, ZOD::point2);
}

void Draw::entity(Entity& e, std::int32_t x, std::int32_t y, bool addPosition) {
    if (!e.visible || !e.get_graphic()) return;
    // With addPosition, the entity's position is added to the given point and the sum is passed
    // through toInt32.
    if (addPosition)
        graphic(*e.get_graphic(), toInt32(x + e.get_x()), toInt32(y + e.get_y()));
    else
        graphic(*e.get_graphic(), x, y);
}

void Draw::text(const std::string& text, double x, double y, graphics::TextOptions* options) {
    if (!_target) return;
    if (!_camera) _camera = zeroCamera();
    // The Text is built at (x, y) and rendered at offset zero, so only this target's camera shifts
    // it.
    auto t = std::make_shared<graphics::Text>(text, x, y, 0, 0, options);
    t->render(_target.get(), ZOD::zero, *_camera);
    // The text lives for this call only: let its drawing resources go now.
    t->destroy();
}

}  // namespace vantrel::utils
