/*
 * Runs the Scene's queues, its list upkeep, and its update and render passes. add, remove and
 * recycle only push onto three vectors. updateLists later applies removals, then additions, then
 * recyclings. It links each entity into the update, layer, type and name structures through the
 * add and register helpers, and unlinks it through their remove counterparts. Each change to an
 * entity's _scene, _addQueued or _inRecycleChain is followed by updatePin. The destructor detaches
 * every member and empties the pools, and the squared-distance helpers at the end serve the
 * nearest-entity queries.
 */
#include "engine/scene.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "core/int_conv.hpp"
#include "core/reflect.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/screen.hpp"
#include "engine/zod.hpp"

namespace vantrel {

using graphics::atlas::AtlasData;

namespace {
// Members exposed by name through reflection: one writable field and seven read-only getters.
const Member kSceneMembers[] = {
    reflect::field<&Scene::visible>("visible"),
    reflect::getter<&Scene::get_mouseX>("mouseX"),
    reflect::getter<&Scene::get_mouseY>("mouseY"),
    reflect::getter<&Scene::get_count>("count"),
    reflect::getter<&Scene::get_layers>("layers"),
    reflect::getter<&Scene::get_layerFarthest>("layerFarthest"),
    reflect::getter<&Scene::get_layerNearest>("layerNearest"),
    reflect::getter<&Scene::get_uniqueTypes>("uniqueTypes"),
};
}  // namespace

// Registers Scene as a Tweener subclass together with the member table above.
VANTREL_DEFINE_CLASS_MEMBERS(Scene, Tweener, kSceneMembers)

Scene::Scene() : camera(std::make_shared<platform::Point>()), sprite(std::make_shared<platform::Sprite>()) {}

Scene::~Scene() {
    // AtlasData keeps a raw scene pointer, which is reset here only when it names this scene.
    if (AtlasData::_scene == this) AtlasData::_scene = nullptr;
    // Entities still waiting in _add lose the count that each of their queued copies gave them.
    for (const EntityPtr& e : _add) --e->_addQueued;
    // Members and pooled entities let go of their pins; each successor is read first,
    // since letting go can free the entity.
    for (Entity* e = _updateFirst; e;) {
        Entity* next = e->_updateNext;
        // hold keeps the entity alive to the end of this step, even if updatePin lets go of its
        // last other owner.
        EntityPtr hold = e->shared_from_this();
        e->_scene = nullptr;
        e->_updatePrev = e->_updateNext = e->_renderPrev = e->_renderNext = e->_typePrev = e->_typeNext = nullptr;
        e->updatePin();
        e = next;
    }
    clearRecycledAll();
}

// ---- queueing ----

EntityPtr Scene::add(const EntityPtr& e) {
    // A null entity is handed back as it is and nothing is queued.
    if (!e) return e;
    // Members keep themselves alive through shared_from_this: make entities with make_shared.
    assert(!e->weak_from_this().expired());
    // _addQueued counts this entity's copies in _add. popRecycled reads it to treat a queued
    // entity as in use, and updateLists brings it back down.
    ++e->_addQueued;
    _add.push_back(e);
    return e;
}

EntityPtr Scene::remove(const EntityPtr& e) {
    if (e) _remove.push_back(e);
    return e;
}

EntityPtr Scene::recycle(const EntityPtr& e) {
    if (!e) return e;
    _recycle.push_back(e);
    // Recycling also queues a removal. The removal phase runs first, so by the recycle phase the
    // entity is already out of this scene.
    return remove(e);
}

void Scene::removeAll() {
    // Queues every current member. Entities still waiting in _add are left alone and will be added
    // at the next updateLists.
    for (Entity* e = _updateFirst; e; e = e->_updateNext) _remove.push_back(e->shared_from_this());
}

EntityPtr Scene::popRecycled(std::type_index type) {
    auto it = _recycled.find(type);
    // Each pass pops the head. An entity that is back in use is dropped from the chain and the
    // walk goes on: with chain A then B and A already in a scene, B is returned and the chain is
    // left empty.
    while (it != _recycled.end() && it->second) {
        EntityPtr e = it->second->shared_from_this();
        it->second = e->_recycleNext;
        e->_recycleNext = nullptr;
        e->_inRecycleChain = false;
        e->updatePin();
        if (!e->_scene && e->_addQueued == 0) return e;
    }
    return nullptr;
}

// ---- applying the queues ----

void Scene::updateLists(bool shouldAdd) {
    // Index walks re-read the length: hooks may queue more, handled in the same phase.
    // A queue is emptied only after its phase, so a failure in a hook leaves it whole.
    for (std::size_t i = 0; i < _remove.size(); ++i) {
        // A copy, not a reference: a hook may push onto _remove and move its storage.
        const EntityPtr e = _remove[i];
        // An entity in no scene: removing it cancels a pending add, and only the first queued copy
        // is taken out of _add.
        if (!e->_scene) {
            auto queued = std::find(_add.begin(), _add.end(), e);
            if (queued != _add.end()) {
                --e->_addQueued;
                _add.erase(queued);
            }
            continue;
        }
        // Members of another scene are skipped.
        if (e->_scene != this) continue;
        // removed() runs while the entity still counts as a member; the unlinking happens after
        // it.
        e->removed();
        e->_scene = nullptr;
        removeUpdate(*e);
        removeRender(*e);
        if (!e->_type.empty()) removeType(*e);
        if (!e->_name.empty()) unregisterName(*e);
        if (e->autoClear && e->hasTween()) e->clearTweens();
        e->updatePin();
    }
    _remove.clear();

    if (shouldAdd) {
        for (std::size_t i = 0; i < _add.size(); ++i) {
            const EntityPtr e = _add[i];
            // Duplicate queue entries and entities already in a scene are skipped. _scene is set
            // and every list is linked before added() runs.
            if (e->_scene) continue;
            e->_scene = this;
            e->updatePin();
            addUpdate(*e);
            addRender(*e);
            if (!e->_type.empty()) addType(*e);
            if (!e->_name.empty()) registerName(*e);
            e->added();
        }
        // Every queued copy is uncounted, skipped ones included, so an entity no longer queued
        // ends at zero.
        for (const EntityPtr& e : _add) --e->_addQueued;
        _add.clear();
    }

    for (std::size_t i = 0; i < _recycle.size(); ++i) {
        const EntityPtr e = _recycle[i];
        // The flag keeps an entity from entering a chain twice (a chain's tail has no
        // successor to tell it apart from a free entity).
        if (e->_scene || e->_inRecycleChain) continue;
        const Entity& entity = *e;
        // Pushes onto the head of the class's chain, so the newest recycled entity is handed out
        // first.
        Entity*& head = _recycled[std::type_index(typeid(entity))];
        e->_recycleNext = head;
        head = e.get();
        e->_inRecycleChain = true;
        e->updatePin();
    }
    _recycle.clear();
}

// ---- list maintenance ----

void Scene::addUpdate(Entity& e) {
    // New members go to the front of the update list; this is why the update pass runs newest
    // first.
    e._updateNext = _updateFirst;
    if (_updateFirst) _updateFirst->_updatePrev = &e;
    e._updatePrev = nullptr;
    _updateFirst = &e;
    ++_count;
    // operator[] creates the class's counter on first use.
    ++_classCount[e.className()];
}

void Scene::removeUpdate(Entity& e) {
    if (_updateFirst == &e) _updateFirst = e._updateNext;
    if (e._updateNext) e._updateNext->_updatePrev = e._updatePrev;
    if (e._updatePrev) e._updatePrev->_updateNext = e._updateNext;
    e._updateNext = e._updatePrev = nullptr;
    --_count;
    // A class's counter may reach zero but its entry stays.
    --_classCount[e.className()];
}

void Scene::addRender(Entity& e) {
    // operator[] creates the layer's record when the layer had no entities yet.
    LayerList& l = _layers[e._layer];
    // Pushes e at the front. A new layer also takes e as its back, joins _layerList and is marked
    // for sorting.
    if (l.first) {
        e._renderNext = l.first;
        l.first->_renderPrev = &e;
        ++l.count;
    } else {
        l.last = &e;
        _layerList.push_back(e._layer);
        _layerSort = true;
        e._renderNext = nullptr;
        l.count = 1;
    }
    l.first = &e;
    e._renderPrev = nullptr;
}

void Scene::removeRender(Entity& e) {
    auto it = _layers.find(e._layer);
    if (it == _layers.end()) return;
    LayerList& l = it->second;
    // An entity with no successor is the back one, so the back moves to its predecessor.
    if (e._renderNext) e._renderNext->_renderPrev = e._renderPrev;
    else l.last = e._renderPrev;
    if (e._renderPrev) {
        e._renderPrev->_renderNext = e._renderNext;
    } else {
        l.first = e._renderNext;
        // The layer is empty now. It leaves _layerList by moving the last entry into its slot,
        // which breaks the order and asks for a sort; a list with one entry is just popped.
        if (!l.first) {
            auto pos = std::find(_layerList.begin(), _layerList.end(), e._layer);
            if (_layerList.size() > 1) {
                *pos = _layerList.back();
                _layerSort = true;
            }
            _layerList.pop_back();
        }
    }
    // A count of 1 before the call means the layer is gone, so its record is erased and layer
    // queries return nothing for it; a count of 3 just becomes 2.
    const std::int32_t n = l.count - 1;
    if (n < 1) _layers.erase(it);
    else l.count = n;
    e._renderNext = e._renderPrev = nullptr;
}

void Scene::addType(Entity& e) {
    // The same front insertion as the render list but with no back pointer; operator[] creates the
    // type's entry on first use.
    TypeList& t = _types[e._type];
    if (t.first) {
        t.first->_typePrev = &e;
        e._typeNext = t.first;
        ++t.count;
    } else {
        e._typeNext = nullptr;
        t.count = 1;
    }
    e._typePrev = nullptr;
    t.first = &e;
}

void Scene::removeType(Entity& e) {
    auto it = _types.find(e._type);
    if (it == _types.end()) return;
    TypeList& t = it->second;
    if (t.first == &e) t.first = e._typeNext;
    if (e._typeNext) e._typeNext->_typePrev = e._typePrev;
    if (e._typePrev) e._typePrev->_typeNext = e._typeNext;
    e._typeNext = e._typePrev = nullptr;
    // The count is floored at zero.
    t.count = std::max(t.count - 1, 0);
}

void Scene::registerName(Entity& e) {
    // A name that is already registered goes to the newest entity: a later holder replaces the
    // earlier one.
    if (auto it = _entityNames.find(e._name); it != _entityNames.end()) {
        it->second = &e;
        return;
    }
    if (_spareNames.empty()) {
        _entityNames.emplace(e._name, &e);
        return;
    }
    // Reusing a spare node lets the map take a new name without allocating.
    auto node = std::move(_spareNames.back());
    _spareNames.pop_back();
    node.key() = e._name;  // reuses the key's storage when it fits
    node.mapped() = &e;
    _entityNames.insert(std::move(node));
}

void Scene::unregisterName(Entity& e) {
    // Another entity may hold the name now: its registration stays.
    auto it = _entityNames.find(e._name);
    if (it == _entityNames.end() || it->second != &e) return;
    // Once kSpareNames nodes are kept, further entries are freed.
    if (_spareNames.size() < kSpareNames)
        _spareNames.push_back(_entityNames.extract(it));
    else
        _entityNames.erase(it);
}

// ---- passes ----

void Scene::update() {
    // The current entity and its successor are held across the callbacks: nothing they
    // do to the lists can free an entity the walk still stands on.
    EntityPtr e = _updateFirst ? _updateFirst->shared_from_this() : nullptr;
    while (e) {
        if (e->active) {
            if (e->hasTween()) e->updateTweens();
            e->update();
        }
        // The graphic updates even when its entity is inactive. The local copy keeps it alive if
        // its own update replaces the entity's graphic.
        if (e->_graphic && e->_graphic->active) {
            const GraphicPtr graphic = e->_graphic;
            graphic->update();
        }
        Entity* next = e->_updateNext;
        e = next ? next->shared_from_this() : nullptr;
    }
}

void Scene::render() {
    // Layers that joined or were swapped since the last pass are put back into descending order,
    // once, here.
    if (_layerSort) {
        if (_layerList.size() > 1) std::sort(_layerList.begin(), _layerList.end(), std::greater<>());
        _layerSort = false;
    }
    // In HARDWARE mode the whole pass, every layer, sits inside AtlasData's scene bracket.
    const bool hardware = ZOD::get_renderMode() == RenderMode::HARDWARE;
    if (hardware) AtlasData::startScene(*this);
    for (std::size_t i = 0; i < _layerList.size(); ++i) {
        const std::int32_t layer = _layerList[i];
        if (!layerVisible(layer)) continue;
        auto it = _layers.find(layer);
        if (it == _layers.end()) continue;
        // Walks from the back entity through _renderPrev to the front one, so front entities are
        // drawn last and end up on top.
        EntityPtr e = it->second.last ? it->second.last->shared_from_this() : nullptr;
        while (e) {
            if (e->visible) e->render();
            Entity* prev = e->_renderPrev;
            e = prev ? prev->shared_from_this() : nullptr;
        }
    }
    if (hardware) AtlasData::endScene();
}

// ---- layers and pointer ----

bool Scene::layerVisible(std::int32_t layer) const {
    // Only an explicit false hides a layer.
    auto it = _layerDisplay.find(layer);
    return it == _layerDisplay.end() || it->second;
}

std::int32_t Scene::layerSort(std::int32_t a, std::int32_t b) {
    // The difference is taken in 64 bits and then clamped. With a = 5 and b = 2 it is -3, so the
    // higher layer sorts first; with a = INT32_MIN and b = INT32_MAX it is 4294967295, clamped to
    // INT32_MAX instead of wrapping.
    const std::int64_t d = static_cast<std::int64_t>(b) - a;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, INT32_MIN, INT32_MAX));
}

std::int32_t Scene::get_mouseX() const {
    // The screen's mouse position plus the camera offset gives world coordinates; with no screen
    // only the camera offset remains.
    return toInt32((ZOD::screen ? ZOD::screen->get_mouseX() : 0) + camera->x);
}

std::int32_t Scene::get_mouseY() const {
    return toInt32((ZOD::screen ? ZOD::screen->get_mouseY() : 0) + camera->y);
}

// ---- squared distances ----

double Scene::squarePoints(double x1, double y1, double x2, double y2) {
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

double Scene::squareRects(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2) {
    // Strict comparisons: rectangles that only touch do not overlap on that axis, and their gap
    // there is 0 anyway.
    const bool inX = x1 < x2 + w2 && x2 < x1 + w1;
    const bool inY = y1 < y2 + h2 && y2 < y1 + h1;
    if (inX && inY) return 0;
    if (inX) {
        const double d = y1 > y2 ? y1 - (y2 + h2) : y2 - (y1 + h1);
        return d * d;
    }
    if (inY) {
        // For (0,0,10,10) and (15,0,5,5), which overlap on y only, d = 15 - 10 = 5 and the result
        // is 25.
        const double d = x1 > x2 ? x1 - (x2 + w2) : x2 - (x1 + w1);
        return d * d;
    }
    // Apart on both axes, each gap is signed, and squaring removes the sign. For (0,0,2,2) and
    // (5,6,1,1) the gaps are -3 and -4, giving 25.
    const double dx = x1 > x2 ? x1 - (x2 + w2) : x1 + w1 - x2;
    const double dy = y1 > y2 ? y1 - (y2 + h2) : y1 + h1 - y2;
    return dx * dx + dy * dy;
}

double Scene::squarePointRect(double px, double py, double rx, double ry, double rw, double rh) {
    // Edges count as inside here, unlike in squareRects.
    const bool inX = px >= rx && px <= rx + rw;
    const bool inY = py >= ry && py <= ry + rh;
    if (inX && inY) return 0;
    if (inX) {
        const double d = py > ry ? py - (ry + rh) : ry - py;
        return d * d;
    }
    if (inY) {
        // The point (15,5) beside the rectangle (0,0,10,10) lies inside on y, so d = 15 - 10 = 5
        // and the result is 25.
        const double d = px > rx ? px - (rx + rw) : rx - px;
        return d * d;
    }
    const double dx = px > rx ? px - (rx + rw) : px - rx;
    const double dy = py > ry ? py - (ry + rh) : py - ry;
    return dx * dx + dy * dy;
}

}  // namespace vantrel
