/*
 * Enumerations of blend modes and pixel snapping settings; BlendMode is used by bitmaps and
 * display objects.
 */
#pragma once

namespace platform {

enum class BlendMode {
    NORMAL, LAYER, ADD, MULTIPLY, SCREEN, LIGHTEN, DARKEN, DIFFERENCE, ERASE, ALPHA, OVERLAY, HARDLIGHT, INVERT, SUBTRACT
};

enum class PixelSnapping { NEVER, AUTO, ALWAYS };

}  // namespace platform
