#pragma once

namespace vantrel::graphics::atlas {

/// Atlases: cut images into regions drawn as tiles.
class Atlas {
public:
    /// Smoothing passed to every tile draw.
    static inline bool smooth = false;
};

}  // namespace vantrel::graphics::atlas
