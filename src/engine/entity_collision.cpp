// Entity collision tests and movement.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/int_conv.hpp"
#include "engine/entity.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"

namespace vantrel {

namespace {
// The point and rectangle tests borrow the engine's scratch entity as the other party of
// a mask test; tools and tests may run entities before any engine has made it.
Entity& scratchEntity() {
    // The scratch entity is created on first use and kept in ZOD::entity. Every later point and
    // rectangle test reuses it and overwrites its fields.
    if (!ZOD::entity) ZOD::entity = std::make_shared<Entity>();
    return *ZOD::entity;
}
}  // namespace

// Saves the stored position in _x/_y for restore(), then writes the probe position through
// setViewX/Y. Every place must be paired with restore, and a second place before restore would
// overwrite the saved position.
void Entity::place(double px, double py) {
    _x = x;
    _y = y;
    setViewX(px);
    setViewY(py);
}

// Half-open overlap: boxes that only touch at an edge miss. Example: this box at l = 0 with width
// 10 and b at bl = 10 gives 10 < 10, which is false, so no hit. b is read through its getters;
// this entity uses the probe arguments.
bool Entity::boxOverlaps(double px, double py, const Entity& b) const {
    const double l = px - originX, t = py - originY;
    const double bl = b.get_x() - b.originX, bt = b.get_y() - b.originY;
    return bl < l + width && bt < t + height && l < bl + b.width && t < bt + b.height;
}

// If this entity has a mask, only that mask is asked. If neither entity has one, the box test
// alone decides. If only b has one, b's mask is tested against this entity's HITBOX.
bool Entity::masksAgree(Entity& b) {
    if (_mask) return _mask->collide(b._mask ? *b._mask : b.HITBOX);
    if (!b._mask) return true;
    return b._mask->collide(HITBOX);
}

// Outside a scene there is no type list, so every type query finds nothing.
Entity* Entity::typeHead(std::string_view type) const { return _scene ? _scene->typeFirst(type) : nullptr; }

// Walks a type list from head, newest first; with `into` every hit is appended,
// otherwise the first hit ends the walk.
Entity* Entity::collideFrom(Entity* head, double px, double py, std::vector<EntityPtr>* into) {
    // The entity is placed once for the whole walk so each mask test sees the probe position.
    // restore runs both after a break and at the end of the list.
    place(px, py);
    Entity* found = nullptr;
    for (Entity* n = head; n; n = n->_typeNext) {
        // Skipping itself means an entity searching for its own type never hits itself.
        if (n == this || !n->collidable) continue;
        if (!boxOverlaps(px, py, *n) || !masksAgree(*n)) continue;
        if (!into) {
            found = n;
            break;
        }
        // Holding a shared owner keeps each hit alive in the caller's vector even if it later
        // leaves its scene and drops its pin.
        into->push_back(n->shared_from_this());
    }
    restore();
    return found;
}

Entity* Entity::collide(std::string_view type, double px, double py) {
    // A non-collidable entity finds nothing, whatever the other entities are.
    if (!_scene || !collidable) return nullptr;
    Entity* head = typeHead(type);
    if (!head) return nullptr;
    return collideFrom(head, px, py, nullptr);
}

void Entity::collideInto(std::string_view type, double px, double py, std::vector<EntityPtr>& into) {
    if (!_scene || !collidable) return;
    Entity* head = typeHead(type);
    if (!head) return;
    collideFrom(head, px, py, &into);
}

// Types are tried in the given order and the first type with a hit wins; an empty list returns
// null.
Entity* Entity::collideTypes(const CollisionTypes& types, double px, double py) {
    if (!_scene) return nullptr;
    for (std::size_t i = 0; i < types.size(); ++i)
        if (Entity* e = collide(types[i], px, py)) return e;
    return nullptr;
}

void Entity::collideTypesInto(const CollisionTypes& types, double px, double py, std::vector<EntityPtr>& into) {
    if (!_scene) return;
    // Each type's hits are appended in turn, so a type listed twice appends its hits twice.
    for (std::size_t i = 0; i < types.size(); ++i) collideInto(types[i], px, py, into);
}

// Unlike collide, this needs no scene and ignores types: only the two collidable flags, the boxes
// and the masks decide.
Entity* Entity::collideWith(Entity& e, double px, double py) {
    place(px, py);
    const bool hit = collidable && e.collidable && boxOverlaps(px, py, e) && masksAgree(e);
    restore();
    return hit ? &e : nullptr;
}

bool Entity::collidePoint(double px, double py, double pX, double pY) {
    const double l = px - originX, t = py - originY;
    // Half-open: a point on the right or bottom edge misses. Example: l = 0 with width 10 accepts
    // pX from 0 up to but not including 10.
    if (!(pX >= l && pX < l + width && pY >= t && pY < t + height)) return false;
    // Without a mask the box test is the answer. Otherwise the scratch entity becomes a 1×1 box at
    // the point for the mask to test.
    if (!_mask) return true;
    place(px, py);
    Entity& probe = scratchEntity();
    probe.x = pX;
    probe.y = pY;
    probe.width = 1;
    probe.height = 1;
    const bool hit = _mask->collide(probe.HITBOX);
    restore();
    return hit;
}

bool Entity::collideRect(double px, double py, double rX, double rY, double rWidth, double rHeight) {
    const double l = px - originX, t = py - originY;
    // Edges inclusive, unlike boxOverlaps and collidePoint: a rectangle touching the hitbox edge
    // counts. Example: l = 0 with width 10 and rX = 10 passes, since 10 <= 10.
    if (!(rX <= l + width && rY <= t + height && l <= rX + rWidth && t <= rY + rHeight)) return false;
    if (!_mask) return true;
    place(px, py);
    Entity& probe = scratchEntity();
    probe.x = rX;
    probe.y = rY;
    // The rectangle's size is converted to whole pixels for the probe's hitbox, so the mask may
    // see a slightly different rectangle from the one the box test used.
    probe.width = toInt32(rWidth);
    probe.height = toInt32(rHeight);
    const bool hit = _mask->collide(probe.HITBOX);
    restore();
    return hit;
}

void Entity::moveBy(double dx, double dy, const CollisionTypes& solidType, bool sweep) {
    _moveX += dx;
    _moveY += dy;
    // Example: three calls with dx 0.4 accumulate 0.4 (moves 0), then 0.8 (moves 1, keeps -0.2),
    // then 0.2 (moves 0).
    std::int32_t mx = floorInt32(_moveX + 0.5), my = floorInt32(_moveY + 0.5);
    _moveX -= mx;
    _moveY -= my;
    // Moves shift the stored position by whole pixels; probes look where the getters read,
    // so a camera-following entity does not drift by the camera's offset.
    if (solidType.none()) {
        // With no solid types the whole step is taken at once, with no collision test.
        x += mx;
        y += my;
        return;
    }
    // X is resolved fully before Y, so a diagonal move blocked horizontally still slides
    // vertically from the x it reached.
    if (mx != 0) {
        // Without sweep the destination is probed once, and a clear destination is reached in one
        // jump, even past something thin in between. A hit at the destination, or sweep, switches
        // to one-pixel steps. A non-collidable entity always jumps.
        if (collidable && (sweep || collideTypes(solidType, get_x() + mx, get_y()))) {
            const std::int32_t s = mx > 0 ? 1 : -1;
            while (mx != 0) {
                Entity* n = collideTypes(solidType, get_x() + s, get_y());
                // The steps stop only when moveCollideX accepts the contact; returning false lets
                // the entity pass through. Any pixels still left in mx are dropped, not carried to
                // the next call.
                if (n && moveCollideX(*n)) break;
                x += s;
                mx -= s;
            }
        } else {
            x += mx;
        }
    }
    if (my != 0) {
        // Same rule as for X, probed from the x already reached.
        if (collidable && (sweep || collideTypes(solidType, get_x(), get_y() + my))) {
            const std::int32_t s = my > 0 ? 1 : -1;
            while (my != 0) {
                Entity* n = collideTypes(solidType, get_x(), get_y() + s);
                if (n && moveCollideY(*n)) break;
                y += s;
                my -= s;
            }
        } else {
            y += my;
        }
    }
}

void Entity::moveTo(double px, double py, const CollisionTypes& solidType, bool sweep) {
    // The target is in getter coordinates, so the delta is taken from get_x/get_y; moveBy adds any
    // carried fraction on top.
    moveBy(px - get_x(), py - get_y(), solidType, sweep);
}

void Entity::moveTowards(double px, double py, double amount, const CollisionTypes& solidType, bool sweep) {
    platform::Point& v = ZOD::point;
    v.x = px - get_x();
    v.y = py - get_y();
    // Squared lengths avoid a square root, and the step is cut to amount only when the target is
    // farther away. Example: a target (30, 40) away with amount 10 gives the step (6, 8).
    if (v.x * v.x + v.y * v.y > amount * amount) v.normalize(amount);
    moveBy(v.x, v.y, solidType, sweep);
}

void Entity::moveAtAngle(double angle, double amount, const CollisionTypes& solidType, bool sweep) {
    // y is negated because screen y grows downward: angle 90 with amount 5 gives about (0, -5),
    // which moves up.
    const double a = angle * M_PI / 180;
    moveBy(std::cos(a) * amount, -std::sin(a) * amount, solidType, sweep);
}

void Entity::clampHorizontal(double left, double right, double margin) {
    // Clamps the hitbox's left edge, not x. Example: with originX 4, left 0 and margin 2, get_x is
    // raised to at least 6. The right-edge test runs second, so when the box is wider than the
    // span the right edge wins.
    if (get_x() - originX < left + margin) setViewX(left + margin + originX);
    if (get_x() - originX + width > right - margin) setViewX(right - width - margin + originX);
}

void Entity::clampVertical(double top, double bottom, double margin) {
    if (get_y() - originY < top + margin) setViewY(top + margin + originY);
    if (get_y() - originY + height > bottom - margin) setViewY(bottom - height - margin + originY);
}

// Puts the graphic's offset at half the hitbox size; nothing happens without a graphic.
void Entity::centerGraphicInRect() {
    if (!_graphic) return;
    _graphic->x = get_halfWidth();
    _graphic->y = get_halfHeight();
}

double Entity::distanceFrom(const Entity& e, bool useHitboxes) const {
    // Without hitboxes the distance is between the two getter positions, ignoring origin and size;
    // with hitboxes it is between the two rectangles.
    if (!useHitboxes) return ZOD::distance(get_x(), get_y(), e.get_x(), e.get_y());
    return ZOD::distanceRects(get_left(), get_top(), width, height, e.get_left(), e.get_top(), e.width, e.height);
}

double Entity::distanceToPoint(double px, double py, bool useHitbox) const {
    if (!useHitbox) return ZOD::distance(get_x(), get_y(), px, py);
    return ZOD::distanceRectPoint(px, py, get_left(), get_top(), width, height);
}

double Entity::distanceToRect(double rx, double ry, double rWidth, double rHeight) const {
    return ZOD::distanceRects(rx, ry, rWidth, rHeight, get_left(), get_top(), width, height);
}

}  // namespace vantrel
