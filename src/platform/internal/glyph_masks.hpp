#pragma once
// Glyph coverage as cairo masks and pixman images, kept with the glyphs in the font's cache so that text is
// drawn without making a surface per glyph per frame. Only platform .cpp files include
// this header (it pulls in cairo and pixman).
#include <cairo.h>
#include <pixman.h>

#include "platform/display/font.hpp"

namespace platform {

class GlyphMasks {
public:
    /// The glyph (as Font::glyph gives it, into `out`) and its coverage as an A8 mask, both
    /// valid until the next call of glyph(), measure(), metrics() or this on any font (the
    /// glyph cache may drop it then, least recently used first); null when the
    /// glyph has no coverage.
    static cairo_surface_t* mask(const Font& font, char32_t codePoint, int pixelSize, bool bold, bool italic,
                                 Font::Glyph& out);
    /// The same coverage as an a8 pixman image.
    static pixman_image_t* image(const Font& font, char32_t codePoint, int pixelSize, bool bold, bool italic,
                                 Font::Glyph& out);
};

}  // namespace platform
