/*
 * Check listener order, removal and changes made during a dispatch on a bare dispatcher, and the
 * capture, target and bubble order through a three-level chain of sprites. Display-list tests
 * check child reordering, refusal of cycles and how transforms write back to position. The
 * RuntimeLoop tests start an offscreen backend and drive it with poll, advance and stall. They
 * check when added-to-stage and enter-frame events arrive, that the first frame releases held
 * sound decoding, and that frames and timers keep their own rates without replaying missed ticks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/sound.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/stage.hpp"
#include "platform/events/event_dispatcher.hpp"
#include "platform/events/timer.hpp"
#include "support/harness.hpp"

namespace {

using platform::Event;
using platform::EventDispatcher;

TEST(Events, PriorityThenRegistrationOrderAndRemovalByIdentity) {
    EventDispatcher d;
    std::string seen;
    d.addEventListener("x", [&](Event&) { seen += "a"; });
    auto b = d.addEventListener("x", [&](Event&) { seen += "b"; });
    // The fourth argument, 2, outranks the default priority of the others, so this listener runs
    // first although registered last; the rest keep registration order, giving "Hab".
    d.addEventListener("x", [&](Event&) { seen += "H"; }, false, 2);
    d.addEventListener("y", [&](Event&) { seen += "y"; });
    Event e("x");
    d.dispatchEvent(e);
    EXPECT_EQ(seen, "Hab");
    EXPECT_TRUE(d.removeEventListener("x", b));
    // Removal by the returned id succeeds once only, and never under a type the listener was not
    // registered for.
    EXPECT_FALSE(d.removeEventListener("x", b));
    EXPECT_FALSE(d.removeEventListener("y", b));
    seen.clear();
    d.dispatchEvent(e);
    EXPECT_EQ(seen, "Ha");
    EXPECT_EQ(e.target, &d);
}

TEST(Events, ListenersChangedDuringADispatchTakeEffectAfterIt) {
    EventDispatcher d;
    std::string seen;
    // Both ids are declared before the lambdas so the second listener can capture them by
    // reference and see the values assigned after it is built.
    platform::ListenerId self = 0, later = 0;
    later = d.addEventListener("x", [&](Event&) { seen += "L"; });
    self = d.addEventListener("x", [&](Event&) {
        seen += "S";
        d.removeEventListener("x", self);
        d.removeEventListener("x", later);  // it already ran in this dispatch
        d.addEventListener("x", [&](Event&) { seen += "N"; });
    });
    d.addEventListener("x", [&](Event&) { seen += "T"; });
    Event e("x");
    d.dispatchEvent(e);
    // In this dispatch L has already run before S removes it, T still runs, and N is not called.
    // In the next one S and L are gone and N follows T, giving "TN".
    EXPECT_EQ(seen, "LST");
    seen.clear();
    d.dispatchEvent(e);
    EXPECT_EQ(seen, "TN");
    EXPECT_TRUE(d.hasEventListener("x"));
}

TEST(Events, CaptureTargetAndBubblePhases) {
    auto root = std::make_shared<platform::Sprite>();
    auto mid = std::make_shared<platform::Sprite>();
    auto leaf = std::make_shared<platform::Sprite>();
    root->addChild(mid);
    mid->addChild(leaf);
    std::vector<std::string> seen;
    root->addEventListener("click", [&](Event&) { seen.push_back("root-capture"); }, true);
    root->addEventListener("click", [&](Event&) { seen.push_back("root-bubble"); });
    mid->addEventListener("click", [&](Event& e) {
        seen.push_back("mid-bubble");
        EXPECT_EQ(e.target, leaf.get());
        EXPECT_EQ(e.currentTarget, mid.get());
    });
    leaf->addEventListener("click", [&](Event&) { seen.push_back("leaf"); });
    // The second argument lets the event travel back up after the target; the expected order needs
    // the bubble listeners of mid and root.
    Event click("click", true);
    leaf->dispatchEvent(click);
    EXPECT_EQ(seen, (std::vector<std::string>{"root-capture", "leaf", "mid-bubble", "root-bubble"}));
}

TEST(DisplayList, ChildOrderMovesAndCycles) {
    auto root = std::make_shared<platform::Sprite>();
    auto a = std::make_shared<platform::Sprite>(), b = std::make_shared<platform::Sprite>();
    root->addChild(a);
    root->addChild(b);
    // Adding a child that is already present moves it to the end instead of holding it twice, so
    // the count stays 2.
    root->addChild(a);  // moves to the top
    EXPECT_EQ(root->children()[1], a);
    EXPECT_EQ(root->numChildren(), 2);
    // root is already a's parent, so making root a child of a would close a loop, and the call
    // leaves a without children.
    a->addChild(root);  // refused: a cycle
    EXPECT_EQ(a->numChildren(), 0);
    EXPECT_TRUE(root->contains(a.get()));
    // removeChild hands back null for an object that is not a child, otherwise the removed child,
    // whose parent it clears.
    EXPECT_FALSE(root->removeChild(root.get()));
    EXPECT_EQ(root->removeChild(a.get()), a);
    EXPECT_EQ(a->parent(), nullptr);
}

TEST(DisplayList, TransformsAndPointerOffTheList) {
    platform::Sprite s;
    s.x = 10;
    s.set_scaleX(2);
    s.set_scaleY(2);
    auto m = s.get_transformMatrix();
    // With scale 2 and x = 10, the point (1, 1) maps to 1 × 2 + 10 = 12.
    EXPECT_EQ(m.transformPoint(platform::Point(1, 1)).x, 12);
    platform::Matrix custom(0, 1, -1, 0, 5, 6);
    s.set_transformMatrix(custom);
    EXPECT_EQ(s.get_transformMatrix(), custom);
    // Setting a matrix writes its translation, 5, back into x.
    EXPECT_EQ(s.x, 5);
}

struct RuntimeLoop : testing_support::OffscreenTest {};

TEST_F(RuntimeLoop, AddedToStageArrivesAfterTheAddingCallReturns) {
    std::vector<std::string> seen;
    auto child = std::make_shared<platform::Sprite>();
    auto& backend = testing_support::startOffscreen([&] {
        child->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { seen.push_back("added"); });
        platform::Lib::current()->addChild(child);
        seen.push_back("returned");
    });
    // "returned" coming first shows that addChild queues added-to-stage rather than dispatching it
    // inside the call.
    EXPECT_EQ(seen, (std::vector<std::string>{"returned", "added"}));
    // Added later: delivered before the next frame's enter-frame.
    auto late = std::make_shared<platform::Sprite>();
    late->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { seen.push_back("late-added"); });
    late->addEventListener(Event::ENTER_FRAME, [&](Event&) { seen.push_back("late-frame"); });
    platform::Lib::current()->addChild(late);
    backend.poll();  // the first frame, due at once
    // The queued added-to-stage for late is delivered in the same poll, just before its
    // enter-frame.
    EXPECT_EQ(seen.back(), "late-frame");
    EXPECT_EQ(seen[seen.size() - 2], "late-added");
}

TEST_F(RuntimeLoop, EnterFrameReachesDisplayObjectsBeforeTheStage) {
    std::vector<std::string> seen;
    auto& backend = testing_support::startOffscreen([] {});
    auto stage = platform::Lib::current()->stage();
    stage->addEventListener(Event::ENTER_FRAME, [&](Event&) { seen.push_back("stage"); });
    auto offList = std::make_shared<platform::Sprite>();
    offList->addEventListener(Event::ENTER_FRAME, [&](Event&) { seen.push_back("sprite"); });
    backend.poll();  // the first frame, due at once
    // offList was never added to the stage, yet it receives enter-frame, and before the stage's
    // own listener.
    EXPECT_EQ(seen, (std::vector<std::string>{"sprite", "stage"}));
    offList.reset();  // a destroyed object is no longer called
    backend.advance(17);
    EXPECT_EQ(seen.back(), "stage");
    // The one frame inside these 17 ms adds only "stage", so there are three entries.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(RuntimeLoop, TheFirstFrameReleasesHeldDecoding) {
    platform::Sound::holdDecoding();
    auto& backend = testing_support::startOffscreen([] {});
    EXPECT_TRUE(platform::Sound::decodingHeld());
    backend.poll();
    EXPECT_EQ(platform::Runtime::instance().framesRendered(), 1);
    EXPECT_FALSE(platform::Sound::decodingHeld());
}

TEST_F(RuntimeLoop, FramesFollowTheFrameRateAndTimersTheirPeriod) {
    auto& backend = testing_support::startOffscreen([] {}, 384, 640, 60);
    int ticks = 0;
    // A 4 ms period: 1000 ms / 4 = 250 ticks. At 60 frames a second, 1000 / 16.67 gives 60 frames
    // after the first, so 61 in all.
    platform::Timer timer(4);
    timer.run = [&] { ++ticks; };
    backend.advance(1000);  // the first frame at once, then one every 16.67 ms
    EXPECT_EQ(platform::Runtime::instance().framesRendered(), 61);
    EXPECT_EQ(ticks, 250);
    backend.stall(100);  // missed ticks are not replayed
    backend.poll();
    // After the 100 ms stall the timer fires once (251), not once for each missed period, and one
    // more frame is presented, 62.
    EXPECT_EQ(ticks, 251);
    EXPECT_EQ(backend.presented(), 62);
}

}  // namespace
