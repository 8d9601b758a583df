/*
 * Keeps each mask's small table of collision tests by class name and dispatches a collision
 * through it, trying this mask's table first and then the other's. Each mask kind's constructor
 * fills its table from the shared shape-pair table. The base mask itself tests its parent entity's
 * box against another's and projects that box onto an axis.
 */
#include "engine/mask.hpp"

#include <algorithm>
#include <string>

#include "core/failure.hpp"
#include "engine/entity.hpp"
#include "engine/zod.hpp"

namespace vantrel {

VANTREL_DEFINE_CLASS(Mask, Object)

Mask::Mask() { addPairsOf(kClassName); }

Mask::~Mask() = default;

void Mask::addPairsOf(std::string_view kind) {
    for (const Pair& pair : shapePairs())
        if (pair.self == kind) addCheck(pair.other, pair.test);
}

void Mask::addCheck(std::string_view other, Test test) {
    // A second registration for a name replaces its test, so a kind can override a row taken from
    // a base kind.
    for (std::uint8_t i = 0; i < _checkCount; ++i)
        if (_check[i].name == other) {
            _check[i].test = test;
            return;
        }
    if (_checkCount == _check.size())
        fail("The collision table of " + std::string(className()) + " is full (" + std::to_string(kMaxChecks) +
             " tests): no room for the test against " + std::string(other));
    _check[_checkCount++] = Check{other, test};
}

Mask::Test Mask::findCheck(std::string_view className) const {
    for (std::uint8_t i = 0; i < _checkCount; ++i)
        if (_check[i].name == className) return _check[i].test;
    return nullptr;
}

bool Mask::collide(Mask& other) {
    if (!parent) fail("Mask must be attached to a parent Entity");
    // A test is always called with its table's owner first, so a test found in the other's table
    // gets the two masks swapped.
    if (Test own = findCheck(other.className())) return own(*this, other);
    if (Test theirs = other.findCheck(className())) return theirs(other, *this);
    return false;
}

namespace {
// An entity's box in world space: the camera is added for camera-following entities.
struct Box {
    double left, top, width, height;
};

Box boxOf(const Entity& e) {
    double x = e.x, y = e.y;
    if (e.followCamera && ZOD::camera) {
        x += ZOD::camera->x;
        y += ZOD::camera->y;
    }
    return Box{x - e.originX, y - e.originY, static_cast<double>(e.width), static_cast<double>(e.height)};
}
}  // namespace

bool Mask::collideMask(Mask& other) {
    if (!parent || !other.parent) return false;
    const Box a = boxOf(*parent), b = boxOf(*other.parent);
    // The comparisons are strict: with a at left 0 and width 10 and b at left 10, the boxes only
    // touch and do not collide.
    return b.left < a.left + a.width && b.top < a.top + a.height && b.left + b.width > a.left &&
           b.top + b.height > a.top;
}

bool Mask::collideMasklist(Mask& other) { return other.collide(*this); }

void Mask::assignTo(Entity* p) {
    parent = p;
    if (p) update();
}

void Mask::debugDraw(platform::Graphics&, double, double) {}

void Mask::project(double axisX, double axisY, double& min, double& max) const {
    if (!parent) {
        min = max = 0;
        return;
    }
    const double ox = parent->originX, oy = parent->originY, w = parent->width, h = parent->height;
    // Corners relative to the position: an origin of (5, 5) and a size of 10×10 give x and y in
    // {-5, 5}, so the axis (1, 0) yields min -5 and max 5.
    const double xs[2] = {-ox, w - ox}, ys[2] = {-oy, h - oy};
    min = max = xs[0] * axisX + ys[0] * axisY;
    for (double cx : xs)
        for (double cy : ys) {
            const double v = cx * axisX + cy * axisY;
            min = std::min(min, v);
            max = std::max(max, v);
        }
}

}  // namespace vantrel
