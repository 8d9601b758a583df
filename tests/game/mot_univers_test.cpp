/*
 * Tests for words (Mot) and universes (Univers) as the scene draws them. MotTest starts from a
 * launched game with universe 0 removed, so each word is checked alone on the page. It adds a word
 * and runs one frame to make it join, then measures the word's drawing as the bounding box of
 * pixels that differ from the background. UniversTest runs on a fresh game and checks several
 * things: scale and alpha found by name through reflection, the drag-zoom formula, a press on a
 * word at the top edge, how a zoom spreads scale and alpha over the words, and that the layout
 * runs only on a universe's first update.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>

#include "core/reflect.hpp"
#include "game_kit.hpp"

namespace {

using game_kit::GameTest;
using vantrel::graphics::atlas::AtlasData;

// Bounding box of the pixels that differ from the page.
struct Box {
    // Starting values that any real pixel pulls inward; right stays -1 until a pixel is found,
    // which is what empty() tests.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    // Lowest blue byte (p & 0xFF) among the differing pixels; 255 when there are none.
    int darkest = 255;
    bool empty() const { return right < 0; }
};

struct MotTest : GameTest {
    void SetUp() override {
        GameTest::SetUp();
        launched();
        // Removing universe 0 and running a frame leaves no words drawn when each test begins.
        scene().remove(scene().arrUnivers[0]);  // a clean page
        frame();
    }
    // The text graphic only exists after the word has joined and a frame has run; before that,
    // imMot is empty.
    std::shared_ptr<Mot> join(std::shared_ptr<Mot> w) {
        scene().add(w);
        frame();
        return w;
    }
    // Scans the half-open box [x0,x1)×[y0,y1), clipped to the 384×640 stage; right and bottom are
    // exclusive (x + 1, y + 1).
    Box ink(int x0, int y0, int x1, int y1) const {
        Box b;
        for (int y = std::max(0, y0); y < std::min(640, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(384, x1); ++x) {
                const std::uint32_t p = pixel(x, y);
                // Pixels within 24 of the page count as page, so faint edge pixels do not widen
                // the box.
                if (game_kit::near(p, bg(x, y), 24)) continue;
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x + 1);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y + 1);
                b.darkest = std::min(b.darkest, static_cast<int>(p & 0xFF));
            }
        return b;
    }
};

TEST_F(MotTest, JoiningBuildsTheTextInItsColourAndTakesItsFrameAsHitbox) {
    struct Case {
        std::shared_ptr<Mot> word;
        std::string text;
        int size;
        int color;
    };
    // Cases with -1 as the first constructor argument expect 0x454545 and the others black; a
    // default Mot draws "######" at size 16.
    const Case cases[] = {
        {std::make_shared<Mot>(5, 3, "star", 24), "star", 24, 0x000000},
        {std::make_shared<Mot>(-1, 1, "the", 24), "the", 24, 0x454545},
        {std::make_shared<Mot>(-1, 0, "", 24), "", 24, 0x454545},
        {std::make_shared<Mot>(2, 0, "VELDRIM", 130), "VELDRIM", 130, 0x000000},
        {std::make_shared<Mot>(), "######", 16, 0x454545},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Mot& w = *c.word;
        EXPECT_FALSE(w.imMot);
        join(c.word);
        ASSERT_TRUE(w.imMot);
        EXPECT_EQ(w.imMot->get_text(), c.text);
        EXPECT_EQ(w.imMot->get_size(), c.size);
        EXPECT_EQ(w.imMot->get_color(), c.color);
        EXPECT_EQ(w.get_graphic(), w.imMot);
        EXPECT_EQ(w.get_type(), "mot");
        EXPECT_TRUE(w.collidable);
        EXPECT_GT(w.width, 0);
        EXPECT_GT(w.height, 0);
        EXPECT_EQ(w.width, w.imMot->get_width());
        EXPECT_EQ(w.height, w.imMot->get_height());
        EXPECT_EQ(w.originX, w.width / 2);
        EXPECT_EQ(w.originY, w.height / 2);
        EXPECT_EQ(w.imMot->originX, w.width / 2);
        // The colour is fixed when the word joins.
        w.link = w.link == -1 ? 7 : -1;
        frame();
        EXPECT_EQ(w.imMot->get_color(), c.color);
        // Removing the word and running a frame gives the next case an empty page.
        scene().remove(c.word);
        frame();
    }
}

TEST_F(MotTest, ZoomScalesTheTextAboutItsCentreButNotItsHitbox) {
    auto w = join(std::make_shared<Mot>(1, 0, "mm", 24));
    w->setPosition(192, 300);
    frame();
    // The band from y 200 to 400 holds the whole word placed at y 300, both plain and at double
    // size.
    const Box plain = ink(0, 200, 384, 400);
    ASSERT_FALSE(plain.empty());
    // At full opacity the text is drawn close to black.
    EXPECT_LT(plain.darkest, 40);

    // Scale 2 with alpha 0.5.
    w->zoom(2.0, 0.5);
    frame();
    const Box big = ink(0, 200, 384, 400);
    // Twice the plain width and height within 3 px, with the same centre within 2 px, so the zoom
    // grows about the centre.
    EXPECT_NEAR(big.right - big.left, 2 * (plain.right - plain.left), 3);
    EXPECT_NEAR(big.bottom - big.top, 2 * (plain.bottom - plain.top), 3);
    EXPECT_NEAR((big.left + big.right) / 2.0, (plain.left + plain.right) / 2.0, 2);
    EXPECT_NEAR((big.top + big.bottom) / 2.0, (plain.top + plain.bottom) / 2.0, 2);
    EXPECT_NEAR(big.darkest, bg(192, 300) / 2 & 0xFF, 12) << "half opacity over the page";
    // Presses are tested against the unzoomed frame.
    EXPECT_TRUE(w->collidePoint(w->x, w->y, 192, 300));
    // A point just inside the zoomed ink but outside the unzoomed frame must miss.
    EXPECT_FALSE(w->collidePoint(w->x, w->y, big.left + 1, 300));

    w->zoom(1.5);
    frame();
    EXPECT_TRUE(ink(0, 200, 384, 400).empty()) << "an omitted alpha is 0";
}

// A word joining again builds a new text; the old one gives back its tile sheet.
TEST_F(MotTest, RejoiningReleasesTheReplacedText) {
    auto w = join(std::make_shared<Mot>(-1, 0, "tide", 24));
    // The atlas count is taken after the first join; fifty rejoins must leave it unchanged.
    const auto atlases = AtlasData::_atlases.size();
    // A weak pointer keeps the test from holding the first text alive.
    std::weak_ptr<vantrel::graphics::Text> first = w->imMot;
    for (int i = 0; i < 50; ++i) {
        scene().remove(w);
        frame();
        scene().add(w);
        frame();
    }
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(AtlasData::_atlases.size(), atlases);
}

struct UniversTest : GameTest {};

TEST_F(UniversTest, ScaleAndAlphaArePlainFieldsByName) {
    frame();
    Univers& u = universe(3);
    for (const char* name : {"scale", "alpha"}) {
        SCOPED_TRACE(name);
        const auto* m = vantrel::reflect::find(u, name);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->stored);
        EXPECT_TRUE(vantrel::reflect::set(u, name, vantrel::Value(2.5)));
    }
    EXPECT_EQ(u.scale, 2.5);
    EXPECT_EQ(u.alpha, 2.5) << "stored as given, nothing behind it";
    EXPECT_EQ(u.className(), "Univers");
    EXPECT_EQ(word(3, 0).className(), "Mot");
    EXPECT_EQ(scene().className(), "MainScene");
}

// 5 × py ÷ y − 4 below the word's centre line, 1 above it; a word at or above the top edge
// gives no zoom at all instead of an infinite or mirrored one.
TEST_F(UniversTest, DragZoomFollowsThePointerBelowTheWord) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double py, y, zoom;
    };
    // For example, 225 over 140 gives 5 × 225 ÷ 140 − 4 = 8.0357… − 4 = 4.0357…; 130 over 140 lies
    // above the centre and gives 1; a y of 0, below 0 or NaN gives 1.
    const Case cases[] = {
        {140, 140, 1},   {130, 140, 1}, {224, 140, 4},     {225, 140, 4.0357142857142856},
        {393, 246, 3.9878048780487805}, {394, 246, 4.0081300813008127}, {0, 140, 1},
        {300, 0, 1},     {0, 0, 1},     {300, -20, 1},     {-50, -20, 1}, {300, nan, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.py) + " over " + std::to_string(c.y));
        EXPECT_DOUBLE_EQ(Univers::dragZoom(c.py, c.y), c.zoom);
    }
}

TEST_F(UniversTest, AWordPressedAtTheTopEdgeNeverZoomsNorOpens) {
    launched();
    for (double y : {0.0, -20.0}) {
        SCOPED_TRACE(y);
        Mot& w = word(0, 0);
        const double keepY = w.y;
        // The word is moved to y 0 or −20; the press at y 5 then lies below its centre line.
        w.setPosition(w.x, y);
        pressAt(std::floor(w.x), 5);
        // The press starts a zoom and records the word's y.
        ASSERT_TRUE(G::ISZOOMING);
        EXPECT_EQ(G::CLICKEDYPOSITION, y);
        // Dragging down anywhere, even to the stage bottom, must leave scale and alpha at 1.
        for (double py : {100.0, 400.0, 639.0}) {
            move(std::floor(w.x), py);
            frame();
            EXPECT_EQ(current()->scale, 1);
            EXPECT_EQ(w.imMot->get_scale(), 1);
            EXPECT_EQ(w.imMot->get_alpha(), 1);
        }
        EXPECT_EQ(G::CURRENTUNIVERS, 0);
        up();
        frame();
        EXPECT_FALSE(G::ISZOOMING);
        // The original y is restored, so the next pass starts from the same word.
        w.setPosition(w.x, keepY);
    }
    EXPECT_TRUE(sounds().size() == 1) << "nothing but the start sound";
}

TEST_F(UniversTest, ZoomDistributesScaleAndAlpha) {
    launched();
    // Moves from universe 0 to 2 and waits for the transition to settle before zooming.
    scene().next(0, 2);
    idle();
    Univers& u = *current();
    struct Case {
        double s, others, otherAlpha;
    };
    // The pressed word (IDCLICKED 5) takes s at alpha 1. The other words take s ÷ 2, but never
    // less than 1, with alpha 1 ÷ s, never above 1. For example, s = 1.8 gives 0.9 → 1 and alpha
    // 0.555…, and s = 0.6 gives 0.3 → 1 and alpha 1.
    const Case cases[] = {{3, 1.5, 1 / 3.0}, {1.8, 1, 1 / 1.8}, {2, 1, 0.5}, {1, 1, 1}, {0.6, 1, 1}};
    G::IDCLICKED = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        u.zoom(c.s);
        EXPECT_EQ(u.scale, c.s);
        for (const auto& w : u.leTexte) {
            const bool pressed = w->id == 5;
            EXPECT_DOUBLE_EQ(w->imMot->get_scale(), pressed ? c.s : c.others);
            EXPECT_DOUBLE_EQ(w->imMot->get_alpha(), pressed ? 1 : c.otherAlpha);
        }
    }
    // With no word pressed, zoom(1) resets every word before the visibility checks.
    G::IDCLICKED = -1;
    u.zoom(1);
    u.makeVisible(false);
    EXPECT_FALSE(u.visible);
    for (const auto& w : u.leTexte) EXPECT_EQ(w->imMot->get_alpha(), 0);
    u.makeVisible();
    EXPECT_TRUE(u.visible);
    for (const auto& w : u.leTexte) EXPECT_EQ(w->imMot->get_alpha(), 1);
}

// The layout runs on the first update only; the last word is never placed.
TEST_F(UniversTest, LayoutRunsOnceAndLeavesTheNoteAtTheCorner) {
    launched();
    // Each of these universes has two words: one word and the note.
    for (int id : {11, 22, 23}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(universe(id).first);
        // Each is reached from whichever universe is current, so its first update happens while it
        // is shown.
        scene().next(G::CURRENTUNIVERS, id);
        idle();
        Univers& u = universe(id);
        EXPECT_FALSE(u.first);
        ASSERT_EQ(u.leTexte.size(), 2u);
        EXPECT_EQ(u.leTexte[0]->y, 246);
        EXPECT_EQ(u.leTexte[0]->x, 25 + u.leTexte[0]->width / 2.0);
        EXPECT_EQ(u.leTexte[1]->x, 0);
        EXPECT_EQ(u.leTexte[1]->y, 0);
        EXPECT_EQ(u.x, 25);
        EXPECT_EQ(u.y, 246);
    }
    // Shown again after another universe: the same places, even though the words moved.
    word(11, 0).setPosition(50, 60);
    // Universe 11's first flag is already false, so the hand-set place must survive.
    scene().next(G::CURRENTUNIVERS, 11);
    idle();
    EXPECT_EQ(word(11, 0).x, 50);
    EXPECT_EQ(word(11, 0).y, 60);
    EXPECT_EQ(universe(11).y, 25) << "its origin is reset on joining, the layout is not run";
}

}  // namespace
