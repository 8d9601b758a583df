/*
 * Gives an entity its reflected members, its camera-aware position, its membership keys, its
 * graphic and mask, and its draw call. Position reads add the camera's offset when followCamera is
 * set, and setViewX/Y undo that offset on write. While the entity is in a scene, changing its
 * type, layer or name first takes it out of the scene's index under the old key and then puts it
 * back under the new one. The pin is a self-owning shared pointer that ties the entity's lifetime
 * to membership in a scene or a recycle chain.
 */
#include "engine/entity.hpp"

#include "core/int_conv.hpp"
#include "core/reflect.hpp"
#include "engine/graphics/graphiclist.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"

namespace vantrel {

namespace {
// Members looked up by name. x and y go through the camera-aware getters. The underscored names
// give read-only access to the same keys that layer, type and name also write through their
// setters.
const Member kEntityMembers[] = {
    reflect::field<&Entity::visible>("visible"),
    reflect::field<&Entity::collidable>("collidable"),
    reflect::prop<&Entity::get_x, &Entity::set_x, &Entity::x>("x"),
    reflect::prop<&Entity::get_y, &Entity::set_y, &Entity::y>("y"),
    reflect::field<&Entity::followCamera>("followCamera"),
    reflect::field<&Entity::width>("width"),
    reflect::field<&Entity::height>("height"),
    reflect::field<&Entity::originX>("originX"),
    reflect::field<&Entity::originY>("originY"),
    reflect::getter<&Entity::get_layer>("_layer"),
    reflect::getter<&Entity::get_type>("_type"),
    reflect::getter<&Entity::get_name>("_name"),
    reflect::prop<&Entity::get_layer, &Entity::set_layer>("layer"),
    reflect::prop<&Entity::get_type, &Entity::set_type>("type"),
    reflect::prop<&Entity::get_name, &Entity::set_name>("name"),
    reflect::getter<&Entity::get_left>("left"),
    reflect::getter<&Entity::get_right>("right"),
    reflect::getter<&Entity::get_top>("top"),
    reflect::getter<&Entity::get_bottom>("bottom"),
    reflect::getter<&Entity::get_centerX>("centerX"),
    reflect::getter<&Entity::get_centerY>("centerY"),
    reflect::getter<&Entity::get_halfWidth>("halfWidth"),
    reflect::getter<&Entity::get_halfHeight>("halfHeight"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Entity, Tweener, kEntityMembers)

Entity::Entity(double x_, double y_, GraphicPtr graphic, MaskPtr mask) : x(x_), y(y_) {
    // Only non-null arguments go through the setters, so a null mask leaves _mask empty and no
    // assignTo call runs for it.
    if (graphic) set_graphic(graphic);
    if (mask) set_mask(mask);
    // HITBOX is bound to this entity so it can stand in for a missing mask when this entity is
    // tested against others.
    HITBOX.assignTo(this);
}

// Only a mask still pointing back at this entity is detached; a mask since assigned to another
// entity keeps that parent.
Entity::~Entity() {
    // A mask outliving its entity must not keep a dangling parent.
    if (_mask && _mask->parent == this) _mask->assignTo(nullptr);
}

// Example: with x = 10, followCamera set and the camera at (100, 0), this reads 110, and
// setViewX(110) stores 10 again.
double Entity::get_x() const { return followCamera ? x + ZOD::camera->x : x; }

double Entity::get_y() const { return followCamera ? y + ZOD::camera->y : y; }

void Entity::setViewX(double v) { x = followCamera ? v - ZOD::camera->x : v; }

void Entity::setViewY(double v) { y = followCamera ? v - ZOD::camera->y : v; }

// Takes a self reference on joining a scene or recycle chain and drops it once the entity is in
// neither. shared_from_this needs the entity to be owned by a shared_ptr already, which is why
// entities are made with make_shared.
void Entity::updatePin() {
    if (_scene || _inRecycleChain) {
        if (!_pin) _pin = shared_from_this();
    } else {
        // This reset can destroy the entity if the pin was its last owner, so the caller must be
        // holding its own reference.
        _pin.reset();
    }
}

const std::string& Entity::set_type(const std::string& value) {
    // An equal value returns early and leaves the scene's type index untouched.
    if (value == _type) return _type;
    if (_scene) {
        // set_type never adds an empty type to the scene, so only a non-empty old type is removed
        // and only a non-empty new one is added.
        if (!_type.empty()) _scene->removeType(*this);
        _type = value;
        if (!_type.empty()) _scene->addType(*this);
    } else {
        _type = value;
    }
    return _type;
}

std::int32_t Entity::set_layer(std::int32_t value) {
    if (value == _layer) return _layer;
    if (_scene) {
        // The scene orders drawing by layer. The entity therefore leaves the render list while
        // _layer still holds the old value, and rejoins after the change.
        _scene->removeRender(*this);
        _layer = value;
        _scene->addRender(*this);
    } else {
        _layer = value;
    }
    return _layer;
}

const std::string& Entity::set_name(const std::string& value) {
    if (value == _name) return _name;
    if (_scene) {
        // Same rule as types: the scene only ever receives non-empty names, so the empty string
        // means unnamed.
        if (!_name.empty()) _scene->unregisterName(*this);
        _name = value;
        if (!_name.empty()) _scene->registerName(*this);
    } else {
        _name = value;
    }
    return _name;
}

const GraphicPtr& Entity::set_graphic(const GraphicPtr& value) {
    if (value != _graphic) _graphic = value;
    return _graphic;
}

// Example: with graphic A set, adding B builds a new list [A, B] and makes it the graphic, and
// adding C then appends to that list. The return value is always the argument g, not the resulting
// graphic.
GraphicPtr Entity::addGraphic(const GraphicPtr& g) {
    if (!_graphic) {
        set_graphic(g);
    } else if (auto list = std::dynamic_pointer_cast<graphics::Graphiclist>(_graphic)) {
        list->add(g);
    } else {
        auto fresh = std::make_shared<graphics::Graphiclist>();
        fresh->add(_graphic);
        fresh->add(g);
        set_graphic(fresh);
    }
    return g;
}

const MaskPtr& Entity::set_mask(const MaskPtr& value) {
    // The old mask is detached before the new one is attached, so a replaced mask no longer names
    // this entity as its parent.
    if (value == _mask) return _mask;
    if (_mask) _mask->assignTo(nullptr);
    _mask = value;
    if (_mask) _mask->assignTo(this);
    return _mask;
}

void Entity::setHitbox(std::int32_t w, std::int32_t h, std::int32_t ox, std::int32_t oy) {
    width = w;
    height = h;
    originX = ox;
    originY = oy;
}

// Example: an object with width 16, height 8, x 4 and y 2 but no originX/originY gives origin (-4,
// -2). Both origin names must exist for them to be used. A null o sets all four fields to 0.
void Entity::setHitboxTo(const Object* o) {
    auto read = [o](std::string_view name) {
        return o ? toInt32(reflect::toNumber(reflect::get(*o, name))) : 0;
    };
    width = read("width");
    height = read("height");
    if (o && reflect::find(*o, "originX") && reflect::find(*o, "originY")) {
        originX = read("originX");
        originY = read("originY");
    } else {
        originX = -read("x");
        originY = -read("y");
    }
}

void Entity::setOrigin(std::int32_t ox, std::int32_t oy) {
    originX = ox;
    originY = oy;
}

void Entity::centerOrigin() {
    // Example: width 16 gives originX 8; an odd width hands a .5 value to toInt32.
    originX = toInt32(width * 0.5);
    originY = toInt32(height * 0.5);
}

void Entity::render() {
    // Only the graphic's visibility is checked here; the entity's own visible flag is not.
    if (!_graphic || !_graphic->get_visible()) return;
    // Held across the call: a graphic may drop itself from its entity while it draws.
    const GraphicPtr graphic = _graphic;
    // ZOD::point and ZOD::point2 are shared scratch points that every render overwrites, so a
    // graphic may use them only during the call.
    platform::Point& point = ZOD::point;
    platform::Point& camera = ZOD::point2;
    if (graphic->relative) point.setTo(get_x(), get_y());
    else point.setTo(0, 0);
    // The scene's camera is used when the entity is in a scene; ZOD::camera is used only outside
    // one.
    const platform::Point& view = _scene ? *_scene->camera : *ZOD::camera;
    camera.setTo(view.x, view.y);
    // The software path draws into renderTarget if one is set, otherwise into the global buffer.
    // The hardware path batches tiles under this entity's layer.
    if (graphic->blit) graphic->render(renderTarget ? renderTarget.get() : ZOD::buffer.get(), point, camera);
    else graphic->renderAtlas(_layer, point, camera);
}

bool Entity::get_onCamera() {
    // Outside a scene the entity counts as off camera. Otherwise its hitbox is tested, edges
    // inclusive, against a screen-sized rectangle at the scene camera, and then against its mask.
    if (!_scene) return false;
    return collideRect(get_x(), get_y(), _scene->camera->x, _scene->camera->y, ZOD::width, ZOD::height);
}

}  // namespace vantrel
