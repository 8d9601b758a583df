#pragma once
#include <concepts>
#include <cstdint>
#include <vector>

#include "engine/masks/hitbox.hpp"

namespace vantrel::masks {

/// A composite mask: an ordered list of child shapes that collides when any child does.
/// Its box is the union of the children's boxes (always reaching the local origin), which
/// it writes into the entity; every child shares the list's entity. Lists nest, but never
/// into themselves.
class Masklist : public Hitbox {
    VANTREL_OBJECT("com.vantrel.masks.Masklist")
public:
    /// An empty list is the union of nothing: a box of no size at its origin, also before
    /// its first update, so that a fresh list nested in another adds nothing to it.
    Masklist() : Hitbox(0, 0) {}
    /// Runs add for each mask, in order, and through it update. A subclass's overrides
    /// of them are not reached here: in C++ only Masklist's own versions run during its
    /// construction.
    template <class... M>
        requires(sizeof...(M) > 0 && (std::convertible_to<const M&, MaskPtr> && ...))
    explicit Masklist(const M&... masks) : Hitbox(0, 0) {
        (add(MaskPtr(masks)), ...);
    }
    ~Masklist() override;

    std::vector<MaskPtr> _masks;
    /// Work list of the removals.
    std::vector<MaskPtr> _temp;
    std::int32_t _count = 0;

    std::int32_t get_count() const { return _count; }
    /// Appends the mask, gives it (and, for a list, everything inside it) the list's entity
    /// and updates the union. A mask that is no shape of this subsystem fails with "Invalid
    /// Cast"; the list itself, or a list that holds it at any depth, fails with "A mask list
    /// cannot contain itself."; either way the list is left as it was.
    virtual MaskPtr add(const MaskPtr& mask);
    /// Takes the mask out (clearing its list, and its entity down to the deepest child); a
    /// mask not in the list is returned unchanged.
    virtual MaskPtr remove(const MaskPtr& mask);
    /// Takes out the child at index modulo the count (clearing its list, keeping its
    /// entity); a negative position removes nothing.
    virtual void removeAt(std::int32_t index = 0);
    virtual void removeAll();
    /// The child at index modulo the count; null for a negative position or no children.
    virtual MaskPtr getMask(std::int32_t index = 0) const;

    /// Every child first, then the list itself.
    void assignTo(Entity* parent) override;
    /// The union box, then the Hitbox update.
    void update() override;
    void debugDraw(platform::Graphics& graphics, double scaleX, double scaleY) override;
    /// Any child of this list against any child of the other.
    bool collideMasklist(Mask& other) override;
    /// Any child against the other mask; the list itself needs no entity.
    bool collide(Mask& other) override;

    /// Whether the mask is a child of this list or of a list inside it, at any depth.
    bool reaches(const Mask& mask) const;

private:
    /// Sets the entity of the mask and of everything inside it, without their updates: the
    /// list's own update writes the union once.
    static void passParent(Mask& mask, Entity* parent);
};

}  // namespace vantrel::masks
