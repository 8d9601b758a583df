#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display/bitmap_data.hpp"
#include "platform/display/blend_mode.hpp"
#include "platform/display/graphics.hpp"
#include "platform/display/sprite.hpp"
#include "platform/geom/point.hpp"

namespace vantrel {
class Entity;
class Graphic;
namespace graphics {
struct TextOptions;
}
}  // namespace vantrel

namespace vantrel::utils {

/// Immediate drawing for debugging and simple effects. BUFFER mode draws into the target
/// bitmap (the engine's buffer after resetTarget), pixel by pixel or through the scratch
/// sprite's vector layer; HARDWARE mode draws on an overlay sprite last on the stage,
/// cleared every frame. Positions are world pixels less the camera.
///
/// Calls that have nothing to draw with do nothing: vector drawing before init(), and
/// the pixel, fill, graphic, entity and text calls without a target bitmap (HARDWARE mode
/// until setTarget gives one).
class Draw {
public:
    Draw() = delete;
    static constexpr std::string_view kClassName = "com.vantrel.utils.Draw";

    /// Blend mode of the vector layer drawn into the target (BUFFER mode); none is normal.
    static inline std::optional<platform::BlendMode> blend;
    static inline platform::BitmapDataPtr _target;
    /// Subtracted from every position; never null after resetTarget or setTarget.
    static inline std::shared_ptr<platform::Point> _camera;
    /// The sprite whose graphics is the vector layer: the overlay (HARDWARE) or ZOD::sprite.
    static inline std::shared_ptr<platform::Sprite> _layer;
    static inline platform::Rectangle* _rect = nullptr;

    static void init();
    static void resetTarget();
    /// A null camera means the zero point (no shift).
    static void setTarget(platform::BitmapDataPtr target, std::shared_ptr<platform::Point> camera = nullptr,
                          std::optional<platform::BlendMode> blendMode = std::nullopt);
    static void drawToScreen();

    static void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                     std::int32_t color = 0xFFFFFF);
    static void linePlus(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                         std::uint32_t color = 0xFF000000u, double alpha = 1, double thickness = 1);
    static void rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::int32_t color = 0xFFFFFF, double alpha = 1);
    static void rectPlus(double x, double y, double width, double height, std::int32_t color = 0xFFFFFF,
                         double alpha = 1, bool fill = true, double thickness = 1);
    static void circle(std::int32_t x, std::int32_t y, std::int32_t radius, std::int32_t color = 0xFFFFFF);
    static void circlePlus(std::int32_t x, std::int32_t y, double radius, std::int32_t color = 0xFFFFFF,
                           double alpha = 1, bool fill = true, std::int32_t thickness = 1);
    static void hitbox(Entity& e, bool outline = true, std::int32_t color = 0xFFFFFF, double alpha = 1);
    static void curve(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
                      std::int32_t y3, double thickness = 1, std::int32_t color = 0, double alpha = 1);
    static void graphic(Graphic& g, std::int32_t x = 0, std::int32_t y = 0);
    static void entity(Entity& e, std::int32_t x = 0, std::int32_t y = 0, bool addPosition = false);
    /// Builds a Text for the call (options get their defaults written in, as Text does)
    /// and draws it through its software path with this target's camera.
    static void text(const std::string& text, double x = 0, double y = 0, graphics::TextOptions* options = nullptr);

private:
    static bool hardware();
    /// The vector layer, or null before init.
    static platform::Graphics* layer();
    /// BUFFER: clears the layer for a shape of its own; false when nothing can be drawn.
    static platform::Graphics* beginVector();
    /// BUFFER: renders the layer into the target. HARDWARE: resets the line style when asked.
    static void endVector(bool resetLineStyle);
    static void setPixel(std::int64_t x, std::int64_t y, std::uint32_t argb);
};

}  // namespace vantrel::utils
