// The read side of Scene: look-ups, counts, nearest-entity queries, collision probes,
// layer order, and the wrappers that queue a bare graphic or mask.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "core/int_conv.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"

namespace vantrel {

namespace {
// Distance comparisons start above every real distance; only a strictly closer candidate
// replaces the best, so the first in walking order wins a tie.
template <class Distance>
Entity* nearestIn(Entity* head, Entity* Entity::*next, Distance distance) {
    double best = ZOD::NUMBER_MAX_VALUE();
    Entity* found = nullptr;
    // The callback sets d and returns false to skip a candidate. An empty list, or one where every
    // candidate is skipped, gives null.
    for (Entity* n = head; n; n = n->*next) {
        double d = 0;
        if (!distance(*n, d)) continue;
        if (d < best) {
            best = d;
            found = n;
        }
    }
    return found;
}
}  // namespace

// ---- look-ups and counts ----

Entity* Scene::getInstance(std::string_view name) const {
    // The name's current holder, which is the last entity registered under it.
    auto it = _entityNames.find(name);
    return it == _entityNames.end() ? nullptr : it->second;
}

void Scene::getAll(std::vector<EntityPtr>& into) const {
    // Newest member first, following the update list.
    for (Entity* e = _updateFirst; e; e = e->_updateNext) into.push_back(e->shared_from_this());
}

void Scene::getIf(std::vector<EntityPtr>& into, EntityTest test) const {
    for (Entity* e = _updateFirst; e; e = e->_updateNext)
        if (test(*e)) into.push_back(e->shared_from_this());
}

Entity* Scene::firstIf(EntityTest test) const {
    for (Entity* e = _updateFirst; e; e = e->_updateNext)
        if (test(*e)) return e;
    return nullptr;
}

void Scene::getType(std::string_view type, std::vector<EntityPtr>& into) const {
    // Newest entity of the type first; an unknown type appends nothing.
    for (Entity* e = typeFirst(type); e; e = e->_typeNext) into.push_back(e->shared_from_this());
}

void Scene::getLayer(std::int32_t layer, std::vector<EntityPtr>& into) const {
    // Starts at the layer's back entity and walks toward the front.
    for (Entity* e = layerLast(layer); e; e = e->_renderPrev) into.push_back(e->shared_from_this());
}

Entity* Scene::typeFirst(std::string_view type) const {
    auto it = _types.find(type);
    return it == _types.end() ? nullptr : it->second.first;
}

Entity* Scene::layerFirst(std::int32_t layer) const {
    auto it = _layers.find(layer);
    return it == _layers.end() ? nullptr : it->second.first;
}

Entity* Scene::layerLast(std::int32_t layer) const {
    auto it = _layers.find(layer);
    return it == _layers.end() ? nullptr : it->second.last;
}

std::int32_t Scene::layerCount(std::int32_t layer) const {
    auto it = _layers.find(layer);
    return it == _layers.end() ? 0 : it->second.count;
}

std::int32_t Scene::classCount(std::string_view className) const {
    auto it = _classCount.find(className);
    return it == _classCount.end() ? 0 : it->second;
}

std::int32_t Scene::typeCount(std::string_view type) const {
    auto it = _types.find(type);
    return it == _types.end() ? 0 : it->second.count;
}

std::int32_t Scene::get_uniqueTypes() const {
    std::int32_t n = 0;
    // Types keep their entries when emptied, so only non-zero counts are counted.
    for (const auto& [type, list] : _types)
        if (list.count > 0) ++n;
    return n;
}

// The layer list is in descending order after a render pass: farthest layer first.
std::int32_t Scene::get_layerNearest() const { return _layerList.empty() ? 0 : _layerList.back(); }

// Both ends read _layerList as it stands; a layer that joined since the last render pass stays at
// the end until that pass sorts the list.
std::int32_t Scene::get_layerFarthest() const { return _layerList.empty() ? 0 : _layerList.front(); }

// The front entity of the nearest layer.
Entity* Scene::get_nearest() const { return _layerList.empty() ? nullptr : layerFirst(_layerList.back()); }

// The back entity of the farthest layer, which is the first one the render pass draws.
Entity* Scene::get_farthest() const { return _layerList.empty() ? nullptr : layerLast(_layerList.front()); }

// ---- nearest-entity queries ----

Entity* Scene::nearestToRect(std::string_view type, double x, double y, double w, double h) const {
    return nearestIn(typeFirst(type), &Entity::_typeNext, [&](const Entity& n, double& d) {
        // Measures from the rectangle to each candidate's box, built from its left, top, width and
        // height.
        d = squareRects(x, y, w, h, n.get_left(), n.get_top(), n.width, n.height);
        return true;
    });
}

Entity* Scene::nearestToPoint(std::string_view type, double x, double y, bool useHitboxes) const {
    return nearestIn(typeFirst(type), &Entity::_typeNext, [&](const Entity& n, double& d) {
        // With hitboxes the distance is to the candidate's box, and 0 inside it; without them it
        // is to the candidate's position.
        d = useHitboxes ? squarePointRect(x, y, n.get_left(), n.get_top(), n.width, n.height)
                        : squarePoints(x, y, n.get_x(), n.get_y());
        return true;
    });
}

Entity* Scene::nearestToEntity(std::string_view type, const Entity& e, bool useHitboxes) const {
    return nearestToEntityIf(type, e, useHitboxes, nullptr);
}

Entity* Scene::nearestToEntityIf(std::string_view type, const Entity& e, bool useHitboxes, EntityTest test) const {
    // With hitboxes the class filter does not apply.
    if (useHitboxes) return nearestToRect(type, e.get_left(), e.get_top(), e.width, e.height);
    // Without hitboxes the distance runs from e's top-left corner to each candidate's position; a
    // null test accepts every candidate.
    const double left = e.get_left(), top = e.get_top();
    return nearestIn(typeFirst(type), &Entity::_typeNext, [&](const Entity& n, double& d) {
        if (test && !test(n)) return false;
        d = squarePoints(left, top, n.get_x(), n.get_y());
        return true;
    });
}

// ---- collision probes ----

Entity* Scene::collideRect(std::string_view type, double rX, double rY, double rWidth, double rHeight) const {
    // The first collidable hit in type-list order, newest first, or null. Each candidate is tested
    // at its own position.
    for (Entity* n = typeFirst(type); n; n = n->_typeNext)
        if (n->collidable && n->collideRect(n->get_x(), n->get_y(), rX, rY, rWidth, rHeight)) return n;
    return nullptr;
}

void Scene::collideRectInto(std::string_view type, double rX, double rY, double rWidth, double rHeight,
                            std::vector<EntityPtr>& into) const {
    for (Entity* n = typeFirst(type); n; n = n->_typeNext)
        if (n->collidable && n->collideRect(n->get_x(), n->get_y(), rX, rY, rWidth, rHeight))
            into.push_back(n->shared_from_this());
}

Entity* Scene::collidePoint(std::string_view type, double pX, double pY) const {
    Entity* found = nullptr;
    // Only a strictly lower layer replaces the current hit, so hits on layers 3, 1 and 1 return
    // the first of the two on layer 1.
    for (Entity* n = typeFirst(type); n; n = n->_typeNext)
        if (n->collidable && n->collidePoint(n->get_x(), n->get_y(), pX, pY))
            if (!found || n->_layer < found->_layer) found = n;
    return found;
}

void Scene::collidePointInto(std::string_view type, double pX, double pY, std::vector<EntityPtr>& into) const {
    for (Entity* n = typeFirst(type); n; n = n->_typeNext)
        if (n->collidable && n->collidePoint(n->get_x(), n->get_y(), pX, pY)) into.push_back(n->shared_from_this());
}

void Scene::collideCircleInto(std::string_view type, double cx, double cy, double radius,
                              std::vector<EntityPtr>& into) const {
    // Squared distances avoid a square root. Only positions strictly inside the radius count, and
    // collidable is not checked.
    const double r2 = radius * radius;
    for (Entity* n = typeFirst(type); n; n = n->_typeNext)
        if (squarePoints(n->get_x(), n->get_y(), cx, cy) < r2) into.push_back(n->shared_from_this());
}

Entity* Scene::collideLine(std::string_view type, std::int32_t fromX, std::int32_t fromY, std::int32_t toX,
                           std::int32_t toY, std::int32_t precision, platform::Point* p) const {
    // A precision below 1 is raised to 1. It is the step length along the longer axis.
    if (precision < 1) precision = 1;
    const double dxTotal = static_cast<double>(toX) - fromX, dyTotal = static_cast<double>(toY) - fromY;
    // The segment is shorter than one step. Without p only the end is probed. With p, a
    // zero-length segment probes its end, and any other is redone at precision 1; whole-number
    // ends that differ are at least 1 apart, so that call takes the stepping path.
    if (std::sqrt(dxTotal * dxTotal + dyTotal * dyTotal) < precision) {
        if (!p) return collidePoint(type, toX, toY);
        if (fromX == toX && fromY == toY) {
            p->setTo(toX, toY);
            return collidePoint(type, toX, toY);
        }
        return collideLine(type, fromX, fromY, toX, toY, 1, p);
    }

    const double xDelta = std::fabs(dxTotal), yDelta = std::fabs(dyTotal);
    double xSign = toX > fromX ? precision : -precision;
    double ySign = toY > fromY ? precision : -precision;
    double x = fromX, y = fromY;
    // The longer axis steps by precision and the other by the matching fraction. From (0,0) to
    // (10,4) at precision 2 the steps are 2 and 0.8, and x = 0, 2, 4, 6 and 8 are probed.
    const bool alongX = xDelta > yDelta;
    if (alongX) ySign *= yDelta / xDelta;
    else xSign *= xDelta / yDelta;
    // The walk stops once it reaches or passes the end on the longer axis, so the loop itself
    // never probes the end.
    auto going = [&] {
        if (alongX) return xSign > 0 ? x < toX : x > toX;
        return ySign > 0 ? y < toY : y > toY;
    };
    while (going()) {
        if (Entity* n = collidePoint(type, x, y)) {
            // Without p the first hit returns at once.
            if (!p) return n;
            // Refine from the last free point at precision 1.
            if (precision > 1) return collideLine(type, toInt32(x - xSign), toInt32(y - ySign), toX, toY, 1, p);
            // p gets the point one step back, the last one probed free; when the start itself
            // hits, that is one step before the start.
            p->setTo(x - xSign, y - ySign);
            return n;
        }
        x += xSign;
        y += ySign;
    }
    // Coarse steps can stop short of the end, so the end is probed here. With p and a hit, the
    // stretch from the last step is redone at precision 1 to place p.
    if (precision > 1) {
        if (!p) return collidePoint(type, toX, toY);
        if (collidePoint(type, toX, toY))
            return collideLine(type, toInt32(x - xSign), toInt32(y - ySign), toX, toY, 1, p);
    }
    // No hit, so p gets the end point.
    if (p) p->setTo(toX, toY);
    return nullptr;
}

// ---- layer order ----

bool Scene::bringToFront(Entity& e) {
    if (e._scene != this || !e._renderPrev) return false;
    // Not first, so the layer keeps other entities and its place in the layer list.
    removeRender(e);
    addRender(e);
    return true;
}

bool Scene::sendToBack(Entity& e) {
    if (e._scene != this || !e._renderNext) return false;
    // e has a successor, so its layer record exists and l.last is set.
    LayerList& l = _layers[e._layer];
    // Unlinks e from its place, then hangs it behind the old back entity.
    e._renderNext->_renderPrev = e._renderPrev;
    if (e._renderPrev) e._renderPrev->_renderNext = e._renderNext;
    else l.first = e._renderNext;
    e._renderPrev = l.last;
    e._renderNext = nullptr;
    l.last->_renderNext = &e;
    l.last = &e;
    return true;
}

bool Scene::bringForward(Entity& e) {
    // Swaps e with the entity in front of it; an entity already at the front is left as it is.
    if (e._scene != this || !e._renderPrev) return false;
    swapRender(*e._renderPrev, e);
    return true;
}

bool Scene::sendBackward(Entity& e) {
    // Swaps e with the entity behind it; an entity already at the back is left as it is.
    if (e._scene != this || !e._renderNext) return false;
    swapRender(e, *e._renderNext);
    return true;
}

// front and back are neighbours, front before back; afterwards back is before front.
void Scene::swapRender(Entity& front, Entity& back) {
    // Relinks the outer neighbours first, falling back to the layer's ends when front was first or
    // back was last, then links the pair in its new order.
    LayerList& l = _layers[front._layer];
    Entity* before = front._renderPrev;
    Entity* after = back._renderNext;
    if (before) before->_renderNext = &back;
    else l.first = &back;
    if (after) after->_renderPrev = &front;
    else l.last = &front;
    back._renderPrev = before;
    back._renderNext = &front;
    front._renderPrev = &back;
    front._renderNext = after;
}

// ---- wrapping and recycling ----

EntityPtr Scene::addGraphic(const GraphicPtr& graphic, std::int32_t layer, double x, double y) {
    // Inactive, so the update pass skips the entity's own update while its graphic, when active,
    // still updates.
    auto e = std::make_shared<Entity>(x, y, graphic);
    e->set_layer(layer);
    e->active = false;
    return add(e);
}

EntityPtr Scene::addMask(const MaskPtr& mask, const std::string& type, std::int32_t x, std::int32_t y) {
    // Holds only the mask and the type; neither updated nor drawn, it serves collision queries.
    auto e = std::make_shared<Entity>(x, y, nullptr, mask);
    if (!type.empty()) e->set_type(type);
    e->active = false;
    e->visible = false;
    return add(e);
}

void Scene::clearRecycled(std::string_view className) {
    // Several classes may answer one name; a chain is never left with a null head.
    for (auto it = _recycled.begin(); it != _recycled.end();) {
        // The key is copied and the iterator advanced before clearPool can erase this entry;
        // erasing one entry leaves iterators to the others valid.
        const std::type_index type = it->first;
        ++it;
        Entity* head = _recycled.at(type);
        // Only the head is checked, since a chain holds a single most-derived class.
        if (!head || head->className() == className) clearPool(type);
    }
}

void Scene::clearPool(std::type_index type) {
    auto it = _recycled.find(type);
    if (it == _recycled.end()) return;
    Entity* e = it->second;
    // The entry goes first. Then each entity is unlinked with its successor read beforehand, and
    // hold keeps it alive through updatePin.
    _recycled.erase(it);
    while (e) {
        Entity* next = e->_recycleNext;
        EntityPtr hold = e->shared_from_this();
        e->_recycleNext = nullptr;
        e->_inRecycleChain = false;
        e->updatePin();
        e = next;
    }
}

// clearPool erases one entry per call, so the loop ends once every chain has been emptied.
void Scene::clearRecycledAll() {
    while (!_recycled.empty()) clearPool(_recycled.begin()->first);
}

}  // namespace vantrel
