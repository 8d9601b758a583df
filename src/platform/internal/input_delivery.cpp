/*
 * Routes window input to the runtime's stage. Keys, touches and joystick events go to the stage
 * itself, while buttons and the wheel go to the object a hit test finds. The hit test walks each
 * container's children from top to bottom, composing transforms, skipping hidden objects and
 * masks, and rejecting a subtree whose mask misses the point. A weak pointer per button remembers
 * the down target, so an up over the same object also makes a click.
 */
#include "platform/internal/input_delivery.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/display_object_container.hpp"
#include "platform/display/stage.hpp"
#include "platform/internal/runtime.hpp"

namespace platform {
namespace {

// The object that took each button's down: a click needs the up over the same one.
std::weak_ptr<DisplayObject> pressTarget[3];

// The button's enum value is used directly as its index into pressTarget.
std::size_t slot(MouseButton b) { return static_cast<std::size_t>(b); }

void deliver(Runtime& runtime, DisplayObject& target, Event& event) {
    // Holds a strong reference during the dispatch, so a listener that removes the target from the
    // list cannot destroy it mid-dispatch; it is empty when the object is not owned by a
    // shared_ptr.
    auto keep = target.weak_from_this().lock();
    runtime.guarded([&] { target.dispatchEvent(event); });
}

// Gathers every mask in the subtree up front, so hit can skip any child that serves as some
// object's mask, wherever that object sits.
void collectMasks(const DisplayObject& o, std::vector<const DisplayObject*>& out) {
    if (o.mask) out.push_back(o.mask.get());
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o))
        for (const auto& child : c->children()) collectMasks(*child, out);
}

Point toLocal(const Matrix& toStage, const Point& p) {
    Matrix inv = toStage;
    inv.invert();
    return inv.transformPoint(p);
}

// A mask clips by whatever it draws, visible or not.
bool covers(const DisplayObject& o, const Matrix& toStage, const Point& p) {
    const Point local = toLocal(toStage, p);
    if (o.hitContent(local.x, local.y)) return true;
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o)) {
        for (const auto& child : c->children()) {
            Matrix cm = child->get_transformMatrix();
            cm.concat(toStage);
            if (covers(*child, cm, p)) return true;
        }
    }
    return false;
}

DisplayObject* hit(DisplayObject& o, const Matrix& toStage, const Matrix& parentToStage, const Point& p,
                   const std::vector<const DisplayObject*>& masks) {
    // The mask's transform is composed with o's parent's matrix, not o's own. A point the mask
    // does not cover rules out o and all its children.
    if (o.mask) {
        Matrix mm = o.mask->get_transformMatrix();
        mm.concat(parentToStage);
        if (!covers(*o.mask, mm, p)) return nullptr;
    }
    if (auto* c = dynamic_cast<DisplayObjectContainer*>(&o)) {
        const auto& children = c->children();
        // Reverse order tries the last child first, the one drawn on top, so the first hit found
        // is the topmost.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            DisplayObject& child = **it;
            if (!child.visible || std::find(masks.begin(), masks.end(), &child) != masks.end()) continue;
            Matrix cm = child.get_transformMatrix();
            cm.concat(toStage);
            if (DisplayObject* h = hit(child, cm, toStage, p, masks)) return h;
        }
    }
    // o's own content counts only when no child took the point, so children drawn over o win over
    // it.
    const Point local = toLocal(toStage, p);
    return o.hitContent(local.x, local.y) ? &o : nullptr;
}

}  // namespace

DisplayObject* InputDelivery::objectUnderPoint(Stage& stage, double x, double y) {
    std::vector<const DisplayObject*> masks;
    collectMasks(stage, masks);
    const Matrix identity;
    // The stage starts with identity as both its own matrix and its parent's. A miss everywhere
    // falls back to the stage, so the callers always get a target.
    DisplayObject* h = hit(stage, identity, identity, Point(x, y), masks);
    return h ? h : &stage;
}

void InputDelivery::key(Runtime& runtime, bool down, std::int32_t keyCode, std::int32_t charCode, KeyModifiers mods) {
    Stage* stage = runtime.stage();
    if (!stage) return;
    KeyboardEvent e(down ? KeyboardEvent::KEY_DOWN : KeyboardEvent::KEY_UP, keyCode, charCode, mods);
    deliver(runtime, *stage, e);
}

void InputDelivery::mouseMove(Runtime& runtime, double x, double y) {
    if (Stage* stage = runtime.stage()) stage->setPointer(x, y);
}

void InputDelivery::mouseButton(Runtime& runtime, MouseButton button, bool down, double x, double y,
                                KeyModifiers mods) {
    Stage* stage = runtime.stage();
    if (!stage) return;
    stage->setPointer(x, y);
    DisplayObject* target = objectUnderPoint(*stage, x, y);
    // Keeps the target alive through every dispatch below; it is also what a down remembers as its
    // target.
    auto keep = target->weak_from_this().lock();
    const Point local = toLocal(target->concatenatedMatrix(), Point(x, y));
    auto make = [&](const char* type) {
        MouseEvent e(type, x, y, mods);
        e.localX = local.x;
        e.localY = local.y;
        e.buttonDown = down;
        return e;
    };
    auto& pressed = pressTarget[slot(button)];
    if (down) {
        pressed = keep;
        MouseEvent e = make(MouseEvent::downType(button));
        deliver(runtime, *target, e);
        return;
    }
    // A click needs the down's target to still be alive and to be the same object. A down on A and
    // an up on B give only B's up.
    const bool click = !pressed.expired() && pressed.lock().get() == target;
    // Cleared on every up, so a second up without a new down makes no click.
    pressed.reset();
    MouseEvent e = make(MouseEvent::upType(button));
    deliver(runtime, *target, e);
    if (click) {
        MouseEvent c = make(MouseEvent::clickType(button));
        deliver(runtime, *target, c);
    }
}

void InputDelivery::mouseWheel(Runtime& runtime, std::int32_t delta, KeyModifiers mods) {
    Stage* stage = runtime.stage();
    if (!stage) return;
    // A wheel reports no position of its own; it uses the pointer last set by a move or a button.
    const double x = stage->pointerX(), y = stage->pointerY();
    DisplayObject* target = objectUnderPoint(*stage, x, y);
    MouseEvent e(MouseEvent::MOUSE_WHEEL, x, y, mods);
    const Point local = toLocal(target->concatenatedMatrix(), Point(x, y));
    e.localX = local.x;
    e.localY = local.y;
    e.delta = delta;
    deliver(runtime, *target, e);
}

void InputDelivery::touch(Runtime& runtime, std::string_view type, std::int32_t id, double stageX, double stageY) {
    Stage* stage = runtime.stage();
    if (!stage) return;
    TouchEvent e(std::string(type), id, stageX, stageY);
    deliver(runtime, *stage, e);
}

void InputDelivery::joystick(Runtime& runtime, JoystickEvent& event) {
    if (Stage* stage = runtime.stage()) deliver(runtime, *stage, event);
}

}  // namespace platform
