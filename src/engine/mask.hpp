#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "core/object.hpp"

namespace platform {
class Graphics;
}

namespace vantrel {

class Entity;
namespace masks {
class Masklist;
}

/// Base of every collision shape, and by itself the plain box of its parent entity.
/// Collisions between two masks go through collide(), which picks the test by the exact
/// dotted class name of the other mask in a small per-instance table; no walk up the
/// class tree, so a subclass of a shape matches nothing under its own name unless it
/// registers itself. Which kinds test which is written once, in the shape-pair table
/// (shapePairs()); each kind's constructor copies its own rows into the instance.
class Mask : public Object {
    VANTREL_OBJECT("com.vantrel.Mask")
public:
    /// A collision test: `self` is the mask whose table holds the entry.
    using Test = bool (*)(Mask& self, Mask& other);
    /// How many tests one mask's table holds, its own kind's and its base kinds' together.
    static constexpr std::size_t kMaxChecks = 8;

    /// One row of the shape-pair table: a mask built as the kind `self` runs `test` against
    /// a mask whose class is exactly `other`.
    struct Pair {
        std::string_view self;
        std::string_view other;
        Test test = nullptr;
    };
    /// The shape-pair table, every pair of mask kinds that has a test (defined with the
    /// shapes, in engine/masks/shape_pairs.cpp). A pair missing from it answers false.
    static std::span<const Pair> shapePairs();

    Mask();
    ~Mask() override;
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;

    /// The entity the mask belongs to; null until assignTo attaches it.
    Entity* parent = nullptr;
    /// The mask list that holds this mask (set and cleared by the list).
    masks::Masklist* list = nullptr;

    /// The parent's box relative to its position, projected onto the axis (axisX, axisY):
    /// the smallest and largest corner projections go to min and max.
    virtual void project(double axisX, double axisY, double& min, double& max) const;
    /// Shapes write the parent's origin and size here; the base does nothing.
    virtual void update() {}
    /// Shapes draw their outline in screen coordinates; the base draws nothing.
    virtual void debugDraw(platform::Graphics& graphics, double scaleX, double scaleY);
    /// Attaches to parent (or detaches with null); update() runs when attached.
    virtual void assignTo(Entity* parent);
    /// Hands the test to the list: the other mask's collide run with this one.
    virtual bool collideMasklist(Mask& other);
    /// Strict overlap of the two parents' boxes; false when the other has no parent.
    virtual bool collideMask(Mask& other);
    /// Fails when this mask has no parent; then own table under the other's class name,
    /// then the other's table under this one's, else false.
    virtual bool collide(Mask& other);

    /// The test registered for a class name, or null.
    Test findCheck(std::string_view className) const;

protected:
    /// Registers the shape-pair table's rows for `kind`: each mask kind's constructor calls
    /// this with its own class name.
    void addPairsOf(std::string_view kind);
    /// Registers (or replaces) the test against objects of the exact class `other`. The name
    /// must be a static class name (the table keeps the view). A table that already holds
    /// kMaxChecks tests fails, naming the mask and the test that found no room.
    void addCheck(std::string_view other, Test test);

private:
    struct Check {
        std::string_view name;
        Test test = nullptr;
    };
    // The largest shape table has six entries; inline storage keeps every entity's
    // HITBOX free of heap allocations.
    std::array<Check, kMaxChecks> _check{};
    std::uint8_t _checkCount = 0;
};

using MaskPtr = std::shared_ptr<Mask>;

}  // namespace vantrel
