/*
 * Runs the game loop. The constructor fills ZOD's shared globals and waits for ADDED_TO_STAGE.
 * That handler configures the stage, runs init, and starts either a fixed-step Timer driving
 * onTimer or an ENTER_FRAME handler driving onEnterFrame. Each driver calls update unless paused,
 * then the console's update and Input::update, then render unless paused, and times these phases
 * into ZOD's _updateTime, _renderTime, _gameTime and _systemTime. Scene switches pass from
 * ZOD::_goto to ZOD::_scene in checkScene, and render keeps a ten-frame average in ZOD::frameRate.
 */
#include "engine/engine.hpp"

#include <algorithm>
#include <cmath>

#include "core/int_conv.hpp"
#include "core/reflect.hpp"
#include "engine/debug/console.hpp"
#include "engine/entity.hpp"
#include "engine/scene.hpp"
#include "engine/screen.hpp"
#include "engine/tweener.hpp"
#include "engine/utils/draw.hpp"
#include "engine/utils/input.hpp"
#include "engine/zod.hpp"
#include "platform/display/stage.hpp"
#include "platform/lib.hpp"

namespace vantrel {

using platform::Event;
using platform::Lib;

namespace {
const Member kEngineMembers[] = {
    reflect::field<&Engine::paused>("paused"),
    reflect::field<&Engine::maxElapsed>("maxElapsed"),
    reflect::field<&Engine::maxFrameSkip>("maxFrameSkip"),
    reflect::field<&Engine::tickRate>("tickRate"),
};
}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(Engine, platform::Sprite, kEngineMembers)

Engine::Engine(int width, int height, double frameRate, bool fixed, std::optional<RenderMode> renderMode) {
    // The shown loop reads these globals later: ZOD::fixed picks the driver in onStage, and
    // ZOD::width and ZOD::height set the screen scale in resize.
    ZOD::bounds = platform::Rectangle(0, 0, width, height);
    ZOD::assignedFrameRate = frameRate;
    ZOD::fixed = fixed;
    ZOD::engine = this;
    ZOD::width = width;
    ZOD::height = height;
    ZOD::set_renderMode(renderMode.value_or(RenderMode::HARDWARE));
    // A zero seed counts as unset and is replaced by a random one.
    if (ZOD::get_randomSeed() == 0) ZOD::randomizeSeed();
    ZOD::entity = std::make_shared<Entity>(0, 0);
    // The timing flag reads seconds, so its base is seeded in seconds too.
    ZOD::set_time(Lib::stamp());
    maxElapsed = 0.0333;
    paused = false;
    maxFrameSkip = 5;
    tickRate = 4;
    _frameList.clear();
    // Eleven slots, because render pushes a frame before trimming the list back to ten.
    _frameList.reserve(11);
    _frameListSum = 0;
    _delta = 0;
    _systemTime = 0;
    _frameLast = 0;
    // The id is kept so onStage can remove this listener and run only once.
    _stageListener = addEventListener(Event::ADDED_TO_STAGE, [this](Event& e) { onStage(e); });
}

Engine::~Engine() {
    // The global is cleared only while it still points at this engine, so a newer engine stays
    // registered.
    if (ZOD::engine == this) ZOD::engine = nullptr;
}

void Engine::attach() {
    if (const auto& root = Lib::current()) root->addChild(shared_from_this());
}

void Engine::onStage(Event&) {
    removeEventListener(Event::ADDED_TO_STAGE, _stageListener);
    // ZOD::stage must be set first because setStageProperties and resize read it; a pending scene
    // switch is applied before init runs.
    ZOD::stage = stage();
    setStageProperties();
    utils::Input::enable();
    if (!ZOD::gotoIsNull()) checkScene();
    utils::Draw::init();
    init();
    // Milliseconds per step; for example, 60 fps gives 16.67 ms.
    _rate = 1000 / ZOD::assignedFrameRate;
    if (ZOD::fixed) {
        // Example: at 60 fps with maxFrameSkip 5, _skip is 100 ms, so one tick runs at most six
        // updates after a stall.
        _skip = _rate * (maxFrameSkip + 1);
        _last = Lib::getTimer();
        _timer = std::make_unique<platform::Timer>(tickRate);
        _timer->run = [this] { onTimer(); };
    } else {
        _last = Lib::getTimer();
        _frameListener = addEventListener(Event::ENTER_FRAME, [this](Event& e) { onEnterFrame(e); });
    }
}

void Engine::setStageProperties() {
    platform::Stage* s = ZOD::stage;
    if (!s) return;
    s->set_frameRate(ZOD::assignedFrameRate);
    s->align = platform::StageAlign::TOP_LEFT;
    s->quality = platform::StageQuality::HIGH;
    s->scaleMode = platform::StageScaleMode::NO_SCALE;
    s->set_displayState(platform::StageDisplayState::NORMAL);
    ZOD::windowWidth = s->stageWidth();
    ZOD::windowHeight = s->stageHeight();
    resize();
    s->addEventListener(Event::RESIZE, [this](Event&) { resize(); });
    s->addEventListener(Event::ACTIVATE, [this](Event&) {
        ZOD::focused = true;
        focusGained();
        if (ScenePtr scene = ZOD::get_scene()) scene->focusGained();
    });
    s->addEventListener(Event::DEACTIVATE, [this](Event&) {
        ZOD::focused = false;
        focusLost();
        if (ScenePtr scene = ZOD::get_scene()) scene->focusLost();
    });
    // A rotation is accepted only to an orientation listed in ZOD::orientations; the logical width
    // and height then swap and the screen is rescaled.
    platform::Stage::shouldRotateInterface = [this](int orientation) {
        if (std::find(ZOD::orientations.begin(), ZOD::orientations.end(), orientation) == ZOD::orientations.end())
            return false;
        std::swap(ZOD::width, ZOD::height);
        resize();
        return true;
    };
}

void Engine::resize() {
    platform::Stage* s = ZOD::stage;
    if (!s) return;
    const int sw = s->stageWidth(), sh = s->stageHeight();
    // A minimised window reports no area: keep the last size rather than divide by zero.
    if (sw <= 0 || sh <= 0) return;
    // A zero logical size (the constructor's default) takes the first real window size.
    if (ZOD::width == 0) ZOD::width = sw;
    if (ZOD::height == 0) ZOD::height = sh;
    ZOD::windowWidth = sw;
    ZOD::windowHeight = sh;
    // Example: a 1280 × 720 window over a 640 × 360 game scales the screen by 2 on each axis.
    ZOD::screen->set_scaleX(static_cast<double>(sw) / ZOD::width);
    ZOD::screen->set_scaleY(static_cast<double>(sh) / ZOD::height);
    ZOD::resize(sw, sh);
}

void Engine::onEnterFrame(Event&) {
    double t = Lib::getTimer();
    _gameTime = _time = t;
    ZOD::_systemTime = t - _systemTime;
    _updateTime = t;

    // Seconds since the last frame, capped at maxElapsed. Example: a 100 ms hitch gives 0.1, which
    // is cut to 0.0333 before ZOD::rate scales it.
    double e = (_time - _last) / 1000;
    if (e > maxElapsed) e = maxElapsed;
    ZOD::elapsed = e * ZOD::rate;
    _last = _time;

    if (!paused) update();
    // The console still updates while the engine is paused, so its paused view keeps responding.
    if (ZOD::consoleEnabled()) ZOD::get_console().update();
    utils::Input::update();

    t = Lib::getTimer();
    _renderTime = _time = t;
    ZOD::_updateTime = t - _updateTime;

    // While paused, _frameLast follows the clock, so the first frame rendered after unpausing does
    // not count the pause in its frame time.
    if (paused) _frameLast = _time;
    else render();

    t = Lib::getTimer();
    _systemTime = _time = t;
    ZOD::_renderTime = t - _renderTime;
    ZOD::_gameTime = t - _gameTime;
}

void Engine::onTimer() {
    _time = Lib::getTimer();
    _delta += _time - _last;
    _last = _time;
    // A frame rate of 0 or less gives no steps at all instead of a loop that never ends.
    if (!(_rate > 0) || !std::isfinite(_rate)) return;
    if (_delta < _rate) return;

    _gameTime = toInt32(_time);
    ZOD::_systemTime = _time - _systemTime;
    // Capping _delta at _skip drops the rest of a long stall instead of running many catch-up
    // steps.
    if (_delta > _skip) _delta = _skip;

    while (_delta >= _rate) {
        // Every fixed step reports the same elapsed value: _rate milliseconds in seconds, scaled
        // by ZOD::rate.
        ZOD::elapsed = _rate * ZOD::rate * 0.001;
        _updateTime = _time;
        _delta -= _rate;
        if (!paused) update();
        if (ZOD::consoleEnabled()) ZOD::get_console().update();
        utils::Input::update();
        _time = Lib::getTimer();
        ZOD::_updateTime = _time - _updateTime;
    }

    _renderTime = _time;
    // Only one render per tick, however many steps ran.
    if (!paused) render();
    _systemTime = _time = Lib::getTimer();
    ZOD::_renderTime = _time - _renderTime;
    ZOD::_gameTime = _time - _gameTime;
}

void Engine::update() {
    ScenePtr scene = ZOD::get_scene();
    scene->updateLists();
    if (!ZOD::gotoIsNull()) checkScene();
    if (ZOD::tweener->active && ZOD::tweener->hasTween()) ZOD::tweener->updateTweens();
    // Read again because checkScene may have replaced the scene.
    scene = ZOD::get_scene();
    if (scene->active) {
        if (scene->hasTween()) scene->updateTweens();
        scene->update();
    }
    // Read again: the update may have swapped the current scene.
    ZOD::get_scene()->updateLists(false);
}

void Engine::render() {
    if (ZOD::screen->needsResize) ZOD::resize(ZOD::windowWidth, ZOD::windowHeight);
    // The first render has no previous frame, so its frame time is measured from now and is near
    // zero.
    if (_frameLast == 0) _frameLast = Lib::getTimer();
    const bool buffer = ZOD::get_renderMode() == RenderMode::BUFFER;
    if (buffer) {
        ZOD::screen->swap();
        ZOD::screen->refresh();
    }
    utils::Draw::resetTarget();
    ScenePtr scene = ZOD::get_scene();
    if (scene->visible) scene->render();
    if (buffer) ZOD::screen->redraw();

    double t = Lib::getTimer();
    std::int32_t d = toInt32(t - _frameLast);
    _frameList.push_back(d);
    _frameListSum += d;
    // Example: the 11th frame pushes out the oldest, leaving ten. ZOD::frameRate is 1000 divided
    // by their mean, so a 16 ms mean gives 62.5.
    if (_frameList.size() > 10) {
        _frameListSum -= _frameList.front();
        _frameList.erase(_frameList.begin());
    }
    ZOD::frameRate = 1000 / (static_cast<double>(_frameListSum) / static_cast<double>(_frameList.size()));
    _frameLast = t;
}

void Engine::checkScene() {
    // Does nothing without both a pending scene and a current scene to end.
    if (ZOD::gotoIsNull() || !ZOD::get_scene()) return;
    ScenePtr old = ZOD::get_scene();
    // The old scene ends and updates its lists before its sprite leaves the engine; its tweens are
    // cleared only when autoClear is set.
    old->end();
    old->updateLists();
    if (old->autoClear && old->hasTween()) old->clearTweens();
    if (contains(old->sprite.get())) removeChild(old->sprite.get());
    ZOD::_scene = ZOD::_goto;
    ZOD::_goto.reset();
    ScenePtr scene = ZOD::_scene;
    addChild(scene->sprite);
    // ZOD::camera now refers to the new scene's camera.
    ZOD::camera = scene->camera;
    scene->updateLists();
    scene->begin();
    scene->updateLists();
}

}  // namespace vantrel
