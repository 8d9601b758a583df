#pragma once
// Entities, graphics and a list checker shared by the scene and entity tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/entity.hpp"
#include "engine/graphic.hpp"
#include "engine/scene.hpp"

namespace scene_kit {

/// Every hook of every probe, in call order: "added:a", "removed:b", "update:c", "render:d".
std::vector<std::string>& journal();

/// An entity that writes its hooks into the journal; each hook can also run a callback.
class Probe : public vantrel::Entity {
    VANTREL_OBJECT("test.Probe")
public:
    explicit Probe(std::string label = "", double x = 0, double y = 0);
    std::string label;
    std::function<void(Probe&)> onAdded, onRemoved, onUpdate;
    void added() override;
    void removed() override;
    void update() override;
    void render() override;
};

/// A second class, for class counts and recycle chains.
class OtherProbe : public Probe {
    VANTREL_OBJECT("test.OtherProbe")
public:
    using Probe::Probe;
};

/// Records the calls the entity makes on its graphic.
class RecordingGraphic : public vantrel::Graphic {
    VANTREL_OBJECT("test.RecordingGraphic")
public:
    struct Call {
        bool blitPath;
        std::int32_t layer;
        const platform::Point* pointObject;
        const platform::Point* cameraObject;
        double pointX, pointY, cameraX, cameraY;
        const platform::BitmapData* target;
        double screenX, screenY;  // where a drawing implementation would place it
    };
    std::vector<Call> calls;
    int updates = 0;
    std::function<void()> onUpdate;
    void update() override;
    void renderAtlas(std::int32_t layer, platform::Point& point, platform::Point& camera) override;
    void render(platform::BitmapData* target, platform::Point& point, platform::Point& camera) override;
};

template <class T = Probe, class... A>
std::shared_ptr<T> make(A&&... args) {
    return std::make_shared<T>(std::forward<A>(args)...);
}

/// The labels of the probes in a list, joined with spaces.
std::string labels(const std::vector<vantrel::EntityPtr>& list);

/// Cross-checks every list of the scene: update list, render lists, type lists, name map,
/// class counts and layer list. Empty when consistent, else what differs.
std::string checkConsistency(vantrel::Scene& scene);

}  // namespace scene_kit
