/*
 * Exercises the Grid mask through its public calls and compares each result with literal cell
 * texts, counts and flags. Each fixture test starts from engine statics rebuilt by MaskTest, puts
 * grids on entities through carrying, and reads cells back through cellsOf, so most expectations
 * are plain row texts. The cases cover sizing, cell writes by index or by pixel, text and array
 * loading, box and grid collisions, the pixel mask warning and debug drawing. A reference sweep
 * written here is compared with gridHitsCells over random maps, and the last test pins the cell
 * spans of the geometry helpers.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/masks/geometry.hpp"
#include "engine/masks/grid.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/masks/pixelmask.hpp"
#include "engine/zod.hpp"
#include "mask_kit.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::masks;
using namespace mask_kit;

using GridBuild = MaskTest;
using GridCells = MaskTest;
using GridText = MaskTest;
using GridBoxes = MaskTest;
using GridPairs = MaskTest;
using GridDraw = MaskTest;

/// The cells as rows of 1 and 0.
std::string cellsOf(const Grid& g) { return g.saveToString(",", "\n", "1", "0"); }

/// A grid of 1-pixel tiles loaded from rows of 1 and 0.
std::shared_ptr<Grid> gridOf(std::int32_t columns, std::int32_t rows, const std::string& cells) {
    // With 1-pixel tiles the pixel sizes equal the cell counts, so gridOf(3, 2, ...) has exactly 3
    // columns and 2 rows.
    auto g = std::make_shared<Grid>(columns, rows, 1, 1);
    g->loadFromString(cells);
    return g;
}

TEST_F(GridBuild, ZeroSizesFailNegativeSizesActAsZero) {
    struct Sizes {
        std::int32_t w, h, tw, th;
    };
    // Each of the four sizes is zero in turn, and each must fail with the same text whichever one
    // it is.
    for (Sizes s : {Sizes{0, 10, 1, 1}, Sizes{10, 0, 1, 1}, Sizes{10, 10, 0, 1}, Sizes{10, 10, 1, 0}}) {
        EXPECT_EQ(failureOf([&] { Grid g(s.w, s.h, s.tw, s.th); }), "Illegal Grid, sizes cannot be 0.");
    }
    // A grid of 100 pixels on 16-pixel tiles has 6 columns; its box stays 100 wide.
    auto g = std::make_shared<Grid>(100, 50, 16, 16, 3, 4);
    // Carrying copies the grid's box onto the entity: the pixel sizes stay as given, and the
    // offset of 3 becomes an origin of -3.
    EntityPtr e = carrying(g);
    // Cell counts round down: 100 / 16 = 6.25 gives 6 columns, and 50 / 16 = 3.125 gives 3 rows.
    EXPECT_EQ(g->columns, 6);
    EXPECT_EQ(g->rows, 3);
    EXPECT_EQ(e->width, 100);
    EXPECT_EQ(e->height, 50);
    EXPECT_EQ(e->originX, -3);

    // Negative sizes: no cells on that axis, nothing to read, write, test or draw.
    for (Sizes s : {Sizes{-100, 50, 10, 10}, Sizes{100, 50, -10, 10}, Sizes{100, -50, 10, 10},
                    Sizes{100, 50, 10, -10}}) {
        SCOPED_TRACE(std::to_string(s.w) + " " + std::to_string(s.h) + " " + std::to_string(s.tw) + " " +
                     std::to_string(s.th));
        // A negative pixel or tile size leaves one axis with no cells, while the reported pixel
        // box stays at zero or above.
        auto n = std::make_shared<Grid>(s.w, s.h, s.tw, s.th);
        EXPECT_TRUE(n->columns == 0 || n->rows == 0);
        EXPECT_GE(n->get_width(), 0);
        EXPECT_GE(n->get_height(), 0);
        // Every write below must be ignored without error, since no cell exists to receive it.
        n->setRect(0, 0, 20, 20);
        n->loadFromString("1,1,1\n1,1,1");
        n->loadFrom2DArray({{1, 1}, {1, 1}});
        n->usePositions = true;
        n->setTile(5, 5);
        EXPECT_FALSE(n->getTile(5, 5));
        EntityPtr holder = carrying(n);
        EntityPtr box = plainBox(0, 0, 100, 100);
        // Even a 100 × 100 box over the whole area finds no cell to hit.
        EXPECT_FALSE(n->collide(box->HITBOX));
        // With position mode off, setRect(0, 0, 10, 10) fills all 10 × 10 cells, so only the empty
        // grid can be the reason for a miss.
        auto full = std::make_shared<Grid>(100, 100, 10, 10);
        full->setRect(0, 0, 10, 10);
        EntityPtr other = carrying(full);
        EXPECT_FALSE(n->collide(*full));
        EXPECT_FALSE(full->collide(*n));
        EXPECT_NO_THROW(n->clone());
        platform::Graphics drawing;
        // Nothing to draw means not even the faint cell rectangles are emitted.
        n->debugDraw(drawing, 1, 1);
        EXPECT_TRUE(drawing.empty());
    }
}

TEST_F(GridCells, IndicesPositionsRectanglesAndCopies) {
    // 48 / 16 = 3 columns and 32 / 16 = 2 rows, so valid indices are x 0..2 and y 0..1.
    auto g = std::make_shared<Grid>(48, 32, 16, 16);  // 3 × 2 cells
    // Column 3 and row 2 are one past the end and -1 is below it; none of these three writes may
    // land.
    g->setTileXY(3, 0);
    g->setTileXY(-1, 1);
    g->setTileXY(0, 2);
    EXPECT_EQ(cellsOf(*g), "0,0,0\n0,0,0") << "writes outside are ignored";
    EXPECT_FALSE(g->getTileXY(-1, 0));
    EXPECT_FALSE(g->getTileXY(3, 0));
    // checkTile reports whether an index is in range, not whether the cell is solid: (2, 1) is
    // still empty here yet answers true.
    EXPECT_FALSE(g->checkTile(0, 2));
    EXPECT_TRUE(g->checkTile(2, 1));

    // With position mode on, setTile, getTile and the rectangle calls take pixels and divide by
    // the tile size: 40 / 16 and 20 / 16 give cell (2, 1).
    g->usePositions = true;
    g->setTile(40, 20);
    EXPECT_EQ(cellsOf(*g), "0,0,0\n0,0,1") << "pixel (40, 20) is cell (2, 1)";
    // Pixel (47, 31) is the far corner of cell (2, 1): 47 / 16 and 31 / 16 both round down to that
    // cell.
    EXPECT_TRUE(g->getTile(47, 31));
    EXPECT_FALSE(g->getTile(2, 1)) << "pixel (2, 1) is cell (0, 0)";
    g->clearTile(40, 20);
    // Pixels 16..47 by 0..31 are columns 1..2 of both rows.
    g->setRect(16, 0, 32, 32);
    EXPECT_EQ(cellsOf(*g), "0,1,1\n0,1,1");
    // A 16-pixel square at (16, 16) is exactly cell (1, 1).
    g->clearRect(16, 16, 16, 16);
    EXPECT_EQ(cellsOf(*g), "0,1,1\n0,0,1");
    // Only the first piece is named, so only cell (0, 0) changes; the others keep their values.
    g->loadFromString("1");
    EXPECT_EQ(cellsOf(*g), "1,1,1\n0,0,1") << "text always addresses cells by index";

    g->usePositions = false;
    // Back to indices: columns -1..1 clip to 0..1 and rows 1..5 clip to row 1, setting (0, 1) and
    // (1, 1); (2, 1) was already set.
    g->setRect(-1, 1, 3, 5);
    EXPECT_EQ(cellsOf(*g), "1,1,1\n1,1,1") << "the part of the rectangle inside is set";
    // Clears column 1 in both rows, which gives the pattern the copy must reproduce.
    g->clearRect(1, 0, 1, 2);
    g->usePositions = true;
    // The entity gives the grid a parent, so the clone below can show that the parent is not
    // carried over.
    EntityPtr e = carrying(g, 7, 8);

    // The clone takes the cells, counts and tile sizes, but comes back with position mode off and
    // no parent.
    auto copy = g->clone();
    EXPECT_EQ(cellsOf(*copy), "1,0,1\n1,0,1");
    EXPECT_FALSE(copy->usePositions);
    EXPECT_EQ(copy->parent, nullptr);
    EXPECT_EQ(copy->columns, 3);
    EXPECT_EQ(copy->get_tileWidth(), 16);
    // Writing index (1, 0) on the copy must leave the source's cell empty.
    copy->setTileXY(1, 0);
    EXPECT_FALSE(g->getTileXY(1, 0)) << "the copy's cells are its own";

    platform::Point p;
    // For both axes (2, 1) and (1, 2) the result point comes out as (1, 2).
    g->squareProjection(platform::Point(2, 1), p);
    EXPECT_TRUE(p.equals(platform::Point(1, 2)));
    g->squareProjection(platform::Point(1, 2), p);
    EXPECT_TRUE(p.equals(platform::Point(1, 2)));
}

TEST_F(GridCells, PixelPositionsLeftOfOrAboveTheMapAreOutside) {
    // Each position is a pixel near cell (0, 0) of a fresh 3 × 2 grid of 16-pixel tiles.
    for (const PixelPosition& p : kEdgePositions) {
        SCOPED_TRACE(p.name);
        auto g = std::make_shared<Grid>(48, 32, 16, 16);  // 3 × 2 cells
        g->usePositions = true;
        const std::string first = "1,0,0\n0,0,0", none = "0,0,0\n0,0,0";
        // A negative pixel lies in no cell even when it is within a tile of the map, so only the
        // two in-cell positions write.
        g->setTile(p.x, p.y);
        EXPECT_EQ(cellsOf(*g), p.inFirstCell ? first : none) << "a write outside is ignored";
        // Cell (0, 0) is set by index so the read and the clears below have something to find.
        g->setTileXY(0, 0);
        EXPECT_EQ(g->getTile(p.x, p.y), p.inFirstCell) << "a read outside answers empty";
        // From an outside corner the 16-pixel square clears nothing, even though from (-5, 3) its
        // pixels reach x = 10 inside cell (0, 0).
        g->clearRect(p.x, p.y, 16, 16);
        EXPECT_EQ(cellsOf(*g), p.inFirstCell ? none : first);
        // A single-cell clear at an outside pixel is ignored, and at an inside one it empties cell
        // (0, 0).
        g->clearTile(p.x, p.y);
        EXPECT_EQ(cellsOf(*g), p.inFirstCell ? none : first);
    }
}

TEST_F(GridText, LoadingKeepsWhatTheTextDoesNotMention) {
    struct Case {
        const char* name;
        const char* before;
        const char* text;
        const char* columnSep;
        const char* rowSep;
        const char* after;
    };
    // Each case loads text over a 3 × 3 grid: a piece sets its cell when it reads as a number
    // above 0 and clears it otherwise, and unnamed cells keep their value.
    const Case cases[] = {
        {"an empty line is counted and leaves its row", "1,1,1\n1,1,1\n1,1,1", "1,0,1\n\n0,2", ",", "\n",
         "1,0,1\n1,1,1\n0,1,1"},
        {"an empty piece is counted and leaves its cell", "1,0,0\n0,0,0\n0,0,0", ",1", ",", "\n",
         "1,1,0\n0,0,0\n0,0,0"},
        {"letters, negatives and 0 are empty", "1,1,1\n1,1,1\n1,1,1", "abc,-1,0", ",", "\n",
         "0,0,0\n1,1,1\n1,1,1"},
        {"blanks before a number and a carriage return after it", "0,0,0\n0,0,0\n0,0,0", " 2, 1\r\n7\r", ",",
         "\n", "1,1,0\n1,0,0\n0,0,0"},
        {"other separators", "0,0,0\n0,0,0\n0,0,0", "1;0;1|0;1", ";", "|", "1,0,1\n0,1,0\n0,0,0"},
        {"cells past the grid are ignored", "0,0,0\n0,0,0\n0,0,0", "1,1,1,1\n1,1,1,1\n1,1,1,1\n1,1,1,1", ",", "\n",
         "1,1,1\n1,1,1\n1,1,1"},
        {"an empty text changes nothing", "1,0,1\n0,1,0\n1,0,1", "", ",", "\n", "1,0,1\n0,1,0\n1,0,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The assert checks that the starting text reads back unchanged, so a wrong result can
        // only come from the load under test.
        auto g = gridOf(3, 3, c.before);
        ASSERT_EQ(cellsOf(*g), c.before);
        // The separators are passed for each case, so the ";" and "|" case splits columns and rows
        // on those instead of "," and newline.
        g->loadFromString(c.text, c.columnSep, c.rowSep);
        EXPECT_EQ(cellsOf(*g), c.after);
    }
}

TEST_F(GridText, SavingAndRoundTrips) {
    // The default words are "true" and "false", joined by commas within a row and newlines between
    // rows.
    EXPECT_EQ(Grid(3, 2, 1, 1).saveToString(), "false,false,false\nfalse,false,false");
    auto g = gridOf(3, 2, "1,0,1\n0,1,1");
    EXPECT_EQ(g->saveToString(), "true,false,true\nfalse,true,true");
    // The arguments are, in order, column separator, row separator, the word for a solid cell and
    // the word for an empty one.
    EXPECT_EQ(g->saveToString(" ", ";", "#", "."), "# . #;. # #");

    // The default words do not read back as numbers: the copy comes out all empty.
    auto back = gridOf(3, 2, "1,1,1\n1,1,1");
    // Every piece is named but none reads as a number, so every cell is cleared, including the
    // ones that were set.
    back->loadFromString(g->saveToString());
    EXPECT_EQ(cellsOf(*back), "0,0,0\n0,0,0");
    // With "1" and "0" the text reads back unchanged.
    back->loadFromString(g->saveToString(",", "\n", "1", "0"));
    EXPECT_EQ(cellsOf(*back), "1,0,1\n0,1,1");
}

TEST_F(GridText, TwoDimensionalArrays) {
    struct Case {
        const char* name;
        const char* before;
        std::vector<std::vector<std::int32_t>> array;
        const char* after;
    };
    // Each case loads an array over a 3 × 2 grid; row 0 decides how many columns are written, a
    // missing entry in a shorter row clears its cell, and values above 0 set a cell.
    const Case cases[] = {
        {"a short row reads 0 where it ends", "0,0,0\n0,1,1", {{1, 0, 1}, {1}}, "1,0,1\n1,0,0"},
        {"a longer row is cut to the first row's length", "0,0,0\n0,0,0", {{1, 0, 1}, {1, 1, 1, 1}}, "1,0,1\n1,1,1"},
        {"only the first row's columns are written", "1,1,1\n1,1,1", {{0}, {0}}, "0,1,1\n0,1,1"},
        {"rows past the grid are ignored; negatives are empty", "1,1,1\n1,1,1", {{-3, 5, 0}, {1, 1, 1}, {0, 0, 0}},
         "0,1,0\n1,1,1"},
        {"an empty array changes nothing", "1,0,1\n0,1,0", {}, "1,0,1\n0,1,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = gridOf(3, 2, c.before);
        // In the fourth case -3 clears, 5 sets and 0 clears; row 1 is written, and the third row
        // has no grid row to land in.
        g->loadFrom2DArray(c.array);
        EXPECT_EQ(cellsOf(*g), c.after);
    }
}

TEST_F(GridBoxes, CellRangesRoundDown) {
    // A 3 × 3 grid of 10-pixel cells at (100, 100): solid in the middle cell (110..120)
    // and in the top-left one (100..110).
    auto g = std::make_shared<Grid>(30, 30, 10, 10);
    // Indices, not pixels, because position mode is off: this is cell (1, 1), pixels 110..119 once
    // the grid sits at (100, 100).
    g->setTile(1, 1);
    g->setTile(0, 0);
    // The grid's top-left corner sits at (100, 100), so each cell covers a 10-pixel span from
    // there.
    EntityPtr ge = carrying(g, 100, 100);
    struct Case {
        const char* name;
        double x, y;
        std::int32_t w, h;
        bool hit;
    };
    // A box covers pixels x..x + w - 1 and each end is rounded down to a cell; for example x =
    // 101, w = 10 ends at 110, which is column 1 and reaches the solid middle cell.
    const Case cases[] = {
        {"right edge exactly on the middle cell's left edge", 100, 110, 10, 10, false},
        {"one pixel further", 101, 110, 10, 10, true},
        {"left edge exactly on the middle cell's right edge", 120, 110, 5, 5, false},
        {"over an empty cell only", 121, 101, 8, 8, false},
        {"half a pixel into the cell: the range ends at x + w - 1", 100.5, 110, 10, 10, false},
        // Rounded down: a box before the grid reaches no cell, however close.
        {"ending before the grid, less than a tile to the left", 91, 100, 8, 8, false},
        {"less than a tile above", 100, 85, 5, 8, false},
        {"ending on the grid's left edge", 92, 100, 8, 8, false},
        {"reaching a pixel into the grid", 93, 100, 8, 8, true},
        {"reaching a pixel into the grid from above", 100, 93, 8, 8, true},
        {"more than a tile to the left", 80, 100, 8, 8, false},
        {"beyond the grid to the right", 130, 100, 10, 10, false},
        {"a huge box over everything", -1e6, -1e6, 2000000, 2000000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same box is built twice: as a Hitbox on an entity at (x, y), and as a plain box at
        // (x + 5, y + 5) whose origin of (5, 5) puts it back at (x, y).
        EntityPtr hb = carrying(std::make_shared<Hitbox>(c.w, c.h), c.x, c.y);
        EntityPtr plain = plainBox(c.x + 5, c.y + 5, c.w, c.h, 5, 5);
        // All five routes must agree: hitbox against grid both ways, plain mask against grid both
        // ways, and the box test called directly with the grid at (100, 100).
        EXPECT_EQ(hb->get_mask()->collide(*g), c.hit);
        EXPECT_EQ(g->collide(*hb->get_mask()), c.hit);
        EXPECT_EQ(g->collide(plain->HITBOX), c.hit);
        EXPECT_EQ(plain->HITBOX.collide(*g), c.hit);
        EXPECT_EQ(g->boxHitsCells(c.x, c.y, c.w, c.h, 100, 100), c.hit);
    }
    // Without an entity the grid collides with nothing.
    auto loose = std::make_shared<Grid>(30, 30, 10, 10);
    loose->setRect(0, 0, 3, 3);
    // This box spans -500..499 on each axis and covers every cell of any grid placed near the
    // origin.
    Hitbox everywhere(1000, 1000, -500, -500);
    // The grid has no parent, so it has no position and the test answers false before looking at
    // cells.
    EXPECT_FALSE(loose->collideHitbox(everywhere));
}

TEST_F(GridPairs, GridsMeetWhereBothAreSolidUnderACorner) {
    struct Case {
        const char* name;
        std::int32_t aw, ah, atw, ath;
        const char* aCells;
        std::int32_t bw, bh, btw, bth;
        const char* bCells;
        double bx, by;
        bool hit;
    };
    // Each case fills two grids from text, places a at the origin and b at (bx, by), and expects
    // the same answer from both sides.
    const Case cases[] = {
        {"boxes only touching", 20, 20, 10, 10, "1,1\n1,1", 20, 20, 10, 10, "1,1\n1,1", 20, 0, false},
        {"overlapping by a pixel", 20, 20, 10, 10, "1,1\n1,1", 20, 20, 10, 10, "1,1\n1,1", 19, 0, true},
        {"overlapping, solid cells apart", 20, 20, 10, 10, "1,0\n0,0", 20, 20, 10, 10, "0,1\n0,0", 0, 0, false},
        {"overlapping, solid cells on each other", 20, 20, 10, 10, "1,0\n0,0", 20, 20, 10, 10, "0,1\n0,0", -10, 0,
         true},
        {"finer tiles in the other reaching the solid cell", 20, 20, 10, 10, "0,0\n0,1", 8, 8, 4, 4, "1,1\n1,1", 4, 4,
         true},
        {"finer tiles in the other short of it", 20, 20, 10, 10, "0,0\n0,1", 8, 8, 4, 4, "1,1\n1,1", 1, 1, false},
        {"finer tiles in this one", 8, 8, 4, 4, "1,1\n1,1", 20, 20, 10, 10, "0,0\n0,1", -4, -4, true},
        {"far apart", 20, 20, 10, 10, "1,1\n1,1", 20, 20, 10, 10, "1,1\n1,1", 500, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = std::make_shared<Grid>(c.aw, c.ah, c.atw, c.ath);
        auto b = std::make_shared<Grid>(c.bw, c.bh, c.btw, c.bth);
        // With 10-pixel tiles, a 20 × 20 grid has two cells per side, and "1,0\n0,0" sets only the
        // top-left one.
        a->loadFromString(c.aCells);
        b->loadFromString(c.bCells);
        EntityPtr ea = carrying(a), eb = carrying(b, c.bx, c.by);
        // The finer-tiles cases work like this: b's 4-pixel cells at (4, 4) step from x = 8, whose
        // far corner 11 lies in a's solid cell (10..19); at (1, 1), b ends at 9 and never reaches
        // it.
        EXPECT_EQ(a->collide(*b), c.hit);
        EXPECT_EQ(b->collide(*a), c.hit);
    }
    // Both need an entity.
    auto a = std::make_shared<Grid>(20, 20, 10, 10), b = std::make_shared<Grid>(20, 20, 10, 10);
    a->setRect(0, 0, 2, 2);
    b->setRect(0, 0, 2, 2);
    // Only a gets an entity; b has no position, so no cells are compared and the answer is false.
    EntityPtr ea = carrying(a);
    EXPECT_FALSE(a->collideGrid(*b));
}

TEST_F(GridPairs, PixelMasksTraceOncePerTestAndNeverCollide) {
    auto grid = std::make_shared<Grid>(20, 20, 10, 10);
    grid->setRect(0, 0, 2, 2);
    auto pixels = std::make_shared<Pixelmask>(filled(20, 20));
    EntityPtr eg = carrying(grid), ep = carrying(pixels);
    // The exact text the default trace format produces for this warning, including the position
    // the warning reports.
    const std::string line =
        "Grid:399: Pixelmasks cannot be tested against grids on this platform: hit testing is not implemented.";
    {
        // The capture installs its own handler while this block lasts and puts the previous
        // handler back when the block ends.
        TraceCapture trace;
        // The grid side both warns and answers false, so a pixel mask never hits a grid.
        EXPECT_FALSE(grid->collide(*pixels));
        ASSERT_EQ(trace.lines.size(), 1u);
        EXPECT_EQ(trace.lines[0], line);
        // The position info records the reporting class and method alongside the formatted line.
        EXPECT_EQ(trace.where[0].className, "com.vantrel.masks.Grid");
        EXPECT_EQ(trace.where[0].methodName, "collidePixelmask");
        // Each of these two calls from the pixel mask's side adds one more line, so three lines in
        // all: one per test, whichever side starts it.
        EXPECT_FALSE(pixels->collide(*grid));
        EXPECT_FALSE(pixels->collide(*grid));
        EXPECT_EQ(trace.lines.size(), 3u);
    }
    // Without a capture the line goes to standard output as it is.
    testing::internal::CaptureStdout();
    grid->collide(*pixels);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line + "\n");
}

TEST_F(GridDraw, SolidCellsWithEdgesTowardEmptyNeighbours) {
    // The view is 100 × 100 pixels, which the out-of-view check at the end relies on.
    ZOD::width = 100;
    ZOD::height = 100;
    using Op = platform::Graphics::Op;
    auto g = std::make_shared<Grid>(30, 20, 10, 10);
    // Solid cells are (0, 0), (2, 0) and (0, 1); the expected commands below list them row by row
    // in that order.
    g->loadFromString("1,0,1\n1,0,0");
    // The entity at x = 5 with the camera at x = 1 puts the grid 4 pixels right of the screen's
    // left edge.
    EntityPtr e = carrying(g, 5, 0);
    ZOD::camera->setTo(1, 0);
    platform::Graphics drawing;
    // The first scale doubles x and the second leaves y as it is, so a 10-pixel cell draws 20 wide
    // and 10 high.
    g->debugDraw(drawing, 2, 1);
    // Each solid cell gets a rectangle and then one line per side whose neighbour inside the map
    // is empty; sides at the map's edge or next to a solid cell get none.
    const std::vector<Op> expected = {
        Op::LineStyle, Op::Rect, Op::LineStyle, Op::MoveTo, Op::LineTo,                                // (0, 0): right
        Op::LineStyle, Op::Rect, Op::LineStyle, Op::MoveTo, Op::LineTo, Op::LineStyle, Op::MoveTo, Op::LineTo,  // (2, 0): left, bottom
        Op::LineStyle, Op::Rect, Op::LineStyle, Op::MoveTo, Op::LineTo,                                // (0, 1): right
    };
    EXPECT_EQ(opsOf(drawing), expected);
    using G = platform::Graphics;
    const auto& c = drawing.commands();
    // The rectangle uses a faint style: white at 0.3 alpha.
    EXPECT_EQ(std::get<G::LineStyle>(c[0]).color, 0xFFFFFFu);
    EXPECT_DOUBLE_EQ(std::get<G::LineStyle>(c[0]).alpha, 0.3);
    // Screen x is (entity x - camera x) × scale = (5 - 1) × 2 = 8.
    EXPECT_EQ(std::get<G::Rect>(c[1]).x, (5 - 1) * 2);  // the cell's screen rectangle
    EXPECT_EQ(std::get<G::Rect>(c[1]).width, 20);
    // The edges switch to opaque blue.
    EXPECT_EQ(std::get<G::LineStyle>(c[2]).color, 0x0000FFu);
    EXPECT_EQ(std::get<G::LineStyle>(c[2]).alpha, 1);
    // The right side of cell (0, 0) is 10 pixels further right before scaling: (5 - 1 + 10) × 2 =
    // 28.
    EXPECT_EQ(std::get<G::MoveTo>(c[3]).x, (5 - 1 + 10) * 2) << "the right side";
    EXPECT_EQ(std::get<G::LineTo>(c[4]).y, 10);

    // Scrolled out of view: nothing.
    ZOD::camera->setTo(1000, 0);
    platform::Graphics away;
    g->debugDraw(away, 1, 1);
    EXPECT_TRUE(away.empty());
}

}  // namespace

namespace {

using namespace vantrel;
using namespace vantrel::masks;

/// The grid-against-grid rule read step by step, walking by repeated addition.
bool sweepByTheRule(const Grid& a, double aL, double aT, const Grid& b, double bL, double bT) {
    // a and b are given as left/top positions; right and bottom come from each grid's pixel width
    // and height.
    const double aR = aL + a._width, aB = aT + a._height, bR = bL + b._width, bB = bT + b._height;
    // Only boxes that are clearly apart return here; touching edges go on, but then their overlap
    // is zero wide or zero high.
    if (aR < bL || aL > bR || aB < bT || aT > bB) return false;
    const double oL = std::max(aL, bL), oR = std::min(aR, bR), oT = std::max(aT, bT), oB = std::min(aB, bB);
    // The step follows the grid whose tiles are strictly finer on each axis; on a tie b's tile
    // size is used.
    const bool aColumns = a.get_tileWidth() < b.get_tileWidth(), aRows = a.get_tileHeight() < b.get_tileHeight();
    const int sw = aColumns ? a.get_tileWidth() : b.get_tileWidth();
    const int sh = aRows ? a.get_tileHeight() : b.get_tileHeight();
    // The sweep is anchored to the left or top edge of the grid whose tiles give the step, so each
    // step square matches one of that grid's cells.
    const double ex = aColumns ? aL : bL, ey = aRows ? aT : bT;
    // Since the overlap starts at or after that edge the quotient is never negative, so truncating
    // it moves back to the start of the cell holding the overlap's corner; for example ex = 0, oL
    // = 13, sw = 4 gives startX = 12.
    const double startX = ex + toInt32((oL - ex) / sw) * sw, startY = ey + toInt32((oT - ey) / sh) * sh;
    // An overlap that ends at or above the first row start has no square to test.
    if (startY >= oB) return false;
    // Maps a pixel to a cell of g by truncating the offset divided by its tile size; an index past
    // the map reads as empty through getTileXY.
    auto solid = [](const Grid& g, double l, double t, double px, double py) {
        return g.getTileXY(toInt32((px - l) / g.get_tileWidth()), toInt32((py - t) / g.get_tileHeight()));
    };
    // Walks rows, then columns, by adding the step each time, and tests the four corner pixels of
    // each step square, the far ones one pixel in; the first corner solid in both grids ends the
    // sweep with true.
    for (double y = startY; y < oB; y += sh)
        for (double x = startX; x < oR; x += sw)
            for (auto [px, py] : {std::pair{x, y}, {x + sw - 1, y}, {x, y + sh - 1}, {x + sw - 1, y + sh - 1}})
                if (solid(a, aL, aT, px, py) && solid(b, bL, bT, px, py)) return true;
    return false;
}

TEST(GridPairsSweep, AgreesWithTheRuleOverRandomMapsAndPlacements) {
    // A fixed seed makes every run draw the same 400 maps, so a failing round number points to the
    // same pair each time.
    std::mt19937 random(42);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    int hits = 0;
    for (int round = 0; round < 400; ++round) {
        // Pixel sizes of 4..60 and tile sizes of 1..9 give cells of unequal sizes and maps whose
        // width is not a whole number of tiles.
        Grid a(pick(4, 60), pick(4, 60), pick(1, 9), pick(1, 9));
        Grid b(pick(4, 60), pick(4, 60), pick(1, 9), pick(1, 9));
        for (Grid* g : {&a, &b})
            for (int r = 0; r < g->rows; ++r)
                for (int c = 0; c < g->columns; ++c) g->setTileXY(c, r, pick(0, 9) < 2);
        // a moves in quarter-pixel steps within -10..10 and b in half-pixel steps within -40..40,
        // so the two often overlap at fractional offsets.
        const double aL = pick(-40, 40) * 0.25, aT = pick(-40, 40) * 0.25;
        const double bL = pick(-80, 80) * 0.5, bT = pick(-80, 80) * 0.5;
        const bool expected = sweepByTheRule(a, aL, aT, b, bL, bT);
        hits += expected;
        // The positions are passed directly, so this comparison needs no entities.
        ASSERT_EQ(a.gridHitsCells(aL, aT, b, bL, bT), expected) << "round " << round;
    }
    // The hit count must fall between 40 and 360 of the 400 rounds, so both answers occur often
    // enough for agreement to mean something.
    EXPECT_GT(hits, 40);
    EXPECT_LT(hits, 360);
}

}  // namespace

namespace {

using vantrel::masks::geometry::CellSpan;

TEST(GridGeometry, CellSpansStayInsideTheMapForAnyPosition) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // A map of 10 cells of 16 pixels.
    struct Case {
        double a, b;  // from and size for a box; low and high end for a circle
        std::int32_t first, last;  // last < first: no cells
    };
    using Span = CellSpan (*)(double, double, std::int32_t, std::int32_t);
    struct Table {
        const char* name;
        Span span;
        std::vector<Case> cases;
    };
    // Box spans cover pixels from..from + size - 1: {0, 17} ends at pixel 16, which is cell 1, and
    // {150, 40} reaches cell 11 but is clamped to the last cell, 9.
    const Table tables[] = {
        {"a box's cells, both ends rounded down",
         &vantrel::masks::geometry::boxSpan,
         {{0, 16, 0, 0}, {0, 17, 0, 1}, {-15, 16, 0, 0}, {-15, 15, 0, -1} /* ends before cell 0 */, {-17, 2, 0, -1},
          {150, 40, 9, 9}, {160, 5, 10, 9}, {-1e300, 2e300, 0, 9}, {5, -100, 0, -1},
          // Positions that are no number read as 0 (the integer part of NaN or infinity).
          {nan, 10, 0, 0}, {inf, 10, 0, 0}, {-inf, 10, 0, 0}}},
        {"a circle's window, floor of the low end to the ceiling of the high end",
         &vantrel::masks::geometry::windowSpan,
         {{0, 16, 0, 0}, {-1, 16, 0, 0}, {15, 16.5, 0, 1}, {16, 32, 1, 1}, {-1e300, 1e300, 0, 9},
          {170, 180, 0, -1}, {nan, nan, 0, -1}, {-inf, inf, 0, -1}}},
    };
    for (const Table& t : tables)
        for (const Case& c : t.cases) {
            SCOPED_TRACE(std::string(t.name) + ": " + std::to_string(c.a) + ", " + std::to_string(c.b));
            // A map of 10 cells of 16 pixels, 160 pixels wide.
            const CellSpan s = t.span(c.a, c.b, 16, 10);
            // A span counts as empty exactly when its last cell comes before its first, so first
            // and last are compared only for spans that have cells.
            EXPECT_EQ(s.empty(), c.last < c.first);
            if (s.empty()) continue;
            EXPECT_EQ(s.first, c.first);
            EXPECT_EQ(s.last, c.last);
        }
    // With a tile size of 0 there are no cells to cover, and the same holds for a count of 0 in
    // the window case below.
    EXPECT_TRUE(vantrel::masks::geometry::boxSpan(0, 10, 0, 10).empty()) << "no tiles, no cells";
    EXPECT_TRUE(vantrel::masks::geometry::windowSpan(0, 10, 16, 0).empty());
}

}  // namespace
