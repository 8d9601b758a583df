/*
 * Provides the test doubles shared by the scene and entity tests. Probe writes every lifecycle
 * hook into one process-wide journal and then runs an optional callback, so a test can read the
 * order of hooks and inject nested scene changes. RecordingGraphic counts its updates and stores
 * each render call with the points passed and the screen point they produced. checkConsistency
 * rebuilds layer, type, class and name tallies from the update list and compares each scene
 * registry against them. Tests clear the journal before the step they measure.
 */
#include "engine/scene_kit.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

namespace scene_kit {

using namespace vantrel;

VANTREL_DEFINE_CLASS(Probe, Entity)
VANTREL_DEFINE_CLASS(OtherProbe, Probe)
VANTREL_DEFINE_CLASS(RecordingGraphic, Graphic)

std::vector<std::string>& journal() {
    // A function-local static, so every probe in the process writes to the same list and it keeps
    // its lines across tests until someone clears it.
    static std::vector<std::string> lines;
    return lines;
}

Probe::Probe(std::string label_, double x_, double y_) : Entity(x_, y_), label(std::move(label_)) {}

void Probe::added() {
    // The line is written before the callback runs, so anything the callback triggers is journaled
    // after this entry.
    journal().push_back("added:" + label);
    if (onAdded) onAdded(*this);
}

void Probe::removed() {
    journal().push_back("removed:" + label);
    if (onRemoved) onRemoved(*this);
}

void Probe::update() {
    journal().push_back("update:" + label);
    if (onUpdate) onUpdate(*this);
}

void Probe::render() {
    journal().push_back("render:" + label);
    // Journals first, then defers to the base so the entity's graphic still gets drawn.
    Entity::render();
}

void RecordingGraphic::update() {
    ++updates;
    if (onUpdate) onUpdate();
}

void RecordingGraphic::renderAtlas(std::int32_t layer, platform::Point& point, platform::Point& camera) {
    const platform::Point& s = screenPoint(point, camera);
    // Keeps both the addresses and copies of the coordinates: the addresses show which Point
    // objects were passed, and the copies keep the values at call time even if the points change
    // afterwards.
    calls.push_back({false, layer, &point, &camera, point.x, point.y, camera.x, camera.y, nullptr, s.x, s.y});
}

void RecordingGraphic::render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) {
    const platform::Point& s = screenPoint(point, camera);
    // The bitmap path has no layer argument, so 0 is stored and blitPath marks which path ran.
    calls.push_back({true, 0, &point, &camera, point.x, point.y, camera.x, camera.y, target, s.x, s.y});
}

std::string labels(const std::vector<EntityPtr>& list) {
    std::string out;
    for (const auto& e : list) {
        if (!out.empty()) out += ' ';
        auto* p = dynamic_cast<Probe*>(e.get());
        // A non-probe entity shows as "?", so probes a and b around a plain Entity give "a ? b".
        out += p ? p->label : "?";
    }
    return out;
}

std::string checkConsistency(Scene& scene) {
    std::vector<EntityPtr> all;
    scene.getAll(all);
    // Every other check walks this list, so the count must match it first.
    if (static_cast<int>(all.size()) != scene.get_count()) return "count differs from the update list";
    std::set<Entity*> members;
    std::map<std::int32_t, int> perLayer;
    std::map<std::string, int> perType;
    std::map<std::string_view, int> perClass;
    for (const auto& e : all) {
        if (e->get_scene() != &scene) return "a listed entity names another scene";
        // insert returns false in second when the pointer is already in the set, which means a
        // duplicate entry.
        if (!members.insert(e.get()).second) return "an entity is listed twice";
        ++perLayer[e->get_layer()];
        // Entities with an empty type are left out of the tally because the type registry does not
        // list them.
        if (!e->get_type().empty()) ++perType[e->get_type()];
        ++perClass[e->className()];
    }
    // A layer that emptied must have left the layer list, so the number of layers equals the
    // number of distinct member layers.
    if (scene.get_layers() != static_cast<int>(perLayer.size())) return "layer list differs from the members";
    for (const auto& [layer, n] : perLayer) {
        std::vector<EntityPtr> inLayer;
        scene.getLayer(layer, inLayer);
        if (static_cast<int>(inLayer.size()) != n || scene.layerCount(layer) != n) return "a render list differs";
        for (const auto& e : inLayer)
            if (e->get_layer() != layer || !members.count(e.get())) return "a render list holds a stranger";
        // getLayer lists back to front, so its first element must be layerLast and its last
        // element layerFirst.
        if (scene.layerLast(layer) != inLayer.front().get() || scene.layerFirst(layer) != inLayer.back().get())
            return "a render list's ends differ";
    }
    if (scene.get_uniqueTypes() != static_cast<int>(perType.size())) return "type count differs";
    for (const auto& [type, n] : perType) {
        std::vector<EntityPtr> ofType;
        scene.getType(type, ofType);
        if (static_cast<int>(ofType.size()) != n || scene.typeCount(type) != n) return "a type list differs";
        for (const auto& e : ofType)
            if (e->get_type() != type || !members.count(e.get())) return "a type list holds a stranger";
    }
    for (const auto& [cls, n] : perClass)
        if (scene.classCount(cls) != n) return "a class count differs";
    for (const auto& e : all)
        if (!e->get_name().empty()) {
            // Several members may share a name, and a later registration replaces an earlier one.
            // The check therefore only requires the name to resolve to some member carrying that
            // name.
            Entity* named = scene.getInstance(e->get_name());
            if (!named || !members.count(named) || named->get_name() != e->get_name())
                return "a name maps to a stranger or to nothing";
        }
    // An empty string is the only result that means every list agreed.
    return "";
}

}  // namespace scene_kit
