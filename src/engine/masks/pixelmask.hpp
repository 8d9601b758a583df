#pragma once
#include <cstdint>
#include <string>

#include "engine/masks/hitbox.hpp"
#include "platform/display/bitmap_data.hpp"

namespace vantrel::masks {

/// A mask backed by a bitmap: a pixel is solid when its alpha is above 0. Its box is the
/// bitmap's rectangle at the mask offset. Two pixel masks are tested pixel by pixel; on
/// this platform a pixel mask cannot be tested against boxes, so those tests answer false.
class Pixelmask : public Hitbox {
    VANTREL_OBJECT("com.vantrel.masks.Pixelmask")
public:
    /// Fails with "Invalid Pixelmask source image." for a null bitmap.
    explicit Pixelmask(platform::BitmapDataPtr source, std::int32_t x = 0, std::int32_t y = 0);
    /// The bitmap of the asset through the engine's bitmap cache; fails as above when the
    /// cache has none.
    explicit Pixelmask(const std::string& source, std::int32_t x = 0, std::int32_t y = 0);

    /// Kept with the mask; no test reads it.
    std::int32_t threshold = 1;
    platform::BitmapDataPtr _data;

    const platform::BitmapDataPtr& get_data() const { return _data; }
    /// Replaces the bitmap and resizes the box (a null bitmap fails as in the constructor).
    const platform::BitmapDataPtr& set_data(const platform::BitmapDataPtr& bitmap);

    /// Pixel against pixel over the overlap of the two bitmaps. Both need an entity.
    virtual bool collidePixelmask(Pixelmask& other);
    bool collideMask(Mask&) override { return false; }
    bool collideHitbox(Hitbox&) override { return false; }
};

}  // namespace vantrel::masks
