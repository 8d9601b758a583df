/*
 * Holds eight per-channel values that default to the identity (multipliers 1, offsets 0), with
 * checks for the identity and for any nonzero offset.
 */
#pragma once

namespace platform {

/// Per-channel multipliers and offsets applied to straight colour values.
class ColorTransform {
public:
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;
    constexpr ColorTransform() = default;
    // Only the red multiplier is required, so ColorTransform(0.5) halves red and leaves the rest
    // unchanged; not being explicit, a lone double converts implicitly.
    constexpr ColorTransform(double rm, double gm = 1, double bm = 1, double am = 1, double ro = 0, double go = 0,
                             double bo = 0, double ao = 0)
        : redMultiplier(rm), greenMultiplier(gm), blueMultiplier(bm), alphaMultiplier(am),
          redOffset(ro), greenOffset(go), blueOffset(bo), alphaOffset(ao) {}
    bool isIdentity() const {
        return redMultiplier == 1 && greenMultiplier == 1 && blueMultiplier == 1 && alphaMultiplier == 1 &&
               redOffset == 0 && greenOffset == 0 && blueOffset == 0 && alphaOffset == 0;
    }
    // Ignores the multipliers, so a transform that only scales reports false.
    bool hasOffsets() const { return redOffset != 0 || greenOffset != 0 || blueOffset != 0 || alphaOffset != 0; }
};

}  // namespace platform
