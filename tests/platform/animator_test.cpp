#include "platform/animator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/reflect.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/stage.hpp"
#include "support/harness.hpp"

namespace {

// A target with a plain field and a property whose setter logs every write with the clock.
class Dot : public vantrel::Object {
    VANTREL_OBJECT("test.Dot")
public:
    struct Write {
        int ms;
        double value;
    };
    double x = 0;
    double y = 0;
    double get_scale() const { return _scale; }
    double set_scale(double v) {
        writes.push_back({platform::Lib::getTimer(), v});
        _scale = v;
        return _scale;
    }
    std::vector<Write> writes;

private:
    double _scale = 1;
};

}  // namespace

namespace {
const vantrel::Member dotMembers[] = {
    vantrel::reflect::field<&Dot::x>("x"),
    vantrel::reflect::field<&Dot::y>("y"),
    vantrel::reflect::prop<&Dot::get_scale, &Dot::set_scale>("scale"),
};
}  // namespace
VANTREL_DEFINE_CLASS_MEMBERS(Dot, vantrel::Object, dotMembers)

namespace {

using platform::Animator;
namespace easing = platform::easing;

struct AnimatorTest : testing_support::OffscreenTest {
    platform::OffscreenBackend* backend = nullptr;
    void SetUp() override {
        Animator::reset();
        backend = &testing_support::startOffscreen([] {});
    }
    void TearDown() override {
        Animator::reset();
        OffscreenTest::TearDown();
    }
};

TEST(AnimatorEasing, CurvesAtSampledProgress) {
    struct Case {
        double (*fn)(double);
        double k, expected;
    };
    const Case cases[] = {
        {easing::expoOut, 0.0, 0.0},  {easing::expoOut, 0.1, 0.5},    {easing::expoOut, 0.2, 0.75},
        {easing::expoOut, 0.3, 0.875}, {easing::expoOut, 1.0, 1.0 - 1.0 / 1024}, {easing::quadIn, 0.0, 0.0},
        {easing::quadIn, 0.25, 0.0625}, {easing::quadIn, 0.5, 0.25},   {easing::quadIn, 1.0, 1.0},
        {easing::linear, 0.4, 0.4},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.fn(c.k), c.expected, 1e-12) << "k " << c.k;
}

// Every write follows start + (end - start) · ease(elapsed / duration) at the clock of its
// frame, the last one is the exact end value, and the completion sees it.
TEST_F(AnimatorTest, WritesFollowTheCurveAndEndExactlyBeforeTheCompletion) {
    struct Case {
        const char* name;
        double duration;
        double start, end;
        easing::Function ease;  // empty: the default
        double (*curve)(double);
    };
    const Case cases[] = {
        {"default expo-out", 0.5, 0.0, 1.0, {}, easing::expoOut},
        {"quad-in down", 0.5, 1.0, 0.0, easing::quadIn, easing::quadIn},
        {"expo-out from 10", 0.5, 10.0, 1.0, easing::expoOut, easing::expoOut},
        {"ripple", 0.75, 0.0, 0.5, {}, easing::expoOut},
        {"zero duration", 0.0, 3.0, -2.0, {}, easing::expoOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dot = std::make_shared<Dot>();
        dot->set_scale(c.start);
        dot->writes.clear();
        const int t0 = platform::Lib::getTimer();
        std::vector<double> seenAtCompletion;
        int completions = 0;
        auto tw = Animator::tween(dot, c.duration, {{"scale", c.end}});
        tw->onComplete([&] {
            ++completions;
            seenAtCompletion.push_back(dot->get_scale());
        });
        if (c.ease) tw->ease(c.ease);
        backend->advance(static_cast<int>(c.duration * 1000) + 100);

        ASSERT_FALSE(dot->writes.empty());
        const double durMs = c.duration * 1000;
        for (std::size_t i = 0; i + 1 < dot->writes.size(); ++i) {
            const auto& w = dot->writes[i];
            ASSERT_LT(w.ms - t0, durMs);
            EXPECT_NEAR(w.value, c.start + (c.end - c.start) * c.curve((w.ms - t0) / durMs), 1e-12) << "at " << w.ms;
        }
        EXPECT_GE(dot->writes.back().ms - t0, durMs);
        EXPECT_EQ(dot->writes.back().value, c.end);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(seenAtCompletion, std::vector<double>{c.end});
        EXPECT_TRUE(tw->finished());
        EXPECT_EQ(Animator::active(), 0u);
    }
}

// The engine listens on its own display object; the library's step follows it in every
// frame, even though the library registered first: the engine sees last frame's values.
TEST_F(AnimatorTest, StepsAfterAnEngineLikeDisplayObjectListener) {
    auto dot = std::make_shared<Dot>();
    std::vector<std::string> log;
    Animator::tween(dot, 0.1, {{"x", 100.0}})->onComplete([&] {
        log.push_back("complete " + std::to_string(platform::Lib::getTimer()));
    });
    auto engine = std::make_shared<platform::Sprite>();
    platform::Lib::current()->addChild(engine);
    std::vector<double> seenByEngine, writtenBefore;
    double lastStep = dot->x;
    engine->addEventListener(platform::Event::ENTER_FRAME, [&](platform::Event&) {
        log.push_back("engine " + std::to_string(platform::Lib::getTimer()));
        seenByEngine.push_back(dot->x);
        writtenBefore.push_back(lastStep);
    });
    platform::Lib::current()->stage()->addEventListener(platform::Event::ENTER_FRAME,
                                                        [&](platform::Event&) { lastStep = dot->x; });
    backend->advance(200);

    EXPECT_EQ(seenByEngine, writtenBefore);
    std::size_t done = 0;
    while (done < log.size() && log[done].rfind("complete", 0) != 0) ++done;
    ASSERT_LT(done, log.size());
    ASSERT_GT(done, 0u);
    const std::string when = log[done].substr(std::string("complete ").size());
    EXPECT_EQ(log[done - 1], "engine " + when);
    EXPECT_EQ(dot->x, 100.0);
}

// Completions start tweens and timers of their own, also on the target that just ended;
// each runs from the values it finds to its end, taking its first step in the same pass.
TEST_F(AnimatorTest, CallbacksStartTweensAndTimers) {
    auto dot = std::make_shared<Dot>();
    std::vector<std::string> order;
    Animator::tween(dot, 0.1, {{"x", 10.0}})->onComplete([&] {
        order.push_back("a");
        Animator::tween(dot, 0.1, {{"x", 20.0}, {"y", 5.0}})->onComplete([&] {
            order.push_back("b");
            Animator::timer(0.05)->onComplete([&] { order.push_back("timer"); });
        });
        const int at = platform::Lib::getTimer();
        Animator::timer(0)->onComplete([&, at] { order.push_back(platform::Lib::getTimer() == at ? "now" : "late"); });
    });
    backend->advance(150);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "now"}));
    EXPECT_GT(dot->x, 10.0);
    EXPECT_LT(dot->x, 20.0);
    backend->advance(200);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "now", "b", "timer"}));
    EXPECT_EQ(dot->x, 20.0);
    EXPECT_EQ(dot->y, 5.0);
    EXPECT_EQ(Animator::active(), 0u);
}

// A target that is gone is dropped without its completion, also when another tween's
// completion destroys it during the same step; the others run on.
TEST_F(AnimatorTest, TargetDestroyedMidTweenIsDropped) {
    auto kept = std::make_shared<Dot>();
    auto doomed = std::make_shared<Dot>();
    auto doomedInStep = std::make_shared<Dot>();
    std::weak_ptr<Dot> watch = doomed, watchInStep = doomedInStep;
    std::vector<std::string> done;
    Animator::timer(0.1)->onComplete([&] {
        done.push_back("timer");
        doomedInStep.reset();  // later in the list than this timer
    });
    Animator::tween(doomedInStep, 0.3, {{"x", 1.0}})->onComplete([&] { done.push_back("in step"); });
    Animator::tween(doomed, 0.3, {{"x", 1.0}})->onComplete([&] { done.push_back("doomed"); });
    Animator::tween(kept, 0.3, {{"x", 1.0}})->onComplete([&] { done.push_back("kept"); });
    backend->advance(50);
    EXPECT_EQ(Animator::active(), 4u);
    doomed.reset();
    EXPECT_TRUE(watch.expired()) << "the library must not keep its target alive";
    backend->advance(100);
    EXPECT_TRUE(watchInStep.expired());
    EXPECT_EQ(Animator::active(), 1u);
    backend->advance(300);
    EXPECT_EQ(done, (std::vector<std::string>{"timer", "kept"}));
    EXPECT_EQ(kept->x, 1.0);
}

TEST_F(AnimatorTest, TimerCompletesOnceAtItsDuration) {
    const int t0 = platform::Lib::getTimer();
    std::vector<int> at;
    auto t = Animator::timer(0.8);
    t->onComplete([&] { at.push_back(platform::Lib::getTimer()); });
    backend->advance(790);
    EXPECT_TRUE(at.empty());
    EXPECT_FALSE(t->finished());
    backend->advance(500);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_GE(at[0] - t0, 800);
    EXPECT_LT(at[0] - t0, 800 + 17);  // the first frame at or after the end
    EXPECT_TRUE(t->finished());
}

// The newer tween takes the shared property; the older keeps its other one and still
// completes at its own end.
TEST_F(AnimatorTest, NewerTweenTakesOverASharedProperty) {
    auto dot = std::make_shared<Dot>();
    std::vector<std::string> done;
    Animator::tween(dot, 0.2, {{"scale", 100.0}, {"y", 50.0}})->onComplete([&] { done.push_back("old"); });
    backend->advance(50);
    const double takenAt = dot->get_scale();
    const std::size_t firstNewWrite = dot->writes.size();
    Animator::tween(dot, 0.4, {{"scale", -10.0}})->onComplete([&] { done.push_back("new"); });
    backend->advance(200);
    EXPECT_EQ(done, std::vector<std::string>{"old"});
    EXPECT_EQ(dot->y, 50.0);
    backend->advance(300);
    EXPECT_EQ(done, (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(dot->get_scale(), -10.0);
    // From the takeover on, only the newer tween writes: down from where it started.
    double last = takenAt;
    for (std::size_t i = firstNewWrite; i < dot->writes.size(); ++i) {
        EXPECT_LE(dot->writes[i].value, last) << "write " << i << " at " << dot->writes[i].ms;
        last = dot->writes[i].value;
    }
}

TEST_F(AnimatorTest, UnknownNamesAreIgnored) {
    auto dot = std::make_shared<Dot>();
    bool done = false;
    Animator::tween(dot, 0.1, {{"nothing", 3.0}, {"x", 2.0}})->onComplete([&] { done = true; });
    backend->advance(200);
    EXPECT_TRUE(done);
    EXPECT_EQ(dot->x, 2.0);
    EXPECT_FALSE(vantrel::reflect::get(*dot, "nothing"));
}

// Tests shut the window down between cases: reset stops listening, and a new window
// without a reset forgets what ran for the old one.
TEST_F(AnimatorTest, ResetAndANewWindowStartClean) {
    auto dot = std::make_shared<Dot>();
    Animator::tween(dot, 1.0, {{"x", 1.0}});
    auto* stage = platform::Lib::current()->stage();
    EXPECT_TRUE(stage->hasEventListener(platform::Event::ENTER_FRAME));
    Animator::reset();
    EXPECT_FALSE(stage->hasEventListener(platform::Event::ENTER_FRAME));
    EXPECT_EQ(Animator::active(), 0u);

    bool oldDone = false, newDone = false;
    Animator::tween(dot, 0.1, {{"x", 5.0}})->onComplete([&] { oldDone = true; });
    backend = &testing_support::startOffscreen([] {});
    Animator::timer(0.1)->onComplete([&] { newDone = true; });
    EXPECT_EQ(Animator::active(), 1u);
    backend->advance(200);
    EXPECT_FALSE(oldDone);
    EXPECT_TRUE(newDone);
}

}  // namespace
