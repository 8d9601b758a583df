// The paused console's debug view: entity lists, outlines, selection, dragging, panning,
// stepping and the read-out; and the layer list beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/object.hpp"
#include "core/reflect.hpp"
#include "engine/debug/console_kit.hpp"
#include "engine/graphic.hpp"
#include "engine/masks/circle.hpp"
#include "engine/zod.hpp"

namespace {

using namespace console_kit;
using platform::Graphics;
using vantrel::ZOD;
using vantrel::debug::Console;
using vantrel::debug::LayerList;
using Op = Graphics::Op;

/// One drawn shape of the overlay with the line colour it was drawn in.
struct Shape {
    // Rects fill v0–v3 with x, y, width and height; circles fill v0–v2 with x, y and radius and
    // leave v3 at 0.
    Op op;
    std::uint32_t color;
    double v0, v1, v2, v3;
};

// Walks the sprite's command list in order and keeps the colour of the latest LineStyle, so each
// Rect or Circle is tagged with the colour in effect when it was drawn; shapes before any style
// get 0, and all other commands are skipped.
std::vector<Shape> shapes(const platform::Sprite& s) {
    std::vector<Shape> out;
    std::uint32_t color = 0;
    for (const auto& c : s.graphics().commands()) {
        if (const auto* style = std::get_if<Graphics::LineStyle>(&c)) color = style->color;
        else if (const auto* r = std::get_if<Graphics::Rect>(&c)) out.push_back({Op::Rect, color, r->x, r->y, r->width, r->height});
        else if (const auto* o = std::get_if<Graphics::Circle>(&c)) out.push_back({Op::Circle, color, o->x, o->y, o->radius, 0});
    }
    return out;
}

// Counts the shapes that match both the op and the colour, so a white rect is not counted as a
// green one.
int count(const std::vector<Shape>& list, Op op, std::uint32_t color) {
    return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const Shape& s) { return s.op == op && s.color == color; }));
}

// a, b and c are set only by pausedWithThree; tests that add their own probes leave them empty or
// reuse them.
struct DebugView : ConsoleTest {
    std::shared_ptr<scene_kit::Probe> a, b, c;
    /// a (50, 100) and b (100, 100) near each other, c (200, 300) apart; paused.
    void pausedWithThree() {
        startEnabled();
        a = addProbe("a", 50, 100);
        b = addProbe("b", 100, 100);
        c = addProbe("c", 200, 300);
        // The toggle pauses the running game and builds the console's lists; every later step
        // assumes the paused view.
        toggle();
        ASSERT_TRUE(console()._paused);
    }
    // Returned by reference, so each call sees the console's live selection rather than a
    // snapshot.
    std::vector<vantrel::EntityPtr>& selected() { return console().SELECT_LIST; }
};

TEST_F(DebugView, SelectDragSelectAllAndResume) {
    pausedWithThree();
    Console& k = console();
    // Each on-screen entity gets a green outline rect and a red origin circle: three entities give
    // three of each.
    EXPECT_EQ(k.SCREEN_LIST.size(), 3u);
    auto outlines = shapes(*k._entScreen);
    EXPECT_EQ(count(outlines, Op::Rect, 0x00FF00), 3);
    EXPECT_EQ(count(outlines, Op::Circle, 0xFF0000), 3);

    // Rubber band over a and b.
    pressAt(40, 90);
    // A press on empty space with no modifier starts a band; the band from (40, 90) to (130, 130)
    // covers a (50, 100) and b (100, 100) but not c (200, 300).
    EXPECT_TRUE(k._selecting);
    moveTo(130, 130);
    EXPECT_EQ(shapes(*k._entSelect).size(), 1u) << "the band is drawn while the button is down";
    release();
    EXPECT_FALSE(k._selecting);
    EXPECT_TRUE(shapes(*k._entSelect).empty());
    ASSERT_EQ(selected().size(), 2u);
    EXPECT_TRUE(holds(selected(), a) && holds(selected(), b));
    outlines = shapes(*k._entScreen);
    EXPECT_EQ(count(outlines, Op::Rect, 0xFFFFFF), 2) << "selected outlines turn white";
    EXPECT_EQ(count(outlines, Op::Circle, 0xFFFFFF), 2);

    // Shift-drag by (5, 3).
    hold(kShift);
    // With Shift held, a press anywhere drags the selection instead of starting a band; moving by
    // (5, 3) takes a from (50, 100) to (55, 103) and b to x 105, while the unselected c stays at
    // 200.
    pressAt(300, 400);
    EXPECT_TRUE(k._dragging);
    moveTo(305, 403);
    release();
    letGo(kShift);
    EXPECT_FALSE(k._dragging);
    EXPECT_EQ(a->x, 55);
    EXPECT_EQ(a->y, 103);
    EXPECT_EQ(b->x, 105);
    EXPECT_EQ(c->x, 200);

    // The first A selects every listed entity and the second clears them all.
    tap(kKeyA, 'a');
    EXPECT_EQ(selected().size(), 3u);
    tap(kKeyA, 'a');
    EXPECT_TRUE(selected().empty());
    // Resuming empties all three lists, so nothing from the pause outlives it.
    toggle();
    EXPECT_TRUE(k.ENTITY_LIST.empty() && k.SCREEN_LIST.empty() && k.SELECT_LIST.empty());
}

TEST_F(DebugView, AClickSelectsByTheOriginBoxAndReversedBandsMatch) {
    pausedWithThree();
    Console& k = console();
    // A click 3 pixels from a's origin: the 1 × 1 rectangle meets its 6 × 6 box.
    pressAt(52, 102);
    release();
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(selected()[0], a);
    pressAt(56, 100);  // outside the box
    release();
    EXPECT_TRUE(selected().empty());

    // The backward band starts at the far corner with a negative size; it spans the same area as
    // the forward one, so both must select the same entities.
    platform::Rectangle forward(40, 90, 90, 40), backward(130, 130, -90, -40);
    k.selectEntities(forward);
    const auto first = selected();
    k.selectEntities(backward);
    EXPECT_EQ(selected(), first);
    EXPECT_EQ(backward, platform::Rectangle(40, 90, 90, 40)) << "normalised in place";
}

TEST_F(DebugView, ControlTogglesInsideAndKeepsTheRest) {
    pausedWithThree();
    tap(kKeyA, 'a');
    ASSERT_EQ(selected().size(), 3u);
    hold(kControl);
    // Control with a band from (95, 95) to (110, 110) covers only b: it flips b out and leaves a
    // and c selected.
    pressAt(95, 95);
    moveTo(110, 110);
    release();
    letGo(kControl);
    EXPECT_EQ(selected().size(), 2u);
    EXPECT_FALSE(holds(selected(), b));
    EXPECT_TRUE(holds(selected(), a) && holds(selected(), c));
}

TEST_F(DebugView, AHiddenLayerIsNeitherDrawnNorSelectableButCounted) {
    startEnabled();
    // a is on layer 0 and b on layer 3; hiding layer 3 keeps b off SCREEN_LIST and out of the
    // outlines, yet LAYER_LIST still counts it, so the layer row keeps its entry.
    a = addProbe("a", 50, 100, 20, 20, 0);
    b = addProbe("b", 100, 100, 20, 20, 3);
    scene->showLayer(3, false);
    toggle();
    Console& k = console();
    EXPECT_EQ(k.SCREEN_LIST.size(), 1u);
    EXPECT_EQ(k.LAYER_LIST.at(3), 1);
    EXPECT_EQ(count(shapes(*k._entScreen), Op::Circle, 0xFF0000), 1);
    tap(kKeyA, 'a');
    EXPECT_EQ(selected(), std::vector<vantrel::EntityPtr>{a});
    // Its row shows the hidden box.
    auto& row = *k._layerList->_labels.at(3);
    EXPECT_FALSE(row.display);
    EXPECT_TRUE(k._layerList->_labels.at(3)->contains(row.inactive.get()));
}

TEST_F(DebugView, AZeroSizeEntityShowsOnlyItsOrigin) {
    startEnabled();
    // With width 0 the console draws neither the outline rect nor the mask circle, only the red
    // origin circle of radius 3 at (50, 100), even though a mask is set.
    auto e = addProbe("a", 50, 100, 20, 20);
    e->set_mask(std::make_shared<vantrel::masks::Circle>(8));
    e->width = 0;
    toggle();
    Console& k = console();
    auto drawn = shapes(*k._entScreen);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].op, Op::Circle);
    EXPECT_EQ(drawn[0].v0, 50);
    EXPECT_EQ(drawn[0].v1, 100);
    EXPECT_EQ(drawn[0].v2, 3);
}

TEST_F(DebugView, MasksAreDrawnInBlueUnlessTurnedOff) {
    startEnabled();
    auto e = addProbe("a", 50, 100, 20, 20);
    e->set_mask(std::make_shared<vantrel::masks::Circle>(8));
    // The hitbox is set so the mask has an area to show within; the blue circle is the mask
    // outline.
    e->setHitbox(20, 20, 0, 0);
    toggle();
    Console& k = console();
    EXPECT_EQ(count(shapes(*k._entScreen), Op::Circle, 0x0000FF), 1);
    // Turning debug drawing off redraws at once, with no frame needed, and the blue circle is
    // gone.
    k.set_debugDraw(false);
    EXPECT_EQ(count(shapes(*k._entScreen), Op::Circle, 0x0000FF), 0);
}

TEST_F(DebugView, ScrollFactorsShiftTheOutlineButNotTheSelectionBox) {
    startEnabled();
    auto e = addProbe("a", 100, 100);
    auto graphic = std::make_shared<vantrel::Graphic>();
    // With scroll factors of 0.5 and a camera at (40, 20), the outline sits at 100 − 40 × 0.5 = 80
    // and 100 − 20 × 0.5 = 90.
    graphic->scrollX = graphic->scrollY = 0.5;
    e->set_graphic(graphic);
    ZOD::camera->x = 40;
    ZOD::camera->y = 20;
    toggle();
    Console& k = console();
    auto drawn = shapes(*k._entScreen);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].v0, 100 - 20);  // rect: x − camera × 0.5
    EXPECT_EQ(drawn[0].v1, 100 - 10);
    EXPECT_EQ(drawn[1].v0, 80);  // origin circle
    // The selection box sits at the plain camera offset: (60, 80).
    pressAt(61, 81);
    release();
    EXPECT_EQ(selected().size(), 1u);
    pressAt(81, 91);
    release();
    EXPECT_TRUE(selected().empty());
}

TEST_F(DebugView, ShiftArrowsMoveTheSelectionOrPanTheCamera) {
    pausedWithThree();
    hold(kShift);
    // With nothing selected, one tap pans the camera by one unit.
    tap(39);  // right: nothing selected, so the camera pans one unit per step held
    EXPECT_EQ(ZOD::camera->x, 1);
    hold(40);
    // Holding the key for three frames pans y by 3, one unit per frame held.
    frames(3);
    letGo(40);
    EXPECT_EQ(ZOD::camera->y, 3);
    letGo(kShift);
    tap(kKeyA, 'a');
    hold(kShift);
    // With a selection, each press moves every selected entity by one unit: a goes from (50, 100)
    // to (49, 99) and c to x 199.
    tap(37);  // left: each selected entity moves one unit per press
    tap(38);
    letGo(kShift);
    EXPECT_EQ(a->x, 49);
    EXPECT_EQ(a->y, 99);
    EXPECT_EQ(c->x, 199);
    EXPECT_EQ(ZOD::camera->x, 1) << "the camera stays";
}

TEST_F(DebugView, ShiftDragWithNothingSelectedPansAgainstThePointer) {
    pausedWithThree();
    hold(kShift);
    pressAt(300, 300);
    // The pointer moves by (−10, −5) twice, (−20, −10) in all, and the camera moves by the
    // opposite, (20, 10).
    moveTo(290, 295);
    moveTo(280, 290);
    release();
    letGo(kShift);
    EXPECT_EQ(ZOD::camera->x, 20);
    EXPECT_EQ(ZOD::camera->y, 10);
    EXPECT_FALSE(console()._panning);
}

// The toggle key pressed with the button still down resumes the game mid-gesture; the
// button comes up while it runs. At the next pause, moving the pointer alone must move,
// select and draw nothing: leaving the pause ended the gesture.
struct CutGesture : DebugView {
    // The first toggle resumes while the button is still down; the release and the Shift release
    // happen while the game runs, so the console never sees them as part of the pause.
    void resumeMidGestureAndPauseAgain() {
        toggle();
        ASSERT_FALSE(console()._paused);
        EXPECT_TRUE(shapes(*console()._entSelect).empty()) << "no band left over the running game";
        release();
        letGo(kShift);
        toggle();
        ASSERT_TRUE(console()._paused);
        // Two pointer moves after the new pause: if the old gesture lived on, these would pan,
        // drag or draw a band.
        moveTo(200, 400);
        moveTo(220, 430);
    }
};

TEST_F(CutGesture, APanEndsWithThePause) {
    pausedWithThree();
    hold(kShift);
    pressAt(300, 300);
    moveTo(290, 295);
    // The first move of (−10, −5) has already panned the camera to (10, 5).
    ASSERT_EQ(ZOD::camera->x, 10);
    resumeMidGestureAndPauseAgain();
    EXPECT_FALSE(console()._panning);
    EXPECT_EQ(ZOD::camera->x, 10);
    EXPECT_EQ(ZOD::camera->y, 5);
    toggle();
    // One running frame shows the resumed game keeps the camera the pan left.
    frame();
    EXPECT_EQ(ZOD::camera->x, 10) << "the game resumes with the camera where the pan left it";
}

TEST_F(CutGesture, ABandEndsWithThePause) {
    pausedWithThree();
    pressAt(40, 90);
    moveTo(130, 130);
    ASSERT_FALSE(shapes(*console()._entSelect).empty());
    resumeMidGestureAndPauseAgain();
    EXPECT_FALSE(console()._selecting);
    EXPECT_TRUE(shapes(*console()._entSelect).empty()) << "no phantom band follows the pointer";
    EXPECT_TRUE(selected().empty());
}

TEST_F(CutGesture, ADragEndsWithThePauseAndTheNextBandSelects) {
    pausedWithThree();
    // A band from (40, 90) to (60, 110) covers only a.
    drag(40, 90, 60, 110);
    ASSERT_EQ(selected().size(), 1u);
    hold(kShift);
    pressAt(55, 105);
    moveTo(65, 115);
    // A Shift-drag of (10, 10) has moved a from 50 to 60 before the cut.
    ASSERT_EQ(a->x, 60);
    resumeMidGestureAndPauseAgain();
    EXPECT_FALSE(console()._dragging);
    EXPECT_EQ(a->x, 60);
    // After the cut, a plain press must start a new band, not continue the dead drag.
    drag(40, 90, 130, 130);
    EXPECT_EQ(selected().size(), 2u) << "the band selects what it covers";
    EXPECT_TRUE(holds(selected(), a) && holds(selected(), b));
}

// The play button runs the game under the paused console; a switch there to a scene with
// as many entities is still a new scene: its entities are listed, outlined and counted.
TEST_F(DebugView, ASwitchToASceneOfTheSameCountIsListedAgain) {
    pausedWithThree();
    Console& k = console();
    auto first = scene;
    // The new scene has the same entity count as the old one, so the console cannot detect the
    // switch by a change in count.
    scene = std::make_shared<vantrel::Scene>();
    std::vector<vantrel::EntityPtr> others;
    for (double x : {60, 120, 180}) others.push_back(addProbe("o", x, 200, 20, 20, 5));
    // The play button sits 25 pixels right of _butRead's x; it unpauses the engine while the
    // console stays up.
    pressAt(k._butRead->x + 25, 5);
    release();
    ASSERT_FALSE(engine->paused);
    ZOD::set_scene(scene);
    // Two frames let the scene switch take effect and the console rebuild its lists.
    frames(2);
    ASSERT_EQ(ZOD::get_scene(), scene);
    ASSERT_EQ(scene->get_count(), first->get_count());
    EXPECT_EQ(k.ENTITY_LIST.size(), 3u);
    EXPECT_EQ(k.SCREEN_LIST.size(), 3u);
    for (const auto& o : others) EXPECT_TRUE(holds(k.ENTITY_LIST, o) && holds(k.SCREEN_LIST, o));
    // All three new entities are on layer 5, so layer 0, where the old three sat, now counts none.
    EXPECT_EQ(k.LAYER_LIST[5], 3);
    EXPECT_EQ(k.LAYER_LIST[0], 0);
    EXPECT_EQ(count(shapes(*k._entScreen), Op::Circle, 0xFF0000), 3);
}

TEST_F(DebugView, StepRunsExactlyOneUpdateAndOneRender) {
    pausedWithThree();
    Console& k = console();
    scene_kit::journal().clear();
    // The step button sits 45 pixels right of _butRead's x; the journal is cleared first so only
    // the step's calls are counted.
    pressAt(k._butRead->x + 45, 5);
    release();
    frames(2);
    auto& j = scene_kit::journal();
    // Two frames pass, yet the step gives exactly one update and one render, and the engine stays
    // paused.
    EXPECT_EQ(std::count(j.begin(), j.end(), "update:a"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "render:a"), 1);
    EXPECT_TRUE(engine->paused);
}

TEST_F(DebugView, TheReadOutNamesOneSelectedEntityAndItsWatchedFields) {
    pausedWithThree();
    Console& k = console();
    moveTo(7, 9);
    // With nothing selected, the read-out shows only the pointer and the camera.
    EXPECT_EQ(k._debReadText1->get_text(), "Mouse: 7, 9\nCamera: 0, 0");
    pressAt(50, 100);
    release();
    // Clicking on a's origin selects it alone, and the read-out adds its class name and its x and
    // y.
    EXPECT_EQ(k._debReadText1->get_text(), "Mouse: 50, 100\nCamera: 0, 0\n\n- test.Probe -\n\nx: 50\ny: 100");
    // Of the three watched names only width shows up in the read-out; the frame is needed before
    // the text picks up the new watch list.
    ZOD::watch("width", "nothing", "label");
    frame();
    EXPECT_EQ(k._debReadText1->get_text(),
              "Mouse: 50, 100\nCamera: 0, 0\n\n- test.Probe -\n\nx: 50\ny: 100\nwidth: 20");
    tap(kKeyA, 'a');
    // With more than one selected, the read-out gives only the count.
    EXPECT_EQ(k._debReadText1->get_text(), "Mouse: 50, 100\nCamera: 0, 0\n\nSelected: 3");
    // The panel fits its text and reaches the window's bottom.
    EXPECT_EQ(k._debRead->y, std::trunc(640 - k._debReadText1->get_height()));
    EXPECT_GE(k._debReadText1->get_width(), 80);
}

TEST_F(DebugView, ASelectedEntityThatLeftItsSceneStaysSafe) {
    pausedWithThree();
    Console& k = console();
    tap(kKeyA, 'a');
    ASSERT_EQ(selected().size(), 3u);
    std::weak_ptr<scene_kit::Probe> gone = c;
    // c leaves the scene, and the test drops its own reference, so only the selection still holds
    // it.
    scene->remove(c);
    scene->updateLists();
    c.reset();
    frame();
    // The frame refetches SCREEN_LIST because the scene's count changed from three to two.
    EXPECT_EQ(k.SCREEN_LIST.size(), 2u) << "refetched: the count changed";
    EXPECT_EQ(selected().size(), 3u) << "kept until the selection is replaced";
    ASSERT_FALSE(gone.expired()) << "held, never dangling";
    hold(kShift);
    // Shift-right moves the selection by one and the Shift-drag by 10: a goes 50 → 51 → 61, and
    // the removed c goes 200 → 201 → 211 without harm.
    tap(39);
    hold(kShift);
    pressAt(300, 400);
    moveTo(310, 400);
    release();
    letGo(kShift);
    EXPECT_EQ(a->x, 61);
    EXPECT_EQ(gone.lock()->x, 211) << "moved harmlessly off-stage";
    EXPECT_EQ(count(shapes(*k._entScreen), Op::Circle, 0xFFFFFF), 2) << "not drawn";
    toggle();
    // Resuming clears the selection, which drops the last reference to c.
    EXPECT_TRUE(gone.expired()) << "let go once the console resumes";
}

// ---- the layer list ------------------------------------------------------------------

TEST_F(DebugView, LayerRowsFollowTheCountsInAscendingOrder) {
    // Layer 0 has a count of 0 and gets no row; the others are sorted ascending with rows 20 apart
    // from y 5, and the Masks row follows at 45.
    start();
    LayerList list;
    list.set({{10, 2}, {-5, 1}, {0, 0}});
    ASSERT_EQ(list._labels.size(), 2u);
    EXPECT_EQ(list._labels.at(-5)->label->get_text(), "Layer -5 [1]");
    EXPECT_EQ(list._labels.at(-5)->y, 5);
    EXPECT_EQ(list._labels.at(10)->label->get_text(), "Layer 10 [2]");
    EXPECT_EQ(list._labels.at(10)->y, 25);
    ASSERT_TRUE(list._maskLabel);
    EXPECT_EQ(list._maskLabel->label->get_text(), "Masks");
    EXPECT_EQ(list._maskLabel->y, 45);
    EXPECT_EQ(list._labels.at(10)->x, 6);
    EXPECT_EQ(list._labels.at(10)->label->x, 24);
    EXPECT_EQ(std::string(list._labels.at(10)->className()), "com.vantrel.debug.LayerLabel");
    auto& row = *list._labels.at(10);
    // Setting display through reflection swaps the row's child to the inactive box.
    EXPECT_TRUE(vantrel::reflect::set(row, "display", vantrel::Value(false)));
    EXPECT_TRUE(row.contains(row.inactive.get()));
    EXPECT_EQ(vantrel::reflect::get(row, "layer"), vantrel::Value(10));
    // A rebuild starts from no rows and keeps the one "Masks" row.
    auto masks = list._maskLabel;
    // Rebuilding with one layer keeps the same Masks row object and moves it up to y 25.
    list.set({{3, 1}});
    EXPECT_EQ(list._labels.size(), 1u);
    EXPECT_EQ(list._maskLabel, masks);
    EXPECT_EQ(list._maskLabel->y, 25);
    EXPECT_EQ(list.numChildren(), 3) << "clip, one row, masks";
    // layerSort gives a − b: −5 − 10 = −15; the maximum int minus the minimum int would overflow,
    // so it is clamped to the maximum.
    EXPECT_EQ(LayerList::layerSort(-5, 10), -15);
    EXPECT_EQ(LayerList::layerSort(2147483647, -2147483647 - 1), 2147483647) << "clamped, not overflowed";
}

TEST_F(DebugView, ClickingALayerRowHidesAndShowsTheLayer) {
    startEnabled();
    a = addProbe("a", 50, 100, 20, 20, 0);
    b = addProbe("b", 100, 100, 20, 20, 2);
    toggle();
    Console& k = console();
    auto row = k._layerList->_labels.at(2);
    // 40 pixels into the row lands on its text, 8 pixels down lands mid-row; both offsets are
    // added to the list's own position.
    const double rowX = k._layerList->x + row->x + 40, rowY = k._layerList->y + row->y + 8;
    scene_kit::journal().clear();
    pressAt(rowX, rowY);
    release();
    EXPECT_FALSE(row->display);
    EXPECT_TRUE(row->contains(row->inactive.get()));
    EXPECT_FALSE(row->contains(row->active.get()));
    // Hiding layer 2 redraws the scene at once: the journal shows a rendered and b skipped, and b
    // leaves SCREEN_LIST and the outlines.
    EXPECT_FALSE(scene->layerVisible(2));
    auto& j = scene_kit::journal();
    EXPECT_NE(std::find(j.begin(), j.end(), "render:a"), j.end()) << "the scene redrew";
    EXPECT_EQ(std::find(j.begin(), j.end(), "render:b"), j.end()) << "without the layer";
    EXPECT_EQ(k.SCREEN_LIST.size(), 1u);
    EXPECT_EQ(count(shapes(*k._entScreen), Op::Circle, 0xFF0000), 1);
    tap(kKeyA, 'a');
    EXPECT_EQ(selected(), std::vector<vantrel::EntityPtr>{a});

    // Back on through the check box rather than the text.
    pressAt(k._layerList->x + row->x + 8, rowY);
    release();
    EXPECT_TRUE(row->display);
    EXPECT_TRUE(scene->layerVisible(2));
    EXPECT_EQ(k.SCREEN_LIST.size(), 2u);
}

TEST_F(DebugView, TheMasksRowSwitchesMaskDrawing) {
    startEnabled();
    auto e = addProbe("a", 50, 100);
    e->set_mask(std::make_shared<vantrel::masks::Circle>(8));
    e->setHitbox(20, 20, 0, 0);
    toggle();
    Console& k = console();
    auto& masks = *k._layerList->_maskLabel;
    // 30 pixels into the Masks row lands on its text; each click flips debugDraw and the row's
    // display together.
    const double x = k._layerList->x + masks.x + 30, y = k._layerList->y + masks.y + 8;
    pressAt(x, y);
    release();
    EXPECT_FALSE(k.debugDraw);
    EXPECT_FALSE(masks.display);
    EXPECT_EQ(count(shapes(*k._entScreen), Op::Circle, 0x0000FF), 0);
    pressAt(x, y);
    release();
    EXPECT_TRUE(k.debugDraw);
    EXPECT_EQ(count(shapes(*k._entScreen), Op::Circle, 0x0000FF), 1);
}

TEST_F(DebugView, RowsBelowThePanelAreClipped) {
    start();
    LayerList list;
    std::map<std::int32_t, std::int32_t> counts;
    for (int i = 0; i < 20; ++i) counts[i] = 1;
    // Twenty rows put the Masks row at 5 + 20 × 20 = 405, below the clip mask's height of 400, so
    // it is hidden by the clip.
    list.set(counts);
    EXPECT_EQ(list._maskLabel->y, 405);
    ASSERT_TRUE(list.mask);
    EXPECT_EQ(list.mask->get_height(), 400);
    EXPECT_EQ(list.get_width(), 250);
}

}  // namespace
