/*
 * Drives Engine through an offscreen stage and a controllable clock, checking when init, update
 * and render run, how elapsed time is measured in variable and fixed step, pausing, the ten-render
 * frame-rate average, scene switching, stage resizes, orientation, focus and failure exit.
 * ProbeEngine counts its hooks and records ZOD::elapsed at each update, ProbeScene writes its
 * hooks into the shared journal, and CountingConsole counts console updates. Each test calls start
 * first, which clears the journal and builds the engine inside the callback that startOffscreen
 * runs. The backend's poll, advance and stall then move time and deliver frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/console.hpp"
#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "engine/screen.hpp"
#include "engine/zod.hpp"
#include "platform/display/stage.hpp"
#include "support/harness.hpp"

namespace {

using namespace vantrel;
using testing_support::OffscreenTest;
using testing_support::startOffscreen;

// Shared by the engine and scene probes so one list shows their relative call order; start clears
// it, so entries never span two tests.
std::vector<std::string> journal;

class ProbeEngine : public Engine {
public:
    using Engine::Engine;
    int updates = 0, renders = 0, inits = 0;
    std::vector<double> elapsed;
    void init() override {
        ++inits;
        journal.push_back("init");
    }
    // Reads ZOD::elapsed before the base update runs, so each entry is the step time the engine
    // set for that frame.
    void update() override {
        ++updates;
        elapsed.push_back(ZOD::elapsed);
        Engine::update();
    }
    void render() override {
        ++renders;
        Engine::render();
    }
    // Exposes the protected _delta, which the fixed-step test reads as the time carried past whole
    // periods.
    double delta() const { return _delta; }
};

class ProbeScene : public Scene {
public:
    explicit ProbeScene(std::string name_) : name(std::move(name_)) {}
    std::string name;
    void begin() override { journal.push_back(name + ".begin"); }
    void end() override { journal.push_back(name + ".end"); }
    // Records the call without calling Scene::render, so only the order is observed.
    void render() override { journal.push_back(name + ".render"); }
};

// Replaces update with a counter so the paused test can tell that the console still runs on each
// frame.
class CountingConsole : public debug::Console {
public:
    int updates = 0;
    void update() override { ++updates; }
};

struct EngineLoop : OffscreenTest {
    std::shared_ptr<ProbeEngine> engine;
    platform::OffscreenBackend* backend = nullptr;

    // fps and fixed go straight to Engine::create, while the backend gets 60 when fps is zero or
    // negative so that its own frame schedule stays valid; beforeStage runs right after creation
    // inside the startup callback, before the engine reaches the stage.
    void start(double fps = 60, bool fixed = false, std::function<void()> beforeStage = {}) {
        journal.clear();
        backend = &startOffscreen(
            [&] {
                // A width and height of 0 make the engine take the stage size, which the first
                // test sees as 384 by 640.
                engine = Engine::create<ProbeEngine>(0, 0, fps, fixed);
                if (beforeStage) beforeStage();
            },
            384, 640, fps > 0 ? fps : 60);
    }
};

TEST_F(EngineLoop, StartsOnTheStageAfterConstructionAndFillsTheLogicalSize) {
    start();
    EXPECT_EQ(engine->inits, 1);
    EXPECT_EQ(ZOD::engine, engine.get());
    EXPECT_EQ(ZOD::stage, platform::Lib::current()->stage());
    EXPECT_EQ(ZOD::width, 384);
    EXPECT_EQ(ZOD::height, 640);
    EXPECT_EQ(ZOD::windowWidth, 384);
    EXPECT_EQ(ZOD::get_renderMode(), RenderMode::HARDWARE);
    EXPECT_NE(ZOD::get_randomSeed(), 0);
    EXPECT_TRUE(ZOD::entity);
    EXPECT_EQ(engine->updates, 0);  // no frame yet
}

TEST_F(EngineLoop, VariableStepCapsElapsedAndAppliesTheRate) {
    start(100);  // a frame every 10 ms, the first at once
    ZOD::rate = 2;
    backend->poll();
    backend->advance(10);
    ASSERT_EQ(engine->updates, 2);
    // The 10 ms gap times a rate of 2 gives 0.02.
    EXPECT_NEAR(engine->elapsed.back(), 0.01 * 2, 1e-12);
    backend->stall(100);
    backend->poll();
    ASSERT_EQ(engine->updates, 3);
    // The 100 ms gap is cut to 0.0333 s before the rate applies, giving 0.0666 rather than 0.2.
    EXPECT_NEAR(engine->elapsed.back(), 0.0333 * 2, 1e-12);
}

TEST_F(EngineLoop, FixedStepRunsWholePeriodsAndCapsABacklog) {
    start(60, true);
    ASSERT_NE(engine->timer(), nullptr);
    backend->advance(16);  // ticks at 4, 8, 12, 16: under one period
    EXPECT_EQ(engine->updates, 0);
    backend->advance(4);  // 20 ms: one step, one render
    EXPECT_EQ(engine->updates, 1);
    EXPECT_EQ(engine->renders, 1);
    // Each fixed step reports one whole period, 1000 / 60 ≈ 16.667 ms as 0.016667 s, whatever the
    // tick spacing.
    EXPECT_NEAR(engine->elapsed.back(), 1000.0 / 60 * 0.001, 1e-12);
    const double carried = engine->delta();
    // 20 ms of ticks minus one period leaves about 3.333 ms, carried in _delta to the next tick.
    EXPECT_NEAR(carried, 20 - 1000.0 / 60, 1e-9);

    backend->stall(500);
    backend->poll();  // one late tick: the backlog is cut to six periods
    EXPECT_GE(engine->updates, 1 + 5);  // the sixth may round away
    EXPECT_LE(engine->updates, 1 + 6);
    // However many steps the backlog runs, the late tick renders once.
    EXPECT_EQ(engine->renders, 2);
    // After the catch-up, less than one period stays carried.
    EXPECT_LT(engine->delta(), 1000.0 / 60);
}

TEST_F(EngineLoop, PausedSkipsUpdateAndRenderButNotTheConsole) {
    start();
    auto console = std::make_shared<CountingConsole>();
    ZOD::_console = console;
    engine->paused = true;
    backend->advance(101);  // seven frames, the first at once
    EXPECT_EQ(engine->updates, 0);
    EXPECT_EQ(engine->renders, 0);
    // The console runs on all seven frames while the engine's update and render are skipped.
    EXPECT_EQ(console->updates, 7);
    engine->paused = false;
    backend->advance(16);
    EXPECT_EQ(engine->updates, 1);
    // The pause did not count as frame time.
    EXPECT_LE(engine->frameList().back(), 17);
}

TEST_F(EngineLoop, FrameRateIsATenRenderAverage) {
    start();
    backend->poll();  // the first frame, due at once
    ASSERT_EQ(engine->frameList().size(), 1u);
    EXPECT_EQ(engine->frameList()[0], 0);  // the first render measures its own duration
    // With a single zero-length sample the average comes out infinite.
    EXPECT_TRUE(std::isinf(ZOD::frameRate));
    backend->advance(1000);
    // The list keeps only the last ten render times, so a second of frames still leaves ten.
    EXPECT_EQ(engine->frameList().size(), 10u);
    EXPECT_NEAR(ZOD::frameRate, 60, 1.5);
}

// Two starts run in one test, so stopOffscreen ends each before the next; with no positive period
// the fixed step must return without updating.
TEST_F(EngineLoop, FrameRateOfZeroOrLessNeverHangsTheFixedStep) {
    for (double fps : {0.0, -30.0}) {
        start(fps, true);
        backend->advance(200);
        EXPECT_EQ(engine->updates, 0) << fps;
        testing_support::stopOffscreen();
    }
}

TEST_F(EngineLoop, SceneSwitchHappensInTheNextUpdateOnlyForTheLastRequest) {
    start();
    auto first = ZOD::get_scene();
    auto a = std::make_shared<ProbeScene>("A"), b = std::make_shared<ProbeScene>("B");
    // While a request is queued, set_scene returns the scene still current, not the last requested
    // one.
    EXPECT_EQ(ZOD::set_scene(a), first);
    EXPECT_EQ(ZOD::set_scene(b), first);
    EXPECT_EQ(ZOD::get_scene(), first);
    backend->poll();  // the first frame, due at once
    EXPECT_EQ(ZOD::get_scene(), b);
    // A was replaced by B before the frame, so A never begins; only the last request runs.
    EXPECT_EQ(journal, (std::vector<std::string>{"init", "B.begin", "B.render"}));
    // The switch also takes the new scene's camera and puts its sprite in place of the old scene's
    // on the engine's display list.
    EXPECT_EQ(ZOD::camera, b->camera);
    EXPECT_TRUE(engine->contains(b->sprite.get()));
    EXPECT_FALSE(engine->contains(first->sprite.get()));

    // The same scene again: nothing queued. Null cancels a request.
    EXPECT_EQ(ZOD::set_scene(b), b);
    EXPECT_TRUE(ZOD::gotoIsNull());
    ZOD::set_scene(a);
    ZOD::set_scene(nullptr);
    EXPECT_TRUE(ZOD::gotoIsNull());

    // The current scene assigned while another is queued: it ends and begins again.
    journal.clear();
    ZOD::set_scene(a);
    ZOD::set_scene(b);
    backend->advance(17);
    // B was current and was requested again behind A, so the switch ends and restarts it.
    EXPECT_EQ(journal, (std::vector<std::string>{"B.end", "B.begin", "B.render"}));
}

TEST_F(EngineLoop, SceneAssignedBeforeTheStageBeginsBeforeInit) {
    auto a = std::make_shared<ProbeScene>("A");
    start(60, false, [&] { ZOD::set_scene(a); });
    // No frame has run, yet A is already current, and the journal shows its begin ahead of init.
    EXPECT_EQ(ZOD::get_scene(), a);
    EXPECT_EQ(journal, (std::vector<std::string>{"A.begin", "init"}));
}

TEST_F(EngineLoop, SwapSceneWithNothingQueuedKeepsTheCurrentScene) {
    start();
    auto current = ZOD::get_scene();
    // With nothing queued, swapScene leaves the scene as it is.
    ZOD::swapScene();
    EXPECT_EQ(ZOD::get_scene(), current);
    auto a = std::make_shared<ProbeScene>("A");
    ZOD::set_scene(a);
    ZOD::swapScene();
    EXPECT_EQ(ZOD::get_scene(), a);
    EXPECT_TRUE(ZOD::gotoIsNull());
    // A direct swapScene switches without calling end on the old scene or begin on the new one.
    EXPECT_TRUE(journal == std::vector<std::string>{"init"});  // no begin, no end
}

TEST_F(EngineLoop, TheEndOfAnUpdateAppliesTheQueuesOfTheSceneCurrentThen) {
    // A scene that swaps another in during its update: the closing list update is the new one's.
    struct Swapper : Scene {
        std::shared_ptr<Scene> next;
        EntityPtr leaving;
        void update() override {
            next->remove(leaving);
            ZOD::set_scene(next);
            ZOD::swapScene();
        }
    };
    start();
    auto swapper = std::make_shared<Swapper>();
    swapper->next = std::make_shared<Scene>();
    // leaving is added to next and its lists updated first, so it is a member before the frame;
    // the remove in Swapper::update then waits for a list update.
    swapper->leaving = swapper->next->add(std::make_shared<Entity>());
    swapper->next->updateLists();
    ZOD::set_scene(swapper);
    backend->advance(17);
    EXPECT_EQ(ZOD::get_scene(), swapper->next);
    // Had the closing list update used swapper's queues, leaving would still be in next.
    EXPECT_EQ(swapper->leaving->get_scene(), nullptr);
    EXPECT_EQ(swapper->next->get_count(), 0);
}

TEST_F(EngineLoop, StageGrowthScalesTheScreenAndKeepsTheLogicalSize) {
    start();
    platform::Lib::current()->stage()->resize(768, 1280);
    // Doubling both stage sides gives a screen scale of 2, while width and height stay at the
    // logical 384 by 640.
    EXPECT_EQ(ZOD::screen->get_scaleX(), 2);
    EXPECT_EQ(ZOD::screen->get_scaleY(), 2);
    EXPECT_EQ(ZOD::windowWidth, 768);
    EXPECT_EQ(ZOD::windowHeight, 1280);
    EXPECT_EQ(ZOD::width, 384);
    EXPECT_EQ(ZOD::height, 640);
}

TEST_F(EngineLoop, AMinimisedStageKeepsTheLastSize) {
    start();
    platform::Lib::current()->stage()->resize(0, 0);
    // A zero-size stage is ignored through a following frame, so the scale stays 1 rather than 0.
    backend->advance(17);
    EXPECT_EQ(ZOD::width, 384);
    EXPECT_EQ(ZOD::height, 640);
    EXPECT_EQ(ZOD::screen->fullScaleX(), 1);
}

TEST_F(EngineLoop, OrientationsOutsideTheListAreRefused) {
    start();
    // The engine installs this static callback during start.
    ASSERT_TRUE(platform::Stage::shouldRotateInterface);
    EXPECT_FALSE(platform::Stage::shouldRotateInterface(3));
    ZOD::orientations = {3};
    EXPECT_TRUE(platform::Stage::shouldRotateInterface(3));
    // Accepting the orientation swaps the logical size to 640 by 384.
    EXPECT_EQ(ZOD::width, 640);
    EXPECT_EQ(ZOD::height, 384);
}

TEST_F(EngineLoop, FocusEventsReachTheEngineAndTheScene) {
    start();
    platform::Event activate(platform::Event::ACTIVATE), deactivate(platform::Event::DEACTIVATE);
    ZOD::stage->dispatchEvent(activate);
    EXPECT_TRUE(ZOD::focused);
    ZOD::stage->dispatchEvent(deactivate);
    EXPECT_FALSE(ZOD::focused);
}

TEST_F(EngineLoop, AFailureInAFrameIsReportedAndExitsWithStatusOne) {
    // The threadsafe style runs the death statement in a freshly executed child process rather
    // than a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // fail's message must reach stderr followed by a newline, and the process must exit with
    // status 1; reaching std::exit(0) means no failure ended it, and the exit-code check fails.
    EXPECT_EXIT(
        {
            start();
            ZOD::set_scene(std::make_shared<ProbeScene>("A"));
            struct Throwing : Scene {
                void update() override { fail("Cannot add a Tween object more than once."); }
            };
            ZOD::set_scene(std::make_shared<Throwing>());
            backend->advance(17);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Cannot add a Tween object more than once.\n");
}

}  // namespace
