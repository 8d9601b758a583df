/*
 * Tests the base Tween and the Tweener that keeps its tweens in a linked list. The tests cover
 * list order and removal, failing calls that must leave the lists unchanged, lifetimes when
 * callbacks cancel tweens or drop the tweener during a walk, and how each TweenType ends.
 * TweenFixture's make builds a tween whose completion callback logs "complete", and watch logs
 * START, UPDATE and FINISH with a prefix. pass sets ZOD::elapsed, runs one updateTweens and
 * returns what was logged, and order keeps only the updates to show the walk order.
 * ZOD::staticInit runs around each fixture test, so elapsed time and fixed-step settings do not
 * leak between tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/tween.hpp"
#include "engine/tweener.hpp"
#include "engine/tweens/tween_event.hpp"
#include "engine/utils/ease.hpp"
#include "engine/zod.hpp"

namespace {

using namespace vantrel;
using tweens::TweenEvent;
using utils::Ease;

using Lines = std::vector<std::string>;

struct TweenFixture : ::testing::Test {
    Lines lines;

    void SetUp() override { ZOD::staticInit(); }
    void TearDown() override { ZOD::staticInit(); }

    /// A tween whose completion callback logs "complete".
    TweenPtr make(double duration, TweenType type = TweenType::Persist, utils::EaseFn ease = {}) {
        return std::make_shared<Tween>(
            duration, type, [this](platform::Event&) { lines.push_back("complete"); }, std::move(ease));
    }
    /// Logs the tween's events as "<prefix><type>".
    void watch(Tween& t, const std::string& prefix = "") {
        // The check on e.type confirms that each listener receives only the event type it
        // registered for.
        for (const char* type : {TweenEvent::START, TweenEvent::UPDATE, TweenEvent::FINISH})
            t.addEventListener(type, [this, prefix, type](platform::Event& e) {
                EXPECT_EQ(e.type, type);
                lines.push_back(prefix + type);
            });
    }
    /// The events of one pass of the tweener with the given step.
    Lines pass(Tweener& tweener, double elapsed = 0.1) {
        lines.clear();
        ZOD::elapsed = elapsed;
        tweener.updateTweens();
        return lines;
    }
    /// A pass that logs only updates: the walk order.
    Lines order(Tweener& tweener) {
        Lines all = pass(tweener), updates;
        for (auto& l : all)
            if (l.ends_with(".update")) updates.push_back(l.substr(0, l.size() - 7));
        return updates;
    }
};

// ---- the tweener's list ----

using TweenerList = TweenFixture;

// Each added tween becomes the new head, so T3, added last, updates first. Removing T2 from the
// middle relinks T3 to T1 and makes T2 inactive. Removing the head, T3, leaves T1 as the head.
// Both addTween and removeTween return the tween they were given.
TEST_F(TweenerList, UpdatesNewestFirstAndRelinksAroundARemoval) {
    Tweener tweener;
    EXPECT_FALSE(tweener.hasTween());
    auto t1 = make(10), t2 = make(10), t3 = make(10);
    for (auto [t, name] : {std::pair{t1, "T1"}, {t2, "T2"}, {t3, "T3"}}) {
        watch(*t, std::string(name) + ".");
        EXPECT_EQ(tweener.addTween(t, true), t);
    }
    EXPECT_TRUE(tweener.hasTween());
    EXPECT_EQ(order(tweener), (Lines{"T3", "T2", "T1"}));

    EXPECT_EQ(tweener.removeTween(t2), t2);
    EXPECT_FALSE(t2->active);
    EXPECT_EQ(order(tweener), (Lines{"T3", "T1"}));
    EXPECT_EQ(tweener.removeTween(t3), t3);  // the head
    EXPECT_EQ(order(tweener), (Lines{"T1"}));
}

// Each call throws Failure with its own message and must leave t1 active, a holding T2 then T1,
// and b holding T3. Adding a tween that is already in any tweener fails. Removing fails for a
// tween held by another tweener, a tween in no tweener, and null.
TEST_F(TweenerList, FailedAddOrRemoveLeavesBothListsIntact) {
    struct Case {
        const char* name;
        std::function<void(Tweener& a, Tweener& b, const TweenPtr& t1, const TweenPtr& freeTween)> act;
        const char* message;
    };
    const char* kAdd = "Cannot add a Tween object more than once.";
    const char* kRemove = "Core object does not contain Tween.";
    const Case cases[] = {
        {"add twice", [](Tweener& a, Tweener&, auto& t1, auto&) { a.addTween(t1); }, kAdd},
        {"add started twice", [](Tweener& a, Tweener&, auto& t1, auto&) { a.addTween(t1, true); }, kAdd},
        {"add to a second tweener", [](Tweener&, Tweener& b, auto& t1, auto&) { b.addTween(t1); }, kAdd},
        {"remove through another tweener", [](Tweener&, Tweener& b, auto& t1, auto&) { b.removeTween(t1); }, kRemove},
        {"remove a tween in none", [](Tweener& a, Tweener&, auto&, auto& f) { a.removeTween(f); }, kRemove},
        {"remove null", [](Tweener& a, Tweener&, auto&, auto&) { a.removeTween(nullptr); }, kRemove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tweener a, b;
        auto t1 = make(10), t2 = make(10), t3 = make(10), freeTween = make(10);
        watch(*t1, "T1.");
        watch(*t2, "T2.");
        watch(*t3, "T3.");
        a.addTween(t1, true);
        a.addTween(t2, true);
        b.addTween(t3, true);
        try {
            c.act(a, b, t1, freeTween);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), c.message);
        }
        EXPECT_TRUE(t1->active);
        EXPECT_EQ(order(a), (Lines{"T2", "T1"}));
        EXPECT_EQ(order(b), (Lines{"T3"}));
    }
}

// clearTweens drops the list's references, so a tween held only by the list is destroyed. Every
// tween that survives is made inactive and loses its parent, so it can be added to another
// tweener.
TEST_F(TweenerList, ClearTweensLeavesEveryMemberFreeAndInactive) {
    Tweener tweener, other;
    auto kept = make(10);
    std::weak_ptr<Tween> dropped = tweener.addTween(make(10), true);
    tweener.addTween(kept, true);
    ASSERT_FALSE(dropped.expired());  // the list alone keeps it

    tweener.clearTweens();
    EXPECT_FALSE(tweener.hasTween());
    EXPECT_TRUE(dropped.expired());
    EXPECT_FALSE(kept->active);
    EXPECT_NO_THROW(other.addTween(kept));  // no parent left
}

// Destroying a tweener has the same effect as clearTweens. A surviving tween can be added
// elsewhere, and cancel on it does not throw.
TEST_F(TweenerList, DestroyedTweenerReleasesItsTweens) {
    auto kept = make(10);
    std::weak_ptr<Tween> dropped;
    {
        Tweener tweener;
        dropped = tweener.addTween(make(10), true);
        tweener.addTween(kept, true);
    }
    EXPECT_TRUE(dropped.expired());
    EXPECT_FALSE(kept->active);
    Tweener other;
    EXPECT_NO_THROW(other.addTween(kept));
    EXPECT_NO_THROW(kept->cancel());
}

// T2 reaches its 0.1 duration during the walk. It calls back, fires FINISH and leaves the list,
// yet the same pass still reaches the older T1. The completion callback runs before FINISH.
TEST_F(TweenerList, OneShotFinishingMidWalkLeavesAndOlderTweensStillUpdate) {
    Tweener tweener;
    auto t1 = make(10), t2 = make(0.1, TweenType::OneShot), t3 = make(10);
    watch(*t1, "T1.");
    watch(*t2, "T2.");
    watch(*t3, "T3.");
    for (auto& t : {t1, t2, t3}) tweener.addTween(t, true);

    EXPECT_EQ(pass(tweener, 0.1), (Lines{"T3.update", "T2.update", "complete", "T2.finish", "T1.update"}));
    EXPECT_FALSE(t2->active);
    EXPECT_EQ(order(tweener), (Lines{"T3", "T1"}));
}

// ---- callbacks that drop what is in use ----

using TweenLife = TweenFixture;

// cancel removes the tween from the list inside its own UPDATE, yet the tween is still alive when
// the listener checks. The walk therefore keeps a reference to the current tween, and the tween is
// destroyed only after the walk moves on.
TEST_F(TweenLife, TweenCancellingItselfInItsUpdateLivesUntilThePassMovesOn) {
    Tweener tweener;
    Tween* raw = tweener.addTween(make(10), true).get();
    std::weak_ptr<Tween> weak = raw->weak_from_this();
    bool aliveAfterCancel = false;
    raw->addEventListener(TweenEvent::UPDATE, [&](platform::Event&) {
        raw->cancel();
        aliveAfterCancel = !weak.expired();
    });
    tweener.updateTweens();
    EXPECT_TRUE(aliveAfterCancel);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(tweener.hasTween());
}

// The walk order is newer, older, T0. newer's listener cancels older, so T0 gets no update in the
// first pass; the second pass reaches it.
TEST_F(TweenLife, CancellingTheSavedSuccessorKeepsItAliveAndEndsTheWalkThere) {
    Tweener tweener;
    auto t0 = make(10);
    watch(*t0, "T0.");
    tweener.addTween(t0, true);  // oldest: after the cancelled one in the walk
    Tween* older = tweener.addTween(make(10), true).get();
    std::weak_ptr<Tween> weakOlder = older->weak_from_this();
    auto newer = make(10);
    tweener.addTween(newer, true);
    bool olderAlive = false;
    newer->addEventListener(TweenEvent::UPDATE, [&](platform::Event&) {
        // The guard keeps the listener from cancelling again in the second pass, once older is
        // gone.
        if (weakOlder.expired()) return;
        older->cancel();
        olderAlive = !weakOlder.expired();
    });
    // The walk goes on with the successor saved before the callback; removed, it is
    // inactive and unlinked, so the walk ends there for this step.
    EXPECT_EQ(order(tweener), Lines{});
    EXPECT_TRUE(olderAlive);
    EXPECT_TRUE(weakOlder.expired());
    EXPECT_EQ(order(tweener), (Lines{"T0"}));
}

// newer's UPDATE resets the only shared pointer to the tweener, which destroys it during the walk.
// The pass ends without updating the older tween, which was released along with the tweener's
// list.
TEST_F(TweenLife, TweenerDroppedByItsOwnTweenEndsThePassSafely) {
    auto tweener = std::make_shared<Tweener>();
    auto older = make(10);
    watch(*older, "older.");
    tweener->addTween(older, true);
    Tween* newer = tweener->addTween(make(10), true).get();
    std::weak_ptr<Tween> weakNewer = newer->weak_from_this();
    newer->addEventListener(TweenEvent::UPDATE, [&](platform::Event&) { tweener.reset(); });

    // The reference is taken before the call, because tweener is null once the listener has run.
    Tweener& running = *tweener;
    lines.clear();
    running.updateTweens();
    EXPECT_FALSE(tweener);
    EXPECT_EQ(lines, Lines{});  // the older tween left with the tweener
    EXPECT_TRUE(weakNewer.expired());
    EXPECT_FALSE(older->active);
}

// Driven by hand to its 1-second end, the tween logs "complete" then FINISH once, and afterwards
// it is inactive with percent 1.
TEST_F(TweenLife, OneShotFinishedByHandOutsideATweenerOnlyStops) {
    auto t = make(1, TweenType::OneShot);
    watch(*t);
    t->start();
    ZOD::elapsed = 1;
    t->update();
    t->finish();
    EXPECT_EQ(lines, (Lines{"start", "update", "complete", "finish"}));
    EXPECT_FALSE(t->active);
    EXPECT_EQ(t->get_percent(), 1);

    lines.clear();
    t->start();
    t->cancel();  // in no tweener: only inactive, no event
    EXPECT_FALSE(t->active);
    EXPECT_EQ(lines, (Lines{"start"}));
}

TEST_F(TweenLife, OneShotCancelledByItsLastUpdateFinishesWithNoTweenerToLeave) {
    // The walk still finishes a tween whose end was reached in the update that cancelled it.
    Tweener tweener;
    Tween* raw = tweener.addTween(make(1, TweenType::OneShot), true).get();
    std::weak_ptr<Tween> weak = raw->weak_from_this();
    watch(*raw);
    raw->addEventListener(TweenEvent::UPDATE, [&](platform::Event&) { raw->cancel(); });
    // cancel in UPDATE removed the tween from the list, yet the same pass still calls back and
    // fires FINISH. After that the tween has no owner left and is destroyed.
    EXPECT_EQ(pass(tweener, 1), (Lines{"update", "complete", "finish"}));
    EXPECT_FALSE(tweener.hasTween());
    EXPECT_TRUE(weak.expired());
}

// ---- the ends ----

using TweenEnds = TweenFixture;

// A single 1-second step reaches the end. Persist calls back and fires FINISH, then stays listed
// but inactive at percent and scale 1. Looping fires START again before the callback; percent and
// scale read 0, and it stays active. OneShot ends like Persist but leaves the list. In the second
// cycle all three fire FINISH without "complete", so the callback runs only at the first finish.
TEST_F(TweenEnds, EachTypeEndsItsOwnWayAndCallsBackAtTheFirstFinishOnly) {
    struct Case {
        TweenType type;
        bool activeAfter, staysInTweener;
        double percentAfter, scaleAfter;
        Lines firstEnd, secondCycle;
    };
    const Case cases[] = {
        {TweenType::Persist, false, true, 1, 1, {"update", "complete", "finish"}, {"start", "update", "finish"}},
        {TweenType::Looping, true, true, 0, 0, {"update", "start", "complete", "finish"},
         {"update", "start", "finish"}},
        {TweenType::OneShot, false, false, 1, 1, {"update", "complete", "finish"}, {"start", "update", "finish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.type));
        Tweener tweener;
        auto t = make(1, c.type, &Ease::quadIn);
        watch(*t);
        tweener.addTween(t, true);
        EXPECT_EQ(pass(tweener, 1), c.firstEnd);
        EXPECT_EQ(t->active, c.activeAfter);
        EXPECT_EQ(tweener.hasTween(), c.staysInTweener);
        EXPECT_EQ(t->get_percent(), c.percentAfter);
        EXPECT_EQ(t->get_scale(), c.scaleAfter);

        lines.clear();
        // OneShot left the list at its end, so it is added back before the second cycle.
        if (!tweener.hasTween()) tweener.addTween(t);
        if (!t->active) t->start();
        tweener.updateTweens();
        EXPECT_EQ(lines, c.secondCycle);
    }
}

// With steps of 0.4, the total passes 1 at the third pass, 1.2. Scale then shows the 0.2 overshoot
// through quadIn, 0.04, but percent resets to 0. The next 0.4 therefore gives 0.16 rather than
// 0.36. The sixth pass ends the second cycle, this time without the callback.
TEST_F(TweenEnds, LoopingShowsTheRemainderInScaleButRestartsFromZero) {
    Tweener tweener;
    auto t = make(1, TweenType::Looping, &Ease::quadIn);
    watch(*t);
    tweener.addTween(t, true);
    EXPECT_EQ(pass(tweener, 0.4), (Lines{"update"}));
    EXPECT_EQ(pass(tweener, 0.4), (Lines{"update"}));
    EXPECT_EQ(pass(tweener, 0.4), (Lines{"update", "start", "complete", "finish"}));
    EXPECT_NEAR(t->get_scale(), 0.2 * 0.2, 1e-12);
    EXPECT_EQ(t->get_percent(), 0);
    pass(tweener, 0.4);
    EXPECT_NEAR(t->get_scale(), 0.4 * 0.4, 1e-12);  // counted from 0, not from the remainder
    pass(tweener, 0.4);
    EXPECT_EQ(pass(tweener, 0.4), (Lines{"update", "start", "finish"}));
}

// With duration 0, start skips START and at once calls back and fires FINISH, leaving the tween
// inactive. Since no update follows, later passes log nothing, and starting again calls back once
// more. A negative duration starts normally; its first update leaves scale at 1.
TEST_F(TweenEnds, ZeroAndNegativeDurations) {
    struct Case {
        double duration;
        TweenType type;
        Lines atStart, firstPass;
        bool inTweenerAfter;
    };
    const Case cases[] = {
        // Zero: only FINISH, the end behaviour never runs and the callback stays registered.
        {0, TweenType::OneShot, {"complete", "finish"}, {}, true},
        {0, TweenType::Persist, {"complete", "finish"}, {}, true},
        {0, TweenType::Looping, {"complete", "finish"}, {}, true},
        // Negative: ends at the first update.
        {-1, TweenType::OneShot, {"start"}, {"update", "complete", "finish"}, false},
        {-1, TweenType::Persist, {"start"}, {"update", "complete", "finish"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " " + std::string(toString(c.type)));
        Tweener tweener;
        auto t = make(c.duration, c.type);
        watch(*t);
        lines.clear();
        tweener.addTween(t, true);
        EXPECT_EQ(lines, c.atStart);
        EXPECT_EQ(pass(tweener, 0.01), c.firstPass);
        EXPECT_EQ(tweener.hasTween(), c.inTweenerAfter);
        if (c.duration == 0) {
            EXPECT_FALSE(t->active);
            lines.clear();
            t->start();
            EXPECT_EQ(lines, c.atStart);  // called back again
        } else {
            EXPECT_EQ(t->get_scale(), 1);
        }
    }
}

TEST_F(TweenEnds, FixedStepCountsUpdatesAndVariableStepCountsSeconds) {
    struct Case {
        bool fixed;
        double elapsed, duration;
        int finishingUpdate;
    };
    const Case cases[] = {
        {true, 0.5, 30, 30},  // the step's seconds do not matter
        {true, 0, 3, 3},
        {false, 0.125, 0.5, 4},  // reached exactly
        {false, 0.2, 0.5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fixed << " " << c.elapsed << " " << c.duration);
        ZOD::fixed = c.fixed;
        Tweener tweener;
        auto t = make(c.duration);
        tweener.addTween(t, true);
        int updates = 0;
        // The cap of 100 ends the loop if a case never finishes.
        while (t->active && updates < 100) {
            pass(tweener, c.elapsed);
            ++updates;
        }
        EXPECT_EQ(updates, c.finishingUpdate);
    }
}

// A new tween reads scale 0. After 0.25 of a 1-second tween, scale equals the curve at 0.25, and
// at the end it is exactly 1 for each curve. start keeps the old scale until the next update.
TEST_F(TweenEnds, ScaleReadsZeroNewAndExactlyOneAtTheEndWhateverTheCurve) {
    for (double (*curve)(double) : {&Ease::expoIn, &Ease::backOut, &Ease::bounceIn, &Ease::circOut}) {
        Tweener tweener;
        auto t = make(1, TweenType::Persist, curve);
        EXPECT_EQ(t->get_scale(), 0);
        tweener.addTween(t, true);
        pass(tweener, 0.25);
        EXPECT_EQ(t->get_scale(), curve(0.25));
        for (int i = 0; i < 3; ++i) pass(tweener, 0.25);
        EXPECT_EQ(t->get_scale(), 1);
        t->start();
        EXPECT_EQ(t->get_scale(), 1);  // start does not reset scale
        pass(tweener, 0.25);
        EXPECT_EQ(t->get_scale(), curve(0.25));
    }
}

// With no ease the 2-second tween is linear, so after 0.5 the scale is 0.25. set_percent(0.5)
// moves the elapsed time to 1 second, but scale is recomputed only on the next pass. That pass
// adds 0.5, giving 1.5 / 2 = 0.75.
TEST_F(TweenEnds, PercentMovesTheElapsedTimeOnly) {
    Tweener tweener;
    auto t = make(2);
    tweener.addTween(t, true);
    pass(tweener, 0.5);
    EXPECT_EQ(t->get_scale(), 0.25);
    EXPECT_EQ(t->set_percent(0.5), 0.5);
    EXPECT_EQ(t->get_percent(), 0.5);
    EXPECT_EQ(t->get_scale(), 0.25);  // until the next update
    pass(tweener, 0.5);
    EXPECT_EQ(t->get_scale(), 0.75);
}

// Class names are dotted, TweenType's text forms carry the enum's name as a prefix, and index
// follows declaration order, so OneShot is 2. The three event type strings are the plain words
// start, update and finish.
TEST(TweenNames, DottedNamesAndTextForms) {
    Tween t(1);
    EXPECT_EQ(t.toString(), "com.vantrel.Tween");
    EXPECT_EQ(Tweener().toString(), "com.vantrel.Tweener");
    EXPECT_EQ(TweenEvent::kClassName, "com.vantrel.tweens.TweenEvent");
    EXPECT_EQ(toString(TweenType::Persist), "TweenType.Persist");
    EXPECT_EQ(toString(TweenType::Looping), "TweenType.Looping");
    EXPECT_EQ(toString(TweenType::OneShot), "TweenType.OneShot");
    EXPECT_EQ(index(TweenType::OneShot), 2);
    EXPECT_EQ(std::string(TweenEvent::START) + TweenEvent::UPDATE + TweenEvent::FINISH, "startupdatefinish");
}

}  // namespace
