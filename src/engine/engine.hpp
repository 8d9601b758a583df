#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/render_mode.hpp"
#include "platform/display/sprite.hpp"
#include "platform/events/event_dispatcher.hpp"
#include "platform/events/timer.hpp"

namespace vantrel {

/// The main loop and the engine's root display object. A game derives from it and
/// overrides init. Construct through Engine::create<T>(), which puts the engine on the
/// platform's root object once it is fully constructed.
class Engine : public platform::Sprite {
    VANTREL_OBJECT("com.vantrel.Engine")
public:
    Engine(int width = 0, int height = 0, double frameRate = 60, bool fixed = false,
           std::optional<RenderMode> renderMode = std::nullopt);
    ~Engine() override;

    template <class T, class... A>
    static std::shared_ptr<T> create(A&&... args) {
        auto engine = std::make_shared<T>(std::forward<A>(args)...);
        engine->attach();
        return engine;
    }

    bool paused = false;
    double maxElapsed = 0.0333;
    std::int32_t maxFrameSkip = 5;
    std::int32_t tickRate = 4;

    virtual void init() {}
    virtual void update();
    virtual void render();
    virtual void focusGained() {}
    virtual void focusLost() {}
    virtual void resize();
    virtual void setStageProperties();

    // The frame drivers; other code does not call them (tests do).
    virtual void checkScene();
    virtual void onTimer();
    virtual void onEnterFrame(platform::Event& event);
    virtual void onStage(platform::Event& event);

    const std::vector<std::int32_t>& frameList() const { return _frameList; }
    platform::Timer* timer() const { return _timer.get(); }

protected:
    /// Adds the engine to the platform's root object (construction's last step).
    void attach();

    double _delta = 0;
    double _time = 0;
    double _last = 0;
    std::unique_ptr<platform::Timer> _timer;
    double _rate = 0;
    double _skip = 0;
    double _updateTime = 0;
    double _renderTime = 0;
    double _gameTime = 0;
    double _systemTime = 0;
    double _frameLast = 0;
    std::int32_t _frameListSum = 0;
    std::vector<std::int32_t> _frameList;

private:
    platform::ListenerId _stageListener = 0;
    platform::ListenerId _frameListener = 0;
};

}  // namespace vantrel
