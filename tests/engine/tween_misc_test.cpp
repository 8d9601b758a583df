/*
 * Tests MultiVarTween, Alarm and ZOD::tween against test classes whose members are reachable by
 * name through the reflection tables below. Mover is a Tweener with plain fields, a NaN field, a
 * text field and two logged properties; Point2 is a plain Object. MultiVarTween looks up each
 * named member when tween is called and records its start value and range, then on each update
 * writes start plus range times the eased scale. Most tests set ZOD::elapsed and call updateTweens
 * on a tweener directly. The last test runs a full offscreen engine to show a delayed ZOD::tween
 * waiting on the global tweener.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/reflect.hpp"
#include "engine/engine.hpp"
#include "engine/entity.hpp"
#include "engine/tween.hpp"
#include "engine/tweener.hpp"
#include "engine/tweens/misc/alarm.hpp"
#include "engine/tweens/misc/multi_var_tween.hpp"
#include "engine/tweens/tween_event.hpp"
#include "engine/utils/ease.hpp"
#include "engine/zod.hpp"
#include "support/harness.hpp"

namespace test_tweens {

using namespace vantrel;

/// An entity-like tween target: a tweener with fields x, y, a property `alpha` whose
/// writes are logged, a text field and a field holding NaN.
class Mover : public Tweener {
    VANTREL_OBJECT("test.Mover")
public:
    double x = 0, y = 0;
    // This field holds a double, yet NaN makes it fail the numeric check when it is named in a
    // tween.
    double nan = std::nan("");
    // This is a non-numeric member that tween must reject.
    std::string label = "text";
    // When set, each property write appends "name=value" here, so tests see both the order and the
    // values; null turns logging off.
    std::vector<std::string>* writes = nullptr;

    double get_alpha() const { return _alpha; }
    // The setter logs before storing and returns the stored value.
    double set_alpha(double v) {
        if (writes) writes->push_back("alpha=" + toText(v));
        return _alpha = v;
    }
    double get_beta() const { return _beta; }
    double set_beta(double v) {
        if (writes) writes->push_back("beta=" + toText(v));
        return _beta = v;
    }

private:
    double _alpha = 1, _beta = 0;
};

/// A plain object (not a tweener) with a position.
class Point2 : public Object {
    VANTREL_OBJECT("test.Point2")
public:
    double x = 0, y = 0;
};

// Fields are read and written directly, while prop entries go through the getter and setter. For
// that reason only alpha and beta writes reach the log.
constexpr Member kMoverMembers[] = {
    reflect::field<&Mover::x>("x"),
    reflect::field<&Mover::y>("y"),
    reflect::field<&Mover::nan>("nan"),
    reflect::field<&Mover::label>("label"),
    reflect::prop<&Mover::get_alpha, &Mover::set_alpha>("alpha"),
    reflect::prop<&Mover::get_beta, &Mover::set_beta>("beta"),
};
// Point2 exposes only x and y, which is enough to be a tween target that is not a tweener.
constexpr Member kPointMembers[] = {reflect::field<&Point2::x>("x"), reflect::field<&Point2::y>("y")};
VANTREL_DEFINE_CLASS_MEMBERS(Mover, Tweener, kMoverMembers)
VANTREL_DEFINE_CLASS_MEMBERS(Point2, Object, kPointMembers)

}  // namespace test_tweens

namespace {

using namespace vantrel;
using test_tweens::Mover;
using test_tweens::Point2;
using tweens::TweenEvent;
using tweens::misc::Alarm;
using tweens::misc::MultiVarTween;

using Lines = std::vector<std::string>;

/// Exposes what `tween` recorded.
struct RecordingTween : MultiVarTween {
    using MultiVarTween::MultiVarTween;
    // Names are kept in the order tween recorded them. The start and range vectors run parallel to
    // the names, so index i of each belongs to the same name.
    const std::vector<std::string>& vars() const { return _vars; }
    const std::vector<double>& starts() const { return _start; }
    const std::vector<double>& ranges() const { return _range; }
};

// Shared by the plain fixture and the engine fixture. It holds a fresh Mover per test, a log of
// callback text, step to advance one tweener by a chosen time, and logger to build listeners that
// append text to the log.
struct MiscKit {
    std::shared_ptr<Mover> mover = std::make_shared<Mover>();
    Lines lines;

    void step(Tweener& tweener, double elapsed) {
        ZOD::elapsed = elapsed;
        tweener.updateTweens();
    }
    platform::Listener logger(std::string text) {
        // The listener writes into this kit's lines through the captured this.
        return [this, text](platform::Event&) { lines.push_back(text); };
    }
};

struct MiscFixture : ::testing::Test, MiscKit {
    // ZOD's static state is reinitialised on both sides of each test, so globals such as elapsed,
    // the camera and the global tweener do not carry over.
    void SetUp() override { ZOD::staticInit(); }
    void TearDown() override { ZOD::staticInit(); }
};

// ---- MultiVarTween ----

using MultiVarTweenRun = MiscFixture;

// x tweens from 20 to 100 in 1 second, a range of 80, so at 0.5 s it is 20 + 80 × 0.5 = 60. The
// 0.7 step reaches 1.2 s, and x is clamped to exactly 100 rather than 116. A further 0.5 leaves
// Persist at 100. Looping restarts from 20 and drops the overshoot, giving 60 rather than 76.
TEST_F(MultiVarTweenRun, MovesFromTheStartValueToExactlyTheTarget) {
    struct Case {
        TweenType type;
        double afterHalf, atEnd, halfIntoNextCycle;
    };
    const Case cases[] = {
        {TweenType::Persist, 60, 100, 100},   // stays at the end
        {TweenType::Looping, 60, 100, 60},    // runs again from 20
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.type));
        mover->x = 20;
        Tweener tweener;
        // An empty listener means the tween has no completion callback.
        auto t = std::make_shared<MultiVarTween>(platform::Listener{}, c.type);
        TweenValues to{{"x", 100}};
        t->tween(mover, &to, 1);
        tweener.addTween(t);
        EXPECT_TRUE(t->active);
        step(tweener, 0.5);
        EXPECT_EQ(mover->x, c.afterHalf);
        step(tweener, 0.7);  // overshoots the end
        EXPECT_EQ(mover->x, c.atEnd);
        step(tweener, 0.5);
        EXPECT_EQ(mover->x, c.halfIntoNextCycle);
    }
}

// With quadIn at half time the scale is 0.25. Alpha goes from 0.5 to 1, so 0.5 + 0.5 × 0.25 =
// 0.625; beta goes from 0 to 2, giving 0.5; x goes from 0 to 10, giving 2.5. Beta is logged before
// alpha, the reverse of their listed order, so updates walk the names from last to first.
TEST_F(MultiVarTweenRun, ReadsAndWritesPropertiesAndWritesTheLastFieldFirst) {
    Lines writes;
    mover->writes = &writes;
    mover->set_alpha(0.5);
    // This drops the write logged by the setup call, so only the tween's writes remain.
    writes.clear();
    Tweener tweener;
    auto t = std::make_shared<MultiVarTween>();
    TweenValues to{{"alpha", 1}, {"x", 10}, {"beta", 2}};
    t->tween(mover, &to, 1, &utils::Ease::quadIn);
    tweener.addTween(t);
    step(tweener, 0.5);
    EXPECT_EQ(writes, (Lines{"beta=0.5", "alpha=0.625"}));
    EXPECT_EQ(mover->x, 2.5);
}

// UPDATE fires before the new values are written. The first step logs 0 although x then becomes 4,
// and the second logs 4 before x becomes 8.
TEST_F(MultiVarTweenRun, UpdateListenersSeeTheFieldsBeforeTheWrite) {
    mover->x = 0;
    Tweener tweener;
    auto t = std::make_shared<MultiVarTween>();
    std::vector<double> seen;
    t->addEventListener(TweenEvent::UPDATE, [&](platform::Event&) { seen.push_back(mover->x); });
    TweenValues to{{"x", 8}};
    t->tween(mover, &to, 1);
    tweener.addTween(t);
    step(tweener, 0.5);
    step(tweener, 0.5);
    EXPECT_EQ(seen, (std::vector<double>{0, 4}));
    EXPECT_EQ(mover->x, 8);
}

// A name with no member reads 0 as its start, so its range is the whole target, 7. With a null
// target every start reads 0.
TEST_F(MultiVarTweenRun, MissingFieldsAndAMissingObjectReadAsZero) {
    auto t = std::make_shared<RecordingTween>();
    TweenValues to{{"x", 5}, {"nosuch", 7}};
    mover->x = 3;
    t->tween(mover, &to, 1);
    EXPECT_EQ(t->vars(), (Lines{"x", "nosuch"}));
    EXPECT_EQ(t->starts(), (std::vector<double>{3, 0}));
    EXPECT_EQ(t->ranges(), (std::vector<double>{2, 7}));

    t->tween(nullptr, &to, 1);
    EXPECT_EQ(t->starts(), (std::vector<double>{0, 0}));
    EXPECT_NO_THROW(t->update());  // nothing to write into
}

// tween checks the names in order and stops at the first bad one, keeping the names recorded
// before it: for x, nan, y only x remains. A null container fails before any name is read. Each
// failure throws Failure, leaves the tween inactive and sends no START.
TEST_F(MultiVarTweenRun, FailuresKeepWhatWasRecordedAndDoNotStart) {
    struct Case {
        const char* name;
        std::optional<TweenValues> values;
        const char* message;
        Lines recorded;
    };
    const Case cases[] = {
        {"null container", std::nullopt,
         "Unsupported MultiVar properties container - use Object containing key/value pairs.", {}},
        {"NaN field", TweenValues{{"x", 1}, {"nan", 1}, {"y", 1}}, "The property \"nan\" is not numeric.", {"x"}},
        {"text field", TweenValues{{"label", 1}}, "The property \"label\" is not numeric.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = std::make_shared<RecordingTween>();
        t->addEventListener(TweenEvent::START, logger("start"));
        lines.clear();
        try {
            // An empty optional becomes a null container pointer.
            t->tween(mover, c.values ? &*c.values : nullptr, 1);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), c.message);
        }
        EXPECT_EQ(t->vars(), c.recorded);
        EXPECT_FALSE(t->active);
        EXPECT_EQ(lines, Lines{});
    }
}

// With duration 0, by the time the tween is added it has already called back and fired FINISH, and
// it is inactive. A later step therefore never writes, and x stays 20.
TEST_F(MultiVarTweenRun, ZeroDurationFinishesAtOnceAndNeverWrites) {
    mover->x = 20;
    Tweener tweener;
    auto t = std::make_shared<MultiVarTween>(logger("complete"));
    t->addEventListener(TweenEvent::FINISH, logger("finish"));
    TweenValues to{{"x", 100}};
    t->tween(mover, &to, 0);
    tweener.addTween(t);
    EXPECT_EQ(lines, (Lines{"complete", "finish"}));
    EXPECT_FALSE(t->active);
    step(tweener, 1);
    EXPECT_EQ(mover->x, 20);
}

// The tween holds its target only weakly, because resetting the test's pointer expires the Mover
// while the tween is still listed. The next step does not throw.
TEST_F(MultiVarTweenRun, DoesNotKeepItsTargetAlive) {
    Tweener tweener;
    auto t = std::make_shared<MultiVarTween>();
    TweenValues to{{"x", 100}};
    t->tween(mover, &to, 1);
    tweener.addTween(t);
    std::weak_ptr<Mover> weak = mover;
    mover.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_NO_THROW(step(tweener, 0.5));
}

// ---- Alarm ----

using AlarmRun = MiscFixture;

// Passing true to addTween starts the alarm. Two steps of 0.25 give an elapsed time of 0.5 and a
// remaining time of 2 − 0.5 = 1.5. reset(5) sets the new duration, clears the elapsed time and
// leaves the alarm active.
TEST_F(AlarmRun, ReportsItsTimesAndResetsWithANewDuration) {
    Tweener tweener;
    auto a = std::make_shared<Alarm>(2, logger("complete"));
    tweener.addTween(a, true);
    EXPECT_EQ(a->get_remaining(), 2);
    EXPECT_EQ(a->get_elapsed(), 0);
    step(tweener, 0.25);
    step(tweener, 0.25);
    EXPECT_EQ(a->get_remaining(), 1.5);
    EXPECT_EQ(a->get_elapsed(), 0.5);
    a->reset(5);
    EXPECT_EQ(a->get_duration(), 5);
    EXPECT_EQ(a->get_elapsed(), 0);
    EXPECT_TRUE(a->active);
    EXPECT_EQ(a->toString(), "com.vantrel.tweens.misc.Alarm");
}

// Called with no type or tweener, ZOD::alarm adds a started alarm to the global tweener. It fires
// once, after 0.25 + 0.25 = 0.5, and then leaves the list. With Persist and a tweener target, the
// alarm goes on that target instead; after firing it stays listed but is inactive.
TEST_F(AlarmRun, ZodAlarmStartsAOneShotThatLeavesWhenItFires) {
    auto a = ZOD::alarm(0.5, logger("complete"));
    EXPECT_TRUE(a->active);
    EXPECT_TRUE(ZOD::tweener->hasTween());
    step(*ZOD::tweener, 0.25);
    EXPECT_EQ(lines, Lines{});
    step(*ZOD::tweener, 0.25);
    EXPECT_EQ(lines, (Lines{"complete"}));
    EXPECT_FALSE(ZOD::tweener->hasTween());

    // On a given tweener, with another type.
    auto b = ZOD::alarm(1, logger("b"), TweenType::Persist, mover);
    EXPECT_TRUE(mover->hasTween());
    step(*mover, 1);
    EXPECT_TRUE(mover->hasTween());
    EXPECT_FALSE(b->active);
}

// ---- ZOD::tween ----

using ZodTween = MiscFixture;

// ZOD::tween runs the tween on the target when the target is a Tweener, on the global tweener
// otherwise, and on options.tweener when one is given. With default options the tween moves
// linearly, 50 at half time, and leaves its tweener at the end; only Persist stays. quadIn at half
// time gives 0.25 × 100 = 25.
TEST_F(ZodTween, ChoosesItsTweenerAndAppliesTheOptions) {
    auto other = std::make_shared<Tweener>();
    auto point = std::make_shared<Point2>();
    struct Case {
        const char* name;
        bool onPoint;  // a target that is not a tweener
        TweenOptions options;
        Tweener* expectedTweener;
        double xAfterHalf;
        bool staysAfterEnd;
        Lines atEnd;
    };
    const Case cases[] = {
        {"a tweener target tweens on itself", false, {}, mover.get(), 50, false, {}},
        {"another object on the global tweener", true, {}, ZOD::tweener.get(), 50, false, {}},
        {"type", false, {.type = TweenType::Persist}, mover.get(), 50, true, {}},
        {"ease", false, {.ease = &utils::Ease::quadIn}, mover.get(), 25, false, {}},
        {"complete", false, {.complete = logger("complete")}, mover.get(), 50, false, {"complete"}},
        {"tweener", true, {.tweener = other}, other.get(), 50, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mover->x = point->x = 0;
        lines.clear();
        // The options are copied because tween takes a mutable pointer and can change them, as the
        // delay test shows.
        TweenOptions options = c.options;
        TweenValues to{{"x", 100}};
        std::shared_ptr<Object> target = c.onPoint ? std::shared_ptr<Object>(point) : mover;
        auto t = ZOD::tween(target, &to, 1, &options);
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->active);
        EXPECT_TRUE(c.expectedTweener->hasTween());
        step(*c.expectedTweener, 0.5);
        const double& x = c.onPoint ? point->x : mover->x;
        EXPECT_EQ(x, c.xAfterHalf);
        step(*c.expectedTweener, 0.5);
        EXPECT_EQ(x, 100);
        EXPECT_EQ(c.expectedTweener->hasTween(), c.staysAfterEnd);
        EXPECT_EQ(lines, c.atEnd);
        // This clears the chosen tweener so that a leftover Persist tween does not reach the next
        // case.
        c.expectedTweener->clearTweens();
    }
}

// An entity that follows the camera reads x with the camera added but stores what it is
// given: its tween starts from the stored x, so it moves smoothly from where it is.
TEST_F(ZodTween, ACameraFollowingEntityMovesFromItsStoredPosition) {
    // The camera is at (100, 50) and the entity at (10, 5), so get_x reads 110 while the stored x
    // stays 10. The tween runs x from 10 to 20 and y from 5 to 25, so at half time x and y are
    // both 15 and get_x reads 115.
    ZOD::camera->setTo(100, 50);
    auto e = std::make_shared<Entity>(10, 5);
    e->followCamera = true;
    ASSERT_EQ(e->get_x(), 110);
    TweenValues to{{"x", 20}, {"y", 25}};
    ZOD::tween(e, &to, 1);
    step(*e, 0.5);
    EXPECT_EQ(e->x, 15);
    EXPECT_EQ(e->y, 15);
    EXPECT_EQ(e->get_x(), 115);
    step(*e, 0.5);
    EXPECT_EQ(e->x, 20);
    EXPECT_EQ(e->y, 25);
}

// Both a null container and a non-numeric field throw out of ZOD::tween. Neither the target nor
// the global tweener receives a tween.
TEST_F(ZodTween, FailuresPassThroughAndAddNothing) {
    EXPECT_THROW(ZOD::tween(mover, nullptr, 1), Failure);
    TweenValues bad{{"label", 1}};
    try {
        ZOD::tween(mover, &bad, 1);
        ADD_FAILURE();
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "The property \"label\" is not numeric.");
    }
    EXPECT_FALSE(mover->hasTween());
    EXPECT_FALSE(ZOD::tweener->hasTween());
}

// Driven by the engine: the delay runs on the global tweener and the tween begins, with
// the values of that moment, when it runs out.
struct DelayedEngine : Engine {
    using Engine::Engine;
    std::shared_ptr<Mover> target;
    double before = 0, after = 0;  // accumulated step time around the update that began it
    bool begun = false;
    // Records the running step totals around the single update in which the target first holds a
    // tween, then stops recording.
    void update() override {
        // after holds the total up to the previous step, so adding this step's elapsed gives the
        // total at the end of this update.
        const double sum = after + ZOD::elapsed;
        Engine::update();
        if (!begun) {
            // These are updated only until the tween begins. before ends as the total at the start
            // of the update that began it, and after as the total at its end.
            before = after;
            after = sum;
            begun = target->hasTween();
        }
    }
};

struct ZodTweenEngine : testing_support::OffscreenTest, MiscKit {};

// With a delay of 0.5, ZOD::tween returns null and places the delay on the global tweener. It also
// clears options.delay but keeps the callback. The start value is read when the delay ends, so
// setting x to 40 afterwards gives 40 + 60 × 0.5 = 70 at half time.
TEST_F(ZodTweenEngine, DelayedStartWaitsForTheGlobalAlarm) {
    std::shared_ptr<DelayedEngine> engine;
    auto& backend = testing_support::startOffscreen([&] { engine = Engine::create<DelayedEngine>(0, 0, 100.0); });
    engine->target = mover;
    mover->x = 20;
    TweenOptions options{.delay = 0.5, .complete = logger("complete")};
    TweenValues to{{"x", 100}};
    EXPECT_EQ(ZOD::tween(mover, &to, 1, &options), nullptr);
    EXPECT_FALSE(options.delay);
    EXPECT_TRUE(options.complete);
    EXPECT_TRUE(ZOD::tweener->hasTween());
    EXPECT_FALSE(mover->hasTween());

    mover->x = 40;  // the start value is read when the delay is over
    // The loop advances the backend, and with it the engine's updates, for at most 100 tries and
    // stops as soon as the target holds its tween.
    for (int i = 0; i < 100 && !engine->begun; ++i) backend.advance(10);
    ASSERT_TRUE(engine->begun);
    // The update that began the tween is the one in which the running total crossed 0.5.
    EXPECT_LT(engine->before, 0.5);
    EXPECT_GE(engine->after, 0.5);
    // The delay alarm has left the global tweener once it fired.
    EXPECT_FALSE(ZOD::tweener->hasTween());

    step(*mover, 0.5);
    EXPECT_EQ(mover->x, 70);
    step(*mover, 0.5);
    EXPECT_EQ(mover->x, 100);
    EXPECT_EQ(lines, (Lines{"complete"}));
    EXPECT_FALSE(mover->hasTween());
}

}  // namespace
