#pragma once
#include <memory>
#include <vector>

#include "platform/display/display_object.hpp"

namespace platform {

/// A display object with children; a later child is drawn above an earlier one.
class DisplayObjectContainer : public DisplayObject {
    VANTREL_OBJECT("platform.display.DisplayObjectContainer")
public:
    ~DisplayObjectContainer() override;

    /// Adds on top; a child already here moves to the top. Returns the child.
    DisplayObjectPtr addChild(const DisplayObjectPtr& child);
    DisplayObjectPtr addChildAt(const DisplayObjectPtr& child, int index);
    /// Removes the child; null when it is not a child of this container.
    DisplayObjectPtr removeChild(const DisplayObject* child);
    /// True for this object itself and for any descendant.
    bool contains(const DisplayObject* child) const;
    int numChildren() const { return static_cast<int>(_children.size()); }
    const std::vector<DisplayObjectPtr>& children() const { return _children; }

    Rectangle localBounds() const override;

private:
    std::vector<DisplayObjectPtr> _children;
};

}  // namespace platform
