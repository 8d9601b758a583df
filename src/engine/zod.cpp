/*
 * Implements ZOD's stateful parts: resetting the globals, queuing and swapping scenes, choosing a
 * render mode, turning window size into logical size, sound volume and pan, a bitmap cache keyed
 * by source path, and a console made on demand. Scene changes go through _goto: set_scene only
 * queues, and swapScene makes the queued scene current. resize needs a screen, since the logical
 * size comes from its full scale.
 */
#include "engine/zod.hpp"

#include <algorithm>
#include <cmath>

#include "core/int_conv.hpp"
#include "engine/debug/console.hpp"
#include "engine/engine.hpp"
#include "engine/entity.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/graphics/image.hpp"
#include "engine/scene.hpp"
#include "engine/screen.hpp"
#include "engine/tweener.hpp"
#include "platform/assets.hpp"
#include "platform/display/stage.hpp"

namespace vantrel {

// Screen, buffer, console, queued scene and entity go back to empty, while camera, tweener, sprite
// and the scene are rebuilt, so code that reads them at once finds objects; the atlas and image
// statics are reset last.
void ZOD::staticInit() {
    blackColor = 0;
    width = height = windowWidth = windowHeight = 0;
    fixed = false;
    frameRate = assignedFrameRate = elapsed = 0;
    rate = 1;
    screen.reset();
    buffer.reset();
    bounds = platform::Rectangle();
    defaultFont = "font/04B_03__.ttf";
    camera = std::make_shared<platform::Point>();
    tweener = std::make_shared<Tweener>();
    focused = false;
    halfWidth = halfHeight = 0;
    _renderMode.reset();
    orientations.clear();
    _randomSeed = 0;
    _scene = std::make_shared<Scene>();
    _goto.reset();
    _console.reset();
    _time = 0;
    _updateTime = _renderTime = _gameTime = _systemTime = 0;
    _bitmap.clear();
    _seed = 0;
    _volume = 1;
    _pan = 0;
    _soundTransform = platform::SoundTransform();
    stage = nullptr;
    engine = nullptr;
    point = point2 = zero = platform::Point();
    rect = platform::Rectangle();
    matrix = platform::Matrix();
    sprite = std::make_shared<platform::Sprite>();
    entity.reset();
    graphics::atlas::AtlasData::staticInit();
    graphics::Image::staticInit();
}

ScenePtr ZOD::set_scene(const ScenePtr& value) {
    // With A current and nothing queued, set_scene(B) queues B and returns A; a second
    // set_scene(B) finds B already queued and changes nothing.
    const ScenePtr& compare = _goto ? _goto : _scene;
    if (compare == value) return value;
    _goto = value;
    // The result is the scene still running, not the value given.
    return _scene;
}

void ZOD::swapScene() {
    // Nothing queued: the current scene stays (it is never absent).
    if (!_goto) return;
    _scene = _goto;
    _goto.reset();
}

std::optional<RenderMode> ZOD::set_renderMode(std::optional<RenderMode> mode) {
    _renderMode = mode;
    if (screen) screen->init();
    else screen = std::make_shared<Screen>();
    return mode;
}

namespace {
// The logical size from the window size: a quotient within rounding error of an integer
// is that integer, not one short of it.
std::int32_t logicalSize(double window, double fullScale) {
    // Example: window 1280 at full scale 2 gives 640, and a quotient like 639.9999999999999 lies
    // within 1e-9 of 640 and gives 640.
    double q = window / fullScale;
    double r = std::round(q);
    if (std::fabs(q - r) < 1e-9) return toInt32(r);
    return toInt32(q);
}
}  // namespace

void ZOD::resize(int w, int h) {
    if (!screen) return;
    const double fx = screen->fullScaleX(), fy = screen->fullScaleY();
    // A zero or broken scale (or an empty window) keeps the last logical size.
    if (!(fx > 0) || !(fy > 0) || w <= 0 || h <= 0) return;
    width = logicalSize(w, fx);
    height = logicalSize(h, fy);
    halfWidth = width * 0.5;
    halfHeight = height * 0.5;
    bounds.width = width;
    bounds.height = height;
    // The screen is told only after width, height, their halves and bounds hold the new size.
    screen->resize();
}

void ZOD::resizeStage(int w, int h) {
    // The stage is resized first when one is attached; ZOD's own size changes either way.
    if (stage) stage->resize(w, h);
    resize(w, h);
}

void ZOD::setCamera(double x, double y) {
    camera->x = x;
    camera->y = y;
}

bool ZOD::get_fullscreen() {
    return stage && stage->get_displayState() == platform::StageDisplayState::FULL_SCREEN;
}

bool ZOD::set_fullscreen(bool value) {
    if (stage)
        stage->set_displayState(value ? platform::StageDisplayState::FULL_SCREEN : platform::StageDisplayState::NORMAL);
    return value;
}

double ZOD::set_volume(double value) {
    // Negative values become 0; there is no upper bound here.
    if (value < 0) value = 0;
    if (value == _volume) return value;
    _volume = _soundTransform.volume = value;
    return value;
}

double ZOD::set_pan(double value) {
    if (value < -1) value = -1;
    if (value > 1) value = 1;
    if (value == _pan) return value;
    _pan = _soundTransform.pan = value;
    return value;
}

platform::BitmapDataPtr ZOD::getBitmap(const std::string& source) {
    auto it = _bitmap.find(source);
    if (it != _bitmap.end()) return it->second;
    auto data = platform::Assets::getBitmapData(source, false);
    // A failed load is not cached, so the next call tries the asset again.
    if (data) _bitmap[source] = data;
    return data;
}

bool ZOD::removeBitmap(const std::string& source) {
    auto it = _bitmap.find(source);
    if (it == _bitmap.end()) return false;
    // The cached bitmap is disposed before it leaves the map.
    it->second->dispose();
    _bitmap.erase(it);
    return true;
}

platform::BitmapDataPtr ZOD::createBitmap(int w, int h, bool transparent, std::uint32_t color) {
    return std::make_shared<platform::BitmapData>(w, h, transparent, color);
}

debug::Console& ZOD::get_console() {
    if (!_console) _console = std::make_shared<debug::Console>();
    return *_console;
}

// Both assume the console exists; log and watch check consoleEnabled before calling them.
void ZOD::logValues(const std::vector<std::string>& values) { _console->log(values); }

void ZOD::watchNames(const std::vector<std::string>& names) { _console->watch(names); }

}  // namespace vantrel
