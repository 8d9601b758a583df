#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphic.hpp"
#include "engine/mask.hpp"
#include "engine/tweener.hpp"
#include "platform/display/bitmap_data.hpp"

namespace vantrel {

class Scene;
class Entity;
using EntityPtr = std::shared_ptr<Entity>;

/// One collision type, a list of them, or none: a view of the caller's strings, valid for
/// the call it is passed to (it never copies or allocates). A list is any contiguous
/// container of strings or string views (a vector, an array).
class CollisionTypes {
public:
    CollisionTypes() = default;
    CollisionTypes(std::nullptr_t) {}
    CollisionTypes(const char* type) : _one(type), _count(1) {}
    CollisionTypes(std::string_view type) : _one(type), _count(1) {}
    CollisionTypes(const std::string& type) : _one(type), _count(1) {}
    template <std::ranges::contiguous_range R>
        requires std::same_as<std::ranges::range_value_t<R>, std::string>
    CollisionTypes(const R& types) : _strings(std::ranges::data(types)), _count(std::ranges::size(types)) {}
    template <std::ranges::contiguous_range R>
        requires std::same_as<std::ranges::range_value_t<R>, std::string_view>
    CollisionTypes(const R& types) : _views(std::ranges::data(types)), _count(std::ranges::size(types)) {}

    bool none() const { return _count == 0; }
    std::size_t size() const { return _count; }
    std::string_view operator[](std::size_t i) const {
        if (_strings) return _strings[i];
        if (_views) return _views[i];
        return _one;
    }

private:
    std::string_view _one;
    const std::string_view* _views = nullptr;
    const std::string* _strings = nullptr;
    std::size_t _count = 0;
};

/// A positioned object of a scene: a hitbox (size and origin), a layer that orders its
/// drawing, a collision type, an optional name, graphic and mask. Scenes keep entities in
/// intrusive lists whose links live here; an entity in a scene or a recycle chain keeps
/// itself alive (a pin), so it is never freed in the middle of a pass. Entities are made
/// with std::make_shared.
class Entity : public Tweener, public std::enable_shared_from_this<Entity> {
    VANTREL_OBJECT("com.vantrel.Entity")
public:
    explicit Entity(double x = 0, double y = 0, GraphicPtr graphic = nullptr, MaskPtr mask = nullptr);
    ~Entity() override;

    bool visible = true;
    bool collidable = true;
    /// The stored position; get_x/get_y add the camera when followCamera is set.
    double x = 0, y = 0;
    bool followCamera = false;
    std::int32_t width = 0, height = 0;
    std::int32_t originX = 0, originY = 0;
    /// Software-path target used instead of the screen buffer.
    platform::BitmapDataPtr renderTarget;

    // ---- hooks ----
    /// Runs after the scene has linked the entity into all of its lists.
    virtual void added() {}
    /// Runs before the scene unlinks the entity (its scene is still set).
    virtual void removed() {}
    /// Draws the graphic at the entity's position (or (0, 0) for a non-relative graphic).
    virtual void render();

    // ---- position and derived properties ----
    double get_x() const;
    double set_x(double v) { return x = v; }
    double get_y() const;
    double set_y(double v) { return y = v; }
    double get_left() const { return get_x() - originX; }
    double get_right() const { return get_left() + width; }
    double get_top() const { return get_y() - originY; }
    double get_bottom() const { return get_top() + height; }
    double get_centerX() const { return get_left() + width * 0.5; }
    double get_centerY() const { return get_top() + height * 0.5; }
    double get_halfWidth() const { return width * 0.5; }
    double get_halfHeight() const { return height * 0.5; }
    bool get_onCamera();

    // ---- membership keys ----
    const std::string& get_name() const { return _name; }
    const std::string& set_name(const std::string& value);
    const std::string& get_type() const { return _type; }
    const std::string& set_type(const std::string& value);
    std::int32_t get_layer() const { return _layer; }
    std::int32_t set_layer(std::int32_t value);
    Scene* get_scene() const { return _scene; }
    Scene* get_world() const { return _scene; }

    // ---- graphic and mask ----
    const GraphicPtr& get_graphic() const { return _graphic; }
    const GraphicPtr& set_graphic(const GraphicPtr& value);
    /// Adds a graphic beside the current one, through a graphic list. A list that refuses
    /// it leaves the entity unchanged.
    GraphicPtr addGraphic(const GraphicPtr& graphic);
    const MaskPtr& get_mask() const { return _mask; }
    const MaskPtr& set_mask(const MaskPtr& value);

    // ---- hitbox ----
    void setHitbox(std::int32_t width = 0, std::int32_t height = 0, std::int32_t originX = 0,
                   std::int32_t originY = 0);
    /// Copies width and height by name from o, and originX/originY, or else -x/-y.
    void setHitboxTo(const Object* o);
    void setOrigin(std::int32_t x = 0, std::int32_t y = 0);
    void centerOrigin();

    // ---- collision tests (the entity placed at (x, y) for the test) ----
    Entity* collide(std::string_view type, double x, double y);
    Entity* collideTypes(const CollisionTypes& types, double x, double y);
    void collideInto(std::string_view type, double x, double y, std::vector<EntityPtr>& into);
    void collideTypesInto(const CollisionTypes& types, double x, double y, std::vector<EntityPtr>& into);
    Entity* collideWith(Entity& e, double x, double y);
    /// Half-open hitbox test of the point, then the mask.
    bool collidePoint(double x, double y, double pX, double pY);
    /// Edges-inclusive hitbox test of the rectangle, then the mask.
    bool collideRect(double x, double y, double rX, double rY, double rWidth, double rHeight);

    // ---- movement ----
    /// Moves by whole pixels, carrying the fractions to the next call. With solid types it
    /// stops at the first contact that moveCollideX/Y accepts, probing the destination
    /// first or, with sweep, every pixel.
    void moveBy(double x, double y, const CollisionTypes& solidType = {}, bool sweep = false);
    void moveTo(double x, double y, const CollisionTypes& solidType = {}, bool sweep = false);
    void moveTowards(double x, double y, double amount, const CollisionTypes& solidType = {}, bool sweep = false);
    /// 0 degrees points right, 90 up on the screen.
    void moveAtAngle(double angle, double amount, const CollisionTypes& solidType = {}, bool sweep = false);
    virtual bool moveCollideX(Entity&) { return true; }
    virtual bool moveCollideY(Entity&) { return true; }
    void clampHorizontal(double left, double right, double margin = 0);
    void clampVertical(double top, double bottom, double margin = 0);
    void centerGraphicInRect();

    double distanceFrom(const Entity& e, bool useHitboxes = false) const;
    double distanceToPoint(double px, double py, bool useHitbox = false) const;
    double distanceToRect(double rx, double ry, double rWidth, double rHeight) const;

private:
    friend class Scene;

    /// Stores a probe position so that the mask, which adds the camera for a
    /// camera-following entity, sees the same position as the box test.
    void place(double px, double py);
    void restore() {
        x = _x;
        y = _y;
    }
    /// Writes a position given as the getters read it.
    void setViewX(double v);
    void setViewY(double v);
    bool boxOverlaps(double px, double py, const Entity& b) const;
    bool masksAgree(Entity& b);
    Entity* collideFrom(Entity* head, double px, double py, std::vector<EntityPtr>* into);
    Entity* typeHead(std::string_view type) const;
    /// Keeps the entity alive exactly while it is in a scene or a recycle chain. The caller
    /// must hold a reference when this can drop the last one.
    void updatePin();

    Scene* _scene = nullptr;
    std::string _type;
    std::int32_t _layer = 0;
    std::string _name;
    Entity* _updatePrev = nullptr;
    Entity* _updateNext = nullptr;
    Entity* _renderPrev = nullptr;
    Entity* _renderNext = nullptr;
    Entity* _typePrev = nullptr;
    Entity* _typeNext = nullptr;
    Entity* _recycleNext = nullptr;
    bool _inRecycleChain = false;
    std::int32_t _addQueued = 0;
    EntityPtr _pin;
    MaskPtr _mask;
    double _x = 0, _y = 0;
    double _moveX = 0, _moveY = 0;
    GraphicPtr _graphic;

public:
    /// Stands for the entity's own box wherever a mask is needed and it has none. (Last,
    /// so the fields the passes walk stay together.)
    Mask HITBOX;
};

// Position access for the ZOD motion helpers: entities move through their getters and
// setters (more constrained than the generic field access, so subclasses match too).
template <class T>
    requires std::derived_from<T, Entity>
double posX(const T& e) {
    return e.get_x();
}
template <class T>
    requires std::derived_from<T, Entity>
double posY(const T& e) {
    return e.get_y();
}
template <class T>
    requires std::derived_from<T, Entity>
void setPosX(T& e, double v) {
    e.set_x(v);
}
template <class T>
    requires std::derived_from<T, Entity>
void setPosY(T& e, double v) {
    e.set_y(v);
}

}  // namespace vantrel
