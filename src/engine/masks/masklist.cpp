/*
 * Masklist holds child masks in order. It keeps each child's list pointer and entity in step with
 * its own, and rebuilds its union box after every add or removal. The union is written into the
 * entity through Hitbox::update. Collisions go child by child, and any hit ends the test.
 */
#include "engine/masks/masklist.hpp"

#include <algorithm>
#include <cstddef>

#include "core/failure.hpp"
#include "engine/masks/mask_cast.hpp"

namespace vantrel::masks {

VANTREL_DEFINE_CLASS(Masklist, Hitbox)

Masklist::~Masklist() {
    // Only back-pointers that still name this list are cleared.
    for (const MaskPtr& m : _masks)
        if (m->list == this) m->list = nullptr;
}

bool Masklist::reaches(const Mask& mask) const {
    for (const MaskPtr& m : _masks) {
        if (m.get() == &mask) return true;
        // A depth-first search through nested lists.
        if (const auto* inner = dynamic_cast<const Masklist*>(m.get()); inner && inner->reaches(mask)) return true;
    }
    return false;
}

void Masklist::passParent(Mask& mask, Entity* p) {
    mask.parent = p;
    if (auto* inner = dynamic_cast<Masklist*>(&mask))
        for (const MaskPtr& m : inner->_masks) passParent(*m, p);
}

MaskPtr Masklist::add(const MaskPtr& mask) {
    // This is called only for its failure. Both checks come before any change, so a failed add
    // leaves the list as it was.
    maskCast<Hitbox>(mask.get());
    // A list inside itself would recurse without end in every update and test.
    if (const auto* inner = dynamic_cast<const Masklist*>(mask.get()); inner && (inner == this || inner->reaches(*this)))
        fail("A mask list cannot contain itself.");
    _masks.push_back(mask);
    _count = static_cast<std::int32_t>(_masks.size());
    // The list pointer is set before update, so a later change in the child reaches this list.
    mask->list = this;
    passParent(*mask, parent);
    update();
    return mask;
}

MaskPtr Masklist::remove(const MaskPtr& mask) {
    // A mask that is not in the list causes no update.
    if (std::find(_masks.begin(), _masks.end(), mask) == _masks.end()) return mask;
    _temp.clear();
    // The filtered copy drops every occurrence of the mask, duplicates included, and then takes
    // the place of the list.
    for (const MaskPtr& m : _masks)
        if (m != mask) _temp.push_back(m);
    std::swap(_masks, _temp);
    _temp.clear();
    mask->list = nullptr;
    passParent(*mask, nullptr);
    _count = static_cast<std::int32_t>(_masks.size());
    update();
    return mask;
}

void Masklist::removeAt(std::int32_t index) {
    if (_masks.empty()) return;
    // The C++ remainder keeps the sign of the index. With 3 children, index 5 removes child 2, and
    // index -1 gives -1, so nothing is removed.
    const std::int32_t at = index % static_cast<std::int32_t>(_masks.size());
    if (at < 0) return;
    // Only the list pointer is cleared; the child keeps its entity, unlike with remove.
    _masks[static_cast<std::size_t>(at)]->list = nullptr;
    _masks.erase(_masks.begin() + at);
    _count = static_cast<std::int32_t>(_masks.size());
    update();
}

void Masklist::removeAll() {
    // The children keep their entities; only their link to this list is dropped.
    for (const MaskPtr& m : _masks) m->list = nullptr;
    _masks.clear();
    _temp.clear();
    _count = 0;
    update();
}

MaskPtr Masklist::getMask(std::int32_t index) const {
    if (_masks.empty()) return nullptr;
    const std::int32_t at = index % static_cast<std::int32_t>(_masks.size());
    if (at < 0) return nullptr;
    return _masks[static_cast<std::size_t>(at)];
}

void Masklist::assignTo(Entity* p) {
    for (std::size_t i = 0; i < _masks.size(); ++i) _masks[i]->assignTo(p);
    Mask::assignTo(p);
}

void Masklist::update() {
    // The bounds start at 0, so the union always reaches the origin. A single child spanning x 10
    // to 20 gives _x 0 and a width of 20.
    std::int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const MaskPtr& m : _masks) {
        const LocalBox box = maskCast<Hitbox>(m.get()).localBox();
        const std::int64_t x = box.x, y = box.y;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x + box.width);
        // The sums are 64-bit, so x + width cannot overflow.
        maxY = std::max(maxY, y + box.height);
    }
    _x = toInt32(static_cast<double>(minX));
    _y = toInt32(static_cast<double>(minY));
    _width = toInt32(static_cast<double>(maxX - minX));
    _height = toInt32(static_cast<double>(maxY - minY));
    // Writes the union into the entity and passes it to an outer list.
    Hitbox::update();
}

void Masklist::debugDraw(platform::Graphics& graphics, double scaleX, double scaleY) {
    for (std::size_t i = 0; i < _masks.size(); ++i) _masks[i]->debugDraw(graphics, scaleX, scaleY);
}

bool Masklist::collide(Mask& other) {
    // The first child that collides ends the loop.
    for (std::size_t i = 0; i < _masks.size(); ++i)
        if (_masks[i]->collide(other)) return true;
    return false;
}

bool Masklist::collideMasklist(Mask& other) {
    // Fails with "Invalid Cast" when the other mask is not a Masklist. A nested child list
    // recurses through its own collide.
    const Masklist& them = maskCast<Masklist>(other);
    for (std::size_t i = 0; i < _masks.size(); ++i)
        for (std::size_t j = 0; j < them._masks.size(); ++j)
            if (_masks[i]->collide(*them._masks[j])) return true;
    return false;
}

}  // namespace vantrel::masks
