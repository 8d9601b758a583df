#pragma once
#include <memory>

#include "core/object.hpp"

namespace vantrel {
class Scene;
}

namespace vantrel::graphics::atlas {

/// The hardware path's tile batching. For now only the frame bracket that the scene's
/// render pass opens and closes: no atlas can open a batch yet, so nothing is drawn.
class AtlasData : public Object {
    VANTREL_OBJECT("com.vantrel.graphics.atlas.AtlasData")
public:
    /// Makes the scene the one whose sprite receives the frame's tiles and clears the
    /// previous frame's drawing from that sprite.
    static void startScene(Scene& scene);
    /// Closes the open batch, if any.
    static void endScene();

    /// The scene being drawn (a scene clears it when it goes away).
    static inline Scene* _scene = nullptr;
    /// The atlas whose batch is open; null outside a render pass.
    static inline std::shared_ptr<AtlasData> _lastAtlas;
};

using AtlasDataPtr = std::shared_ptr<AtlasData>;

}  // namespace vantrel::graphics::atlas
