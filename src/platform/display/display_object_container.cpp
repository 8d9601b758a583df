/*
 * Keeps a container's ordered child list. Adding rejects cycles, detaches the child from its old
 * parent and passes the stage down; removing clears parent and stage. Bounds are the union of the
 * children's boxes in this container's coordinates.
 */
#include "platform/display/display_object_container.hpp"

#include <algorithm>

namespace platform {

VANTREL_DEFINE_CLASS(DisplayObjectContainer, DisplayObject)

DisplayObjectContainer::~DisplayObjectContainer() {
    // Children that outlive the container are detached and lose their stage.
    for (auto& c : _children) {
        c->_parent = nullptr;
        c->setStageRecursive(nullptr);
    }
}

DisplayObjectPtr DisplayObjectContainer::addChild(const DisplayObjectPtr& child) {
    // A child already here is removed before insertion, so the end index is one less; e.g. with
    // three children including it, it goes to index 2, the top.
    return addChildAt(child, numChildren() - (child && child->_parent == this ? 1 : 0));
}

DisplayObjectPtr DisplayObjectContainer::addChildAt(const DisplayObjectPtr& child, int index) {
    if (!child) return child;
    for (const DisplayObject* p = this; p; p = p->parent())
        if (p == child.get()) return child;  // would make a cycle
    // Holds a reference so removing the child from its old parent cannot destroy it before it is
    // reinserted.
    DisplayObjectPtr keep = child;
    if (child->_parent) child->_parent->removeChild(child.get());
    // Clamped only after the removal, which may have shrunk this list.
    index = std::clamp(index, 0, numChildren());
    _children.insert(_children.begin() + index, keep);
    keep->_parent = this;
    if (stage()) keep->setStageRecursive(stage());
    return keep;
}

DisplayObjectPtr DisplayObjectContainer::removeChild(const DisplayObject* child) {
    auto it = std::find_if(_children.begin(), _children.end(), [&](const DisplayObjectPtr& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    DisplayObjectPtr keep = *it;
    _children.erase(it);
    keep->_parent = nullptr;
    keep->setStageRecursive(nullptr);
    return keep;
}

bool DisplayObjectContainer::contains(const DisplayObject* child) const {
    for (const DisplayObject* p = child; p; p = p->parent())
        if (p == this) return true;
    return false;
}

Rectangle DisplayObjectContainer::localBounds() const {
    Rectangle out;
    bool any = false;
    for (const auto& c : _children) {
        Rectangle r = c->boundsInParent();
        // Empty children are skipped so they don't stretch the union toward the origin.
        if (r.isEmpty()) continue;
        if (!any) {
            out = r;
            any = true;
            continue;
        }
        double l = std::min(out.x, r.x), t = std::min(out.y, r.y);
        double rr = std::max(out.right(), r.right()), b = std::max(out.bottom(), r.bottom());
        out = Rectangle(l, t, rr - l, b - t);
    }
    return out;
}

}  // namespace platform
