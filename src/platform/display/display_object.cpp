/*
 * Implements the display-list node's transform, bounds, pointer position and event dispatch. The
 * transform is either scale and rotation or a full matrix, chosen by _hasMatrix, with x and y
 * always giving the translation. Events run capture, target and bubbling phases over the ancestor
 * chain, and enter-frame listeners and stage arrival are reported to the Runtime.
 */
#include "platform/display/display_object.hpp"

#include <algorithm>
#include <cmath>

#include "platform/display/display_object_container.hpp"
#include "platform/display/stage.hpp"
#include "platform/internal/runtime.hpp"

namespace platform {

VANTREL_DEFINE_CLASS(DisplayObject, EventDispatcher)

DisplayObject::DisplayObject() = default;

DisplayObject::~DisplayObject() { Runtime::instance().forgetDisplayObject(this); }

// Any scale or rotation change drops a matrix given to set_transformMatrix, so the transform is
// rebuilt from the three values and any skew it had is lost.
double DisplayObject::set_scaleX(double v) {
    _scaleX = v;
    _hasMatrix = false;
    return v;
}
double DisplayObject::set_scaleY(double v) {
    _scaleY = v;
    _hasMatrix = false;
    return v;
}
double DisplayObject::set_rotation(double degrees) {
    _rotation = degrees;
    _hasMatrix = false;
    return degrees;
}

// Derives scale and rotation from the matrix so the getters stay meaningful; e.g. a=0, b=2, c=-2,
// d=0 gives scaleX 2, scaleY 2, rotation 90.
void DisplayObject::set_transformMatrix(const Matrix& m) {
    _matrix = m;
    _hasMatrix = true;
    x = m.tx;
    y = m.ty;
    _scaleX = std::sqrt(m.a * m.a + m.b * m.b);
    _scaleY = std::sqrt(m.c * m.c + m.d * m.d);
    _rotation = std::atan2(m.b, m.a) * 180 / M_PI;
}

Matrix DisplayObject::get_transformMatrix() const {
    Matrix m;
    if (_hasMatrix) {
        m = _matrix;
    } else {
        m.a = _scaleX;
        m.d = _scaleY;
        if (_rotation != 0) m.rotate(_rotation * M_PI / 180);
    }
    // Translation always comes from x and y, so moving the object after set_transformMatrix still
    // takes effect.
    m.tx = x;
    m.ty = y;
    return m;
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = get_transformMatrix();
    // Each ancestor's transform is appended after the child's, up to the top-most ancestor,
    // whether or not it is on a stage.
    for (const DisplayObject* p = _parent; p; p = p->_parent) m.concat(p->get_transformMatrix());
    return m;
}

double DisplayObject::get_mouseX() const {
    const Stage* s = _stage ? _stage : Runtime::instance().stage();
    if (!s) return 0;
    Matrix m = concatenatedMatrix();
    m.invert();
    return m.transformPoint(Point(s->pointerX(), s->pointerY())).x;
}

double DisplayObject::get_mouseY() const {
    const Stage* s = _stage ? _stage : Runtime::instance().stage();
    if (!s) return 0;
    Matrix m = concatenatedMatrix();
    m.invert();
    return m.transformPoint(Point(s->pointerX(), s->pointerY())).y;
}

Rectangle DisplayObject::localBounds() const { return Rectangle(); }

Rectangle DisplayObject::boundsInParent() const {
    Rectangle r = localBounds();
    if (r.isEmpty()) return Rectangle();
    Matrix m = get_transformMatrix();
    // All four corners are mapped, so a rotated box yields the axis-aligned box around it; e.g. 10
    // × 20 rotated 90° gives 20 × 10.
    Point corners[4] = {m.transformPoint(Point(r.x, r.y)), m.transformPoint(Point(r.right(), r.y)),
                        m.transformPoint(Point(r.x, r.bottom())), m.transformPoint(Point(r.right(), r.bottom()))};
    double l = corners[0].x, t = corners[0].y, rr = l, b = t;
    for (const auto& c : corners) {
        l = std::min(l, c.x);
        t = std::min(t, c.y);
        rr = std::max(rr, c.x);
        b = std::max(b, c.y);
    }
    return Rectangle(l, t, rr - l, b - t);
}

double DisplayObject::set_width(double w) {
    Rectangle r = localBounds();
    // The scale comes from the unscaled local width, e.g. local width 50 and w 100 give scaleX 2;
    // zero-width content leaves the scale alone.
    if (r.width > 0) set_scaleX(w / r.width);
    return w;
}

double DisplayObject::set_height(double h) {
    Rectangle r = localBounds();
    if (r.height > 0) set_scaleY(h / r.height);
    return h;
}

bool DisplayObject::dispatchEvent(Event& event) {
    event.target = this;
    // Only a non-bubbling event on an object with no parent skips capture; a parented one still
    // runs capture from the root down.
    if (!event.bubbles && !_parent) {
        event.eventPhase = EventPhase::AT_TARGET;
        invokeListeners(event, false);
        return true;
    }
    // Ancestors, nearest first; each kept alive while its listeners run.
    std::vector<std::shared_ptr<DisplayObject>> keep;
    std::vector<DisplayObject*> raw;
    for (DisplayObjectContainer* p = _parent; p; p = p->parent()) {
        raw.push_back(p);
        keep.push_back(p->weak_from_this().lock());
    }
    event.eventPhase = EventPhase::CAPTURING;
    for (auto it = raw.rbegin(); it != raw.rend(); ++it) (*it)->invokeListeners(event, true);
    event.eventPhase = EventPhase::AT_TARGET;
    invokeListeners(event, false);
    if (!event.bubbles) return true;
    event.eventPhase = EventPhase::BUBBLING;
    for (auto* p : raw) p->invokeListeners(event, false);
    return true;
}

void DisplayObject::listenerAdded(std::string_view type) {
    if (type == Event::ENTER_FRAME) Runtime::instance().registerEnterFrame(this);
}

void DisplayObject::listenersEmptied(std::string_view type) {
    if (type == Event::ENTER_FRAME) Runtime::instance().unregisterEnterFrame(this);
}

void DisplayObject::setStageRecursive(Stage* s) {
    // Only a change from no stage to a stage queues the added-to-stage notice; each descendant
    // makes the same check as the recursion passes the stage down.
    bool arriving = s && !_stage;
    _stage = s;
    if (arriving) Runtime::instance().queueAddedToStage(this);
    if (auto* c = dynamic_cast<DisplayObjectContainer*>(this))
        for (const auto& child : c->children()) child->setStageRecursive(s);
}

}  // namespace platform
