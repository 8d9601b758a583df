#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/object.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/tilesheet.hpp"
#include "platform/geom/point.hpp"
#include "platform/geom/rectangle.hpp"

namespace vantrel {
class Scene;
}

namespace vantrel::graphics::atlas {

class AtlasData;
class AtlasRegion;
using AtlasDataPtr = std::shared_ptr<AtlasData>;
using AtlasRegionPtr = std::shared_ptr<AtlasRegion>;

/// What atlas data is made from: a bitmap (never shared) or an image name (pooled).
class AtlasSource {
public:
    AtlasSource(std::nullptr_t) {}
    AtlasSource(platform::BitmapDataPtr bitmap_) : bitmap(std::move(bitmap_)) {}
    AtlasSource(std::string name_) : name(std::move(name_)), isName(true) {}
    AtlasSource(const char* name_) : name(name_ ? name_ : ""), isName(name_ != nullptr) {}

    platform::BitmapDataPtr bitmap;
    std::string name;
    bool isName = false;
};

/// The hardware path's store for one source image: its tile sheet and one open batch
/// of tile records, flushed to the sheet's drawTiles when drawing moves to another atlas
/// or another layer, and at the end of the scene's render pass. Instances made from an
/// image name are pooled and counted; every live instance is listed in _atlases (which
/// does not own them). Made only through std::make_shared (create does it).
class AtlasData : public Object, public std::enable_shared_from_this<AtlasData> {
    VANTREL_OBJECT("com.vantrel.graphics.atlas.AtlasData")
public:
    static constexpr std::int32_t BLEND_NONE = -1;
    static constexpr std::int32_t BLEND_ADD = 0x10000;
    static constexpr std::int32_t BLEND_NORMAL = 0;

    /// Not pooled and not counted; listed in _atlases until destroy or destruction.
    explicit AtlasData(const platform::BitmapDataPtr& bitmapData);
    ~AtlasData() override;
    AtlasData(const AtlasData&) = delete;
    AtlasData& operator=(const AtlasData&) = delete;

    // ---- construction and pool ----
    /// A bitmap gives a new unpooled instance; a name the pooled one (made on first use).
    /// The result's count is raised by one; null when there is no bitmap.
    static AtlasDataPtr create(const AtlasSource& source);
    /// The pooled instance of the name, made when `create` is set and the image exists.
    /// Never changes the count.
    static AtlasDataPtr getAtlasDataByName(const std::string& name, bool create = false);
    /// Releases one create result; below a count of 1 the named image leaves the bitmap
    /// cache (disposed) and the pool, and the instance leaves _atlases.
    virtual void destroy();
    static void destroyAll();

    // ---- regions ----
    /// Registers a copy of the rectangle (and the centre; none means the top-left) as a tile.
    virtual AtlasRegionPtr createRegion(const platform::Rectangle& rect, const platform::Point* center = nullptr);

    // ---- tile drawing (between startScene and endScene) ----
    virtual void prepareTile(std::int32_t tile, double x, double y, std::int32_t layer, double scaleX, double scaleY,
                             double angle, double red, double green, double blue, double alpha);
    virtual void prepareTileMatrix(std::int32_t tile, std::int32_t layer, double tx, double ty, double a, double b,
                                   double c, double d, double red, double green, double blue, double alpha);
    virtual void checkForFlush(std::int32_t layer);
    /// Hands the open batch to the scene sprite's graphics; without a scene to draw into
    /// the batch is dropped.
    virtual void flush();

    /// Makes the scene the one whose sprite receives the frame's tiles and clears the
    /// previous frame's drawing from that sprite.
    static void startScene(Scene& scene);
    /// Flushes the open batch, if any, and closes it.
    static void endScene();

    // ---- flags (the record layout: switching flushes a batch holding records first) ----
    virtual std::int32_t set_blend(std::int32_t value);
    virtual std::int32_t get_blend() const;
    virtual bool set_rgb(bool on);
    virtual bool get_rgb() const;
    virtual bool set_alpha(bool on);
    virtual bool get_alpha() const;

    /// Statics back to their start: no scene, no open batch, empty pool and list.
    static void staticInit();

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<std::string> _name;
    std::int32_t _refCount = 0;
    std::int32_t _layerIndex = -1;
    std::int32_t _renderFlags = 0x1C;
    bool _flagRGB = true;
    bool _flagAlpha = true;
    platform::Tilesheet _tilesheet;
    /// Records of the open batch are its first _dataIndex values; reused, never shrinks.
    std::vector<double> _data;
    std::int32_t _dataIndex = 0;

    /// The scene being drawn (a scene clears it when it goes away).
    static inline Scene* _scene = nullptr;
    /// The atlas whose batch is open; null outside a render pass. Held, so a batch that
    /// outlives its last user still flushes from a live object.
    static inline AtlasDataPtr _lastAtlas;
    static inline std::unordered_map<std::string, AtlasDataPtr> _dataPool;
    /// Every live instance in order of construction, not owned. Never destroyed: atlas
    /// data held in static storage elsewhere may still leave it at exit.
    static inline auto& _atlases = *new std::vector<AtlasData*>();

private:
    void append(double v) {
        if (static_cast<std::size_t>(_dataIndex) == _data.size()) _data.push_back(v);
        else _data[static_cast<std::size_t>(_dataIndex)] = v;
        ++_dataIndex;
    }
    void appendTint(double red, double green, double blue, double alpha);
    bool setLayoutFlag(bool& flag, std::int32_t bit, bool on);
    void unlist();
};

}  // namespace vantrel::graphics::atlas
