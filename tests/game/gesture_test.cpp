// The player's gestures, each from an idle universe, with what they leave in the shared
// state, the universe on screen and the sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/utils/key.hpp"
#include "game/node_table.hpp"
#include "game_kit.hpp"

namespace {

using game_kit::GameTest;

struct GestureTest : GameTest {
    /// From idle universe 0, opens each universe of the path by pressing the word that
    /// links to it and dragging past a zoom of 4, then waits for it to settle.
    void openPath(const std::vector<int>& path) {
        for (int target : path) {
            const int from = G::CURRENTUNIVERS;
            int index = -1;
            // Scans the current universe's links in the node table for one whose target is the
            // next universe on the path; if several match, the last one's word is used, and index
            // stays -1 when none does.
            for (const auto& l : NodeTable::entries()[static_cast<std::size_t>(from)].links)
                if (l.target == target) index = l.word;
            ASSERT_GE(index, 0) << from << " does not link to " << target;
            Mot& w = word(from, index);
            pressAt(std::floor(w.x), std::floor(w.y));
            // The zoom is 5 × py / y − 4, so 1.6 × y gives exactly 4, which opens nothing (row 6);
            // one pixel further passes 4 and opens the link.
            move(std::floor(w.x), std::floor(1.6 * w.y) + 1);
            frame();
            up();
            // The link opens in the frame of the drag, before the release, so the universe is
            // checked before up() has any effect.
            ASSERT_EQ(G::CURRENTUNIVERS, target);
            idle();
        }
    }
    /// Centre of a word of the universe on screen, in whole pixels.
    double wx(int i) const { return std::floor(word(G::CURRENTUNIVERS, i).x); }
    double wy(int i) const { return std::floor(word(G::CURRENTUNIVERS, i).y); }
    // Unrounded centre line, for presses that must fall exactly on it, as in rows 5 and 8.
    double y(int i) const { return word(G::CURRENTUNIVERS, i).y; }
    // Ids of the plays recorded from index from onward, in play order, so a row sees only the
    // sounds its gesture started.
    std::vector<std::string> soundsSince(std::size_t from) const {
        std::vector<std::string> out;
        const auto all = sounds();
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].id);
        return out;
    }
    /// Presses word i on its centre line and drags down to factor × its y.
    void dragWord(int i, double factor) {
        // Pressing on the exact y makes the zoom formula exact: a factor of 1.4 gives 5 × 1.4 − 4
        // = 3, and 1.04 gives 1.2.
        pressAt(wx(i), y(i));
        move(wx(i), factor * y(i));
        frame();
    }
    /// Presses left of every word at y 600 and, holding, moves up to toY.
    void swipeTo(double toY) {
        // The swipe distance is 600 − toY: 500 is exactly 100 px, which does not return (row 11),
        // and 499 is 101 px, which does (row 12).
        pressAt(10, 600);
        move(10, toY);
        frame();
    }
    /// Every word of the universe on screen at that scale and alpha (within tol).
    void allWordsAt(double scale, double alpha, double tol = 1e-9) {
        // Checks the text image of each word, not the universe, against the expected scale and
        // alpha.
        for (const auto& w : current()->leTexte) {
            EXPECT_NEAR(w->imMot->get_scale(), scale, tol);
            EXPECT_NEAR(w->imMot->get_alpha(), alpha, tol);
        }
    }
};

// The state a row expects once its gesture is over; idClicked stays -1 when no press landed on a
// linked word.
struct Expect {
    int current;
    bool zooming;
    int idClicked;
    std::vector<std::string> sounds;  // started during the gesture, in order
};

struct Row {
    const char* name;
    std::vector<int> path;  // universes opened from 0 before the gesture
    // Runs against the fixture, whose universe and words are already set up by the row's path.
    std::function<void(GestureTest&)> gesture;
    Expect expect;
    bool launch = true;  // false: the gesture starts on the first frame of the run
};

const char* const ON = "audio/on.mp3";
const char* const BACK = "audio/back.wav";

TEST_F(GestureTest, TheGestureTable) {
    const std::vector<Row> rows = {
        {"1 press on a linked word", {1, 2},
         [](GestureTest& t) {
             // A marker value, so the check below shows whether the press overwrote the swipe
             // reference.
             t.scene().oldY = 7;
             const int ripples = t.ripples();
             t.pressAt(t.wx(5), t.wy(5));
             EXPECT_EQ(G::IDCLICKED, 5);
             // Word 5 of universe 2 links to universe 4, so the press names it as the next
             // universe.
             EXPECT_EQ(G::NEXTUNIVERS, 4);
             EXPECT_EQ(G::CLICKEDYPOSITION, t.y(5));
             EXPECT_EQ(t.scene().oldY, 7) << "a press that starts a zoom leaves the swipe's reference";
             t.frame();
             // A press makes one ripple, counted only after the following frame.
             EXPECT_EQ(t.ripples(), ripples + 1);
         },
         {2, true, 5, {}}},
        {"2 press on a plain word, then on empty space", {1, 2},
         [](GestureTest& t) {
             t.pressAt(t.wx(0), t.wy(0));
             // A press that starts no zoom sets the swipe reference to its own y, and IDCLICKED
             // stays -1 because the word has no link.
             EXPECT_EQ(t.scene().oldY, t.wy(0));
             t.up();
             t.pressAt(10, 600);
             EXPECT_EQ(t.scene().oldY, 600);
             EXPECT_EQ(G::CLICKEDYPOSITION, t.word(1, 0).y) << "from the press that opened 2, untouched";
             t.frame();
             // Two presses made two ripples.
             EXPECT_EQ(t.ripples(), 2);
         },
         {2, false, -1, {}}},
        {"3 press and swipe during the first 0.8 s", {},
         [](GestureTest& t) {
             // The run's first frames: no universe is shown yet, so the swipe and the ripple come
             // before the launch, and the fy sound of the launch belongs to this row.
             t.frames(3);
             t.swipeTo(300);
             t.frame();
             t.up();
             t.frame();
             EXPECT_EQ(t.ripples(), 1);
             EXPECT_EQ(G::CURRENTUNIVERS, -1);
             t.launched();
         },
         {0, false, -1, {"audio/fy.wav"}},
         false},
        {"4 press on a linked word during an appear", {1},
         [](GestureTest& t) {
             // Starts universe 2's appear directly; a linked word pressed while it runs only sets
             // the swipe reference and starts no zoom.
             t.scene().next(1, 2);
             t.frames(3);
             ASSERT_TRUE(t.current()->isTweening);
             t.pressAt(t.wx(2), t.wy(2));
             EXPECT_EQ(t.scene().oldY, t.wy(2));
             t.frame();
             EXPECT_EQ(t.ripples(), 1);
         },
         {2, false, -1, {}}},
        {"5 drag on the centre line and 10 px above it", {1, 2},
         [](GestureTest& t) {
             t.pressAt(t.wx(2), t.y(2));
             EXPECT_EQ(t.current()->scale, 1);
             // Dragging above the centre line makes 5 × py / y − 4 less than 1, and the scale
             // stays at 1 although the zoom has begun.
             t.move(t.wx(2), t.y(2) - 10);
             t.frame();
             EXPECT_EQ(t.current()->scale, 1);
         },
         {2, true, 2, {}}},
        {"6 drag to 1.6 times the title's y: zoom 4 opens nothing", {},
         [](GestureTest& t) {
             t.pressAt(t.wx(0), t.wy(0));
             // 224 is 1.6 times the title's y of 140, so the zoom is exactly 4; three frames show
             // it holds there without opening the link.
             t.move(t.wx(0), 224);
             t.frames(3);
             EXPECT_DOUBLE_EQ(t.current()->scale, 4);
             EXPECT_DOUBLE_EQ(t.word(0, 0).imMot->get_scale(), 4);
         },
         {0, true, 0, {}}},
        {"7 drag just past it opens the link in the same frame", {},
         [](GestureTest& t) {
             t.pressAt(t.wx(0), t.wy(0));
             // 225 is one pixel past it: in this frame universe 0 is hidden and universe 1 starts
             // its appear from scale 0 with the on sound.
             t.move(t.wx(0), 225);
             t.frame();
             EXPECT_FALSE(G::NEXT);
             EXPECT_FALSE(t.universe(0).visible);
             EXPECT_TRUE(t.universe(1).isTweening);
             EXPECT_EQ(t.universe(1).scale, 0);
         },
         {1, false, -1, {ON}}},
        {"8 release at 3 shrinks by half a step per frame", {1, 2},
         [](GestureTest& t) {
             // 5 * py / y - 4 = 3 at py = 1.4 y.
             t.dragWord(2, 1.4);
             ASSERT_NEAR(t.current()->scale, 3, 0.03);
             const double s0 = t.current()->scale;
             t.up();
             // From about 3 the release shrinks 0.5 per frame to 2.5, 2 and 1.5 while still
             // zooming; the next step would pass 1, so that frame ends the zoom at rest.
             for (double expect : {s0 - 0.5, s0 - 1, s0 - 1.5}) {
                 t.frame();
                 EXPECT_NEAR(t.current()->scale, expect, 1e-9);
                 EXPECT_TRUE(G::ISZOOMING);
             }
             t.frame();
             t.allWordsAt(1, 1);
         },
         {2, false, -1, {}}},
        {"9 release at 1.2 ends in the release frame", {1, 2},
         [](GestureTest& t) {
             // 5 × 1.04 − 4 = 1.2, and one half-step takes it below 1, so the zoom ends in the
             // release frame.
             t.dragWord(2, 1.04);
             ASSERT_NEAR(t.current()->scale, 1.2, 0.03);
             t.up();
             t.frame();
             t.allWordsAt(1, 1);
         },
         {2, false, -1, {}}},
        {"10 another word pressed while a zoom shrinks takes over", {1, 2},
         [](GestureTest& t) {
             t.dragWord(2, 1.4);
             t.up();
             t.frame();
             ASSERT_TRUE(G::ISZOOMING);
             // Word 12 of universe 2 links to universe 5; the press starts its own zoom at scale 1
             // while word 2 keeps shrinking alone.
             t.pressAt(t.wx(12), t.wy(12));
             EXPECT_EQ(G::NEXTUNIVERS, 5);
             EXPECT_EQ(t.current()->scale, 1) << "the new press zooms from its own centre line";
             t.move(t.wx(12), 1.4 * t.y(12));
             t.frame();
             EXPECT_NEAR(t.word(2, 12).imMot->get_scale(), 3, 0.03);
             // Word 2 went 3, then 2.5 in the release frame, 2 in the press frame and 1.5 in the
             // drag frame.
             EXPECT_NEAR(t.word(2, 2).imMot->get_scale(), 1.5, 0.02);
         },
         {2, true, 12, {}}},
        {"11 swipe up by exactly 100 px", {1, 2},
         [](GestureTest& t) {
             t.swipeTo(500);
             t.frames(2);
         },
         {2, false, -1, {}}},
        {"12 swipe up by 101 px returns to the parent", {1, 2},
         [](GestureTest& t) {
             t.swipeTo(499);
             const int swiped = t.now();
             EXPECT_TRUE(t.universe(2).isTweening);
             EXPECT_EQ(G::CURRENTUNIVERS, 2);
             // Quadratic ease-in towards scale and alpha 0.
             ASSERT_TRUE(t.until([&] { return t.now() - swiped >= 250; }));
             // k is the fraction of the 500 ms ease: at 250 ms k = 0.5, so scale and alpha are 1 −
             // 0.25 = 0.75.
             const double k = (t.now() - swiped) / 500.0;
             EXPECT_NEAR(t.universe(2).scale, 1 - k * k, 0.02);
             EXPECT_NEAR(t.universe(2).alpha, 1 - k * k, 0.02);
             ASSERT_TRUE(t.until([] { return G::CURRENTUNIVERS == 1; }));
             EXPECT_NEAR(t.now() - swiped, 500, 17);
             // The parent comes back from scale 10; once idle, the child has left the scene.
             EXPECT_EQ(t.universe(1).scale, 10);
             t.up();
             t.idle();
             EXPECT_EQ(t.universe(2).get_scene(), nullptr);
         },
         {1, false, -1, {BACK}}},
        {"13 holding on, a second swipe returns once more", {1, 2, 3},
         [](GestureTest& t) {
             t.swipeTo(499);
             ASSERT_TRUE(t.until([&] { return G::CURRENTUNIVERS == 2 && !t.current()->isTweening; }));
             // Still holding, the reference is the 499 of the first swipe, so moving to 398 is
             // another 101 px rise.
             t.move(10, 398);
             t.frame();
             ASSERT_TRUE(t.until([&] { return G::CURRENTUNIVERS == 1 && !t.current()->isTweening; }));
             t.up();
         },
         {1, false, -1, {BACK, BACK}}},
        {"14 swipe on universe 0", {},
         [](GestureTest& t) {
             // Universe 0 has no parent, so even a 300 px swipe leaves it shown and plays nothing.
             t.swipeTo(300);
             t.frames(2);
             t.up();
             t.frame();
         },
         {0, false, -1, {}}},
        {"15 swipe during an appear or a drag zoom, then once the appear ends", {1, 2},
         [](GestureTest& t) {
             // During a drag zoom: refused.
             t.move(t.wx(2), t.wy(2));
             t.frame();
             t.pressAt(t.wx(2), t.wy(2));
             // The pointer rises 150 px during a drag zoom; no swipe starts and the universe keeps
             // its scale.
             t.move(t.wx(2), t.wy(2) - 150);
             t.frames(2);
             EXPECT_EQ(G::CURRENTUNIVERS, 2);
             EXPECT_FALSE(t.current()->isTweening);
             t.move(t.wx(2), t.wy(2));
             t.frame();
             t.up();
             t.idle();
             // During an appear: refused while it runs, made as soon as it is over.
             t.scene().next(2, 3);
             t.frame();
             t.swipeTo(400);
             t.frames(4);
             EXPECT_EQ(t.played(BACK), 0);
             // The swipe made during the appear is refused, then made once it ends, within 60
             // frames.
             ASSERT_TRUE(t.until([&] { return t.played(BACK) == 1; }, 60));
             ASSERT_TRUE(t.until([] { return G::CURRENTUNIVERS == 2; }));
             t.up();
         },
         {2, false, -1, {BACK}}},
        {"16 button up: a rise of more than 100 px between two frames returns", {1, 2},
         [](GestureTest& t) {
             t.move(10, 600);
             t.frame();
             t.move(10, 500);
             t.frame();
             // With the button up, the rise is measured between two frames: 600 to 500 is exactly
             // 100 and does not return, while 500 to 399 is 101 and does.
             EXPECT_EQ(G::CURRENTUNIVERS, 2) << "exactly 100 px";
             t.move(10, 399);
             t.frame();
             EXPECT_TRUE(t.universe(2).isTweening);
             ASSERT_TRUE(t.until([] { return G::CURRENTUNIVERS == 1; }));
         },
         {1, false, -1, {BACK}}},
        {"16b before the first release no button-up return happens", {},
         [](GestureTest& t) {
             t.scene().next(0, 1);
             t.idle();
             // No release has happened in this run yet, so the 500 px rise with the button up does
             // not return; the only sound is universe 1's music.
             ASSERT_FALSE(vantrel::utils::Input::mouseUp);
             t.move(10, 600);
             t.frame();
             t.move(10, 100);
             t.frames(3);
         },
         {1, false, -1, {"audio/music.wav"}}},
        {"17 a word dragged up past the hover height returns on release", {1, 2},
         [](GestureTest& t) {
             t.move(t.wx(2), t.wy(2) + 150);
             // While hovering, oldY follows the pointer to 150 px below the word.
             t.frame();  // hovering: oldY follows the pointer
             t.pressAt(t.wx(2), t.wy(2));
             // A press that starts a zoom leaves oldY at the hover value, so on release the
             // pointer is 160 px above that reference.
             t.move(t.wx(2), t.wy(2) - 10);
             t.frame();
             t.up();
             t.frame();  // the zoom ends, and the stale reference makes a swipe
             EXPECT_FALSE(G::ISZOOMING);
             EXPECT_TRUE(t.universe(2).isTweening);
             ASSERT_TRUE(t.until([] { return G::CURRENTUNIVERS == 1; }));
         },
         {1, false, -1, {BACK}}},
        {"18 press and release between two frames", {1, 2},
         [](GestureTest& t) {
             t.move(t.wx(2), t.wy(2));
             t.down();
             t.up();
             t.frame();
             // A press and release within one frame still set the reference and, after one more
             // frame, leave a ripple, but start no zoom.
             EXPECT_EQ(t.scene().oldY, t.wy(2));
             t.frame();
             EXPECT_EQ(t.ripples(), 1);
             EXPECT_EQ(t.current()->scale, 1);
         },
         {2, false, -1, {}}},
        {"19 other buttons, keys and the wheel do nothing", {1, 2},
         [](GestureTest& t) {
             t.move(t.wx(2), t.wy(2));
             // Only the left button presses; the right and middle buttons, keys and the wheel must
             // leave no ripple and no zoom.
             t.backend->mouseDown(platform::MouseButton::RIGHT);
             t.frame();
             t.move(t.wx(2), 600);
             t.frame();
             t.backend->mouseUp(platform::MouseButton::RIGHT);
             t.backend->mouseDown(platform::MouseButton::MIDDLE);
             t.frame();
             t.backend->mouseUp(platform::MouseButton::MIDDLE);
             t.backend->keyDown(vantrel::utils::Key::ESCAPE);
             t.backend->keyUp(vantrel::utils::Key::ESCAPE);
             t.backend->keyDown(vantrel::utils::Key::BACKSPACE);
             t.backend->wheel(-3);
             t.frames(2);
             EXPECT_EQ(t.ripples(), 0);
             EXPECT_EQ(t.current()->scale, 1);
         },
         {2, false, -1, {}}},
        {"20 a universe shown again keeps its layout and builds new texts", {1, 2, 3},
         [](GestureTest& t) {
             std::vector<std::pair<double, double>> at;
             // Keeping the old texts alive stops a new text from taking a freed address, so the
             // pointer inequality below really means new texts.
             std::vector<vantrel::graphics::TextPtr> texts;  // held, so no address is reused
             for (const auto& w : t.universe(2).leTexte) {
                 at.emplace_back(w->x, w->y);
                 texts.push_back(w->imMot);
             }
             t.swipeTo(450);
             t.up();
             ASSERT_TRUE(t.until([] { return G::CURRENTUNIVERS == 2; }));
             t.idle();
             for (std::size_t i = 0; i < at.size(); ++i) {
                 const auto& w = *t.universe(2).leTexte[i];
                 EXPECT_EQ(w.x, at[i].first);
                 EXPECT_EQ(w.y, at[i].second);
                 EXPECT_NE(w.imMot, texts[i]);
             }
         },
         {2, false, -1, {BACK}}},
        {"21 the music goes on after a return from universe 1", {1},
         [](GestureTest& t) {
             // The first opening of universe 1 started the music; reopening it must neither play
             // it again nor stop its voice.
             EXPECT_EQ(t.played("audio/music.wav"), 1);
             t.swipeTo(450);
             t.up();
             ASSERT_TRUE(t.until([] { return G::CURRENTUNIVERS == 0; }));
             t.idle();
             t.openPath({1});
             EXPECT_TRUE(SoundManager::zik->get_playing());
             EXPECT_EQ(t.played("audio/music.wav"), 1);
             for (const auto& p : t.backend->audio().plays()) {
                 if (p.info.sound == "audio/music.wav") {
                     EXPECT_FALSE(p.voice->stopped());
                 }
             }
         },
         {1, false, -1, {BACK, ON}}},
        // A forced resize rescales the screen: the resting pointer's scene y jumps from 600
        // to 480 with no input, which is no flick.
        {"22 a resize with the pointer resting is no swipe", {1, 2},
         [](GestureTest& t) {
             t.move(10, 600);
             t.frames(2);
             // A 600 × 800 window scales scene y by 0.8, so the resting pointer's y moves from 600
             // to 480 with no input.
             t.backend->resizeWindow(600, 800);
             t.frames(3);
             EXPECT_EQ(t.scene().oldY, 480);
         },
         {2, false, -1, {}}},
        {"23 nor with the button held still", {1, 2},
         [](GestureTest& t) {
             t.pressAt(10, 600);
             t.backend->resizeWindow(600, 800);
             t.frames(3);
             t.up();
             t.frame();
         },
         {2, false, -1, {}}},
        {"24 after a resize a real rise of 130 window px (104 scene px) returns", {1, 2},
         [](GestureTest& t) {
             // The rise from 700 to 570 is 130 window px, which is 104 scene px at 0.8, more than
             // the 100 needed to return.
             t.move(10, 700);
             t.frame();
             t.backend->resizeWindow(600, 800);
             t.frame();
             t.move(10, 570);
             t.frame();
             EXPECT_TRUE(t.universe(2).isTweening);
             ASSERT_TRUE(t.until([] { return G::CURRENTUNIVERS == 1; }));
         },
         {1, false, -1, {BACK}}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row begins a fresh run with its statics reset.
        start();
        if (row.launch) {
            launched();
            openPath(row.path);
            // Ripples left from the path are waited out, so each row counts only the ones its own
            // gesture makes.
            ASSERT_TRUE(until([&] { return ripples() == 0; }));  // the gesture's own are counted
        }
        const std::size_t before = sounds().size();
        row.gesture(*this);
        // An assertion that fails inside the gesture leaves only the lambda, so the whole test
        // stops here rather than checking stale state.
        if (HasFatalFailure()) return;
        EXPECT_EQ(G::CURRENTUNIVERS, row.expect.current);
        EXPECT_EQ(G::ISZOOMING, row.expect.zooming);
        EXPECT_EQ(G::IDCLICKED, row.expect.idClicked);
        EXPECT_EQ(soundsSince(before), row.expect.sounds);
        // No row may leave a pending next universe.
        EXPECT_FALSE(G::NEXT);
    }
}

}  // namespace
