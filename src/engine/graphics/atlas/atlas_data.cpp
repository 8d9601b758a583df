#include "engine/graphics/atlas/atlas_data.hpp"

#include "engine/scene.hpp"

namespace vantrel::graphics::atlas {

VANTREL_DEFINE_CLASS(AtlasData, Object)

void AtlasData::startScene(Scene& scene) {
    _scene = &scene;
    scene.sprite->graphics().clear();
}

void AtlasData::endScene() { _lastAtlas.reset(); }

}  // namespace vantrel::graphics::atlas
