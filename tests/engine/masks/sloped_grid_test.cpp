/*
 * Tests for a tile grid mask whose cells hold slope records. Construction rejects zero sizes, and
 * the corner shorthands are stored as above- or below-slope records with a fixed slope and offset.
 * Unwritten cells share one empty record, written cells get their own, and each row stores only
 * its written cells. Point and box collisions are checked against the solid part of a cell, both
 * directly and through hitboxes carried by entities. Debug drawing is checked by the commands it
 * records. All four fixtures reuse MaskTest and its helpers carrying, plainBox and failureOf.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "core/reflect.hpp"
#include "engine/masks/hitbox.hpp"
#include "engine/masks/sloped_grid.hpp"
#include "engine/zod.hpp"
#include "mask_kit.hpp"

namespace {

using namespace vantrel;
using namespace vantrel::masks;
using namespace mask_kit;

using SlopedGridTiles = MaskTest;
using SlopedGridPoints = MaskTest;
using SlopedGridBoxes = MaskTest;
using SlopedGridDraw = MaskTest;

TEST_F(SlopedGridTiles, SizesShorthandsAndSharedEmptyRecord) {
    struct Sizes {
        std::int32_t w, h, tw, th;
    };
    // Each case zeroes exactly one of width, height, tile width or tile height, and construction
    // must fail with this message.
    for (Sizes s : {Sizes{0, 10, 1, 1}, Sizes{10, 0, 1, 1}, Sizes{10, 10, 0, 1}, Sizes{10, 10, 1, 0}})
        EXPECT_EQ(failureOf([&] { SlopedGrid g(s.w, s.h, s.tw, s.th); }), "Illegal Grid, sizes cannot be 0.");
    // Negative sizes are not rejected; they give 0 columns and 0 rows, so a later 5 × 5 write
    // stores nothing and no point hits.
    SlopedGrid negative(-48, 24, 16, -12);
    EXPECT_EQ(negative.columns, 0);
    EXPECT_EQ(negative.rows, 0);
    negative.setRect(0, 0, 5, 5);
    EXPECT_FALSE(negative.collidePoint(1, 1));

    // Tiles 16 wide and 12 high: the shorthands' offsets are the tile's height.
    SlopedGrid g(48, 24, 16, 12);  // 3 × 2 cells
    struct Case {
        TileType given;
        double slope, yOffset;
        TileType type;
        double storedSlope, storedOffset;
    };
    // The four corner shorthands ignore the given slope 5 and offset 5. They store slope ±1 with
    // offset 0 or the tile height 12. BelowSlope keeps its slope, and its offset is taken as a
    // fraction of the tile height: 0.25 × 12 = 3.
    const Case cases[] = {
        {TileType::TopLeft, 5, 5, TileType::AboveSlope, -1, 12},
        {TileType::TopRight, 5, 5, TileType::AboveSlope, 1, 0},
        {TileType::BottomLeft, 5, 5, TileType::BelowSlope, 1, 0},
        {TileType::BottomRight, 5, 5, TileType::BelowSlope, -1, 12},
        {TileType::BelowSlope, 0.5, 0.25, TileType::BelowSlope, 0.5, 3},
        {TileType::Solid, 0, 0, TileType::Solid, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.given)));
        g.setTile(1, 1, c.given, c.slope, c.yOffset);
        const SlopeTile& t = *g.getTile(1, 1);
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.slope, c.storedSlope);
        EXPECT_EQ(t.yOffset, c.storedOffset);
    }

    // Reads outside give the one shared empty record, as every untouched cell holds;
    // written cells, cleared ones included, hold records of their own.
    const SlopeTilePtr& empty = SlopedGrid::_emptyTile();
    // Column -1 and column `columns` (one past the last) both fall outside.
    EXPECT_EQ(g.getTile(-1, 0), empty);
    EXPECT_EQ(g.getTile(g.columns, 0), empty);
    EXPECT_EQ(g.getTile(0, 0), empty);
    // Clearing stores a fresh Empty record instead of restoring the shared one.
    g.clearTile(1, 1);
    EXPECT_NE(g.getTile(1, 1), empty);
    EXPECT_EQ(g.getTile(1, 1)->type, TileType::Empty);
    // Writing the same cell twice replaces its record, so the record's address changes.
    g.setTile(2, 0);
    const SlopeTile* first = g.getTile(2, 0).get();
    g.setTile(2, 0);
    EXPECT_NE(g.getTile(2, 0).get(), first);

    // With positions, pixel (40, 20) is cell (2, 1), even on a grid of 3 × 2 cells.
    g.setTile(2, 1, TileType::TopRight);
    // With positions on, coordinates are pixels divided by the tile size: 40 / 16 = 2 and 20 / 12
    // = 1.
    g.usePositions = true;
    EXPECT_EQ(g.getTile(40, 20)->type, TileType::AboveSlope);
    // In pixels, a 32 × 12 rect from (0, 0) spans columns 0–1 of row 0; BottomLeft is stored as
    // BelowSlope.
    g.setRect(0, 0, 32, 12, TileType::BottomLeft);
    g.usePositions = false;
    EXPECT_EQ(g.getTile(0, 0)->type, TileType::BelowSlope);
    EXPECT_EQ(g.getTile(1, 0)->type, TileType::BelowSlope);
    EXPECT_NE(g.getTile(0, 0), g.getTile(1, 0)) << "each cell gets its own record";
    // With positions off, the rect is in cells: 2 columns by 1 row.
    g.clearRect(0, 0, 2, 1);
    EXPECT_EQ(g.getTile(1, 0)->type, TileType::Empty);

    // The record's fields by name.
    SlopeTile tile;
    // Fields are read and written by name; the integer 3 sets the type to BelowSlope and reads
    // back as 3.
    EXPECT_EQ(reflect::toNumber(reflect::get(tile, "slope")), 0);
    reflect::set(tile, "type", Value(std::int32_t(3)));
    reflect::set(tile, "yOffset", Value(2.5));
    EXPECT_EQ(tile.type, TileType::BelowSlope);
    EXPECT_EQ(reflect::toNumber(reflect::get(tile, "type")), 3);
    EXPECT_EQ(tile.yOffset, 2.5);
}

TEST_F(SlopedGridTiles, PixelPositionsLeftOfOrAboveTheMapAreOutside) {
    // A fresh grid for each position keeps one position's writes from leaking into the next.
    for (const PixelPosition& p : kEdgePositions) {
        SCOPED_TRACE(p.name);
        SlopedGrid g(48, 32, 16, 16);  // 3 × 2 cells
        g.usePositions = true;
        // A pixel position left of or above the map must not be rounded toward zero into cell (0,
        // 0).
        g.setTile(p.x, p.y, TileType::Solid);
        EXPECT_EQ(g.tileAt(0, 0).type, p.inFirstCell ? TileType::Solid : TileType::Empty)
            << "a write outside is ignored";
        g.setRect(p.x, p.y, 16, 16, TileType::TopLeft);
        EXPECT_EQ(g.tileAt(0, 0).type, p.inFirstCell ? TileType::AboveSlope : TileType::Empty);
        g.usePositions = false;
        // Cell (0, 0) is made solid with positions off, so a read at p gives the shared empty
        // record only when p is outside.
        g.setTile(0, 0, TileType::Solid);
        g.usePositions = true;
        EXPECT_EQ(g.getTile(p.x, p.y) == SlopedGrid::_emptyTile(), !p.inFirstCell) << "a read outside answers empty";
    }
}

TEST_F(SlopedGridTiles, OnlyWrittenCellsAreStored) {
    // A map of 50 000 × 50 000 one-pixel tiles costs one empty row list per row.
    auto huge = std::make_shared<SlopedGrid>(50000, 50000, 1, 1);
    ASSERT_EQ(huge->data.size(), 50000u);
    EXPECT_TRUE(std::all_of(huge->data.begin(), huge->data.end(), [](const auto& row) { return row.empty(); }));
    EXPECT_EQ(huge->getTile(49999, 49999), SlopedGrid::_emptyTile());
    huge->setTile(49999, 49999, TileType::Solid);
    EXPECT_EQ(huge->data[49999].size(), 1u);
    EntityPtr e = carrying(huge);
    // The corner box reaches into the single solid cell. The box at 49995 ends exactly at 49999,
    // only touching that cell, which does not count as a hit.
    EntityPtr corner = plainBox(49999.5, 49999.5, 4, 4), before = plainBox(49995, 49995, 4, 4);
    EXPECT_TRUE(corner->HITBOX.collide(*huge));
    EXPECT_FALSE(before->HITBOX.collide(*huge));

    // Cells and runs written in any order read back by column; each holds its own record.
    SlopedGrid g(10, 2, 1, 1);
    // Writes land out of column order. setRect then covers columns 1–5, replacing the Solid at
    // column 2 with a new record.
    g.setTile(8, 1, TileType::TopRight);
    g.setTile(2, 1, TileType::Solid);
    const SlopeTile* overwritten = g.getTile(2, 1).get();
    g.setRect(1, 1, 5, 1, TileType::BelowSlope, 0.5, 0.5);
    std::vector<std::int32_t> columns;
    // forEach gives no column order that these tests rely on, so the columns are sorted before
    // comparing.
    g.data[1].forEach([&](std::int32_t column, const SlopeTilePtr&) { columns.push_back(column); });
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(columns, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 8})) << "each written cell once";
    EXPECT_NE(g.getTile(2, 1).get(), overwritten);
    for (std::int32_t c = 0; c < 10; ++c) {
        SCOPED_TRACE(c);
        const TileType expected =
            c >= 1 && c <= 5 ? TileType::BelowSlope : (c == 8 ? TileType::AboveSlope : TileType::Empty);
        EXPECT_EQ(g.getTile(c, 1)->type, expected);
        EXPECT_EQ(g.getTile(c, 1) == SlopedGrid::_emptyTile(), expected == TileType::Empty);
    }
    // Clearing the whole of row 1 leaves 10 stored Empty records, while row 0 was never written.
    g.clearRect(0, 1, 10, 1);
    EXPECT_EQ(g.data[1].size(), 10u) << "cleared cells hold records of their own";
    for (std::int32_t c = 0; c < 10; ++c) {
        EXPECT_EQ(g.getTile(c, 1)->type, TileType::Empty);
        EXPECT_NE(g.getTile(c, 1), SlopedGrid::_emptyTile());
    }
    EXPECT_TRUE(g.data[0].empty());

    // Random cells and runs against a plain table of what each cell was last given.
    std::mt19937 random(99);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    SlopedGrid m(12, 3, 1, 1);
    std::vector<std::vector<int>> given(3, std::vector<int>(12, -1));  // the type's index; -1: never written
    for (int step = 0; step < 300; ++step) {
        const auto type = static_cast<TileType>(pick(0, 3));
        const bool single = pick(0, 2) == 0;
        // Positions run past both edges (column -2..12, row -1..3) and widths may be 0, so writes
        // can be partly or wholly outside, or write nothing.
        const std::int32_t c = pick(-2, 12), r = pick(-1, 3), w = single ? 1 : pick(0, 8), h = single ? 1 : pick(1, 2);
        if (single) m.setTile(c, r, type);
        else m.setRect(c, r, w, h, type);
        // The table update clips to the 12 × 3 grid, matching the grid ignoring cells outside it.
        for (std::int32_t rr = std::max(r, 0); rr < std::min(r + h, 3); ++rr)
            for (std::int32_t cc = std::max(c, 0); cc < std::min(c + w, 12); ++cc) given[rr][cc] = index(type);
        for (std::int32_t rr = 0; rr < 3; ++rr) {
            const auto& given_row = given[static_cast<std::size_t>(rr)];
            // A row's stored count must equal its number of distinct written cells, however often
            // each was rewritten.
            ASSERT_EQ(m.data[static_cast<std::size_t>(rr)].size(),
                      static_cast<std::size_t>(std::count_if(given_row.begin(), given_row.end(), [](int t) { return t >= 0; })))
                << "step " << step << ": one stored cell per cell written";
            for (std::int32_t cc = 0; cc < 12; ++cc) {
                const SlopeTilePtr& t = m.getTile(cc, rr);
                ASSERT_EQ(t == SlopedGrid::_emptyTile(), given[rr][cc] < 0) << "step " << step;
                // A never-written cell (-1) must read as type index 0, the Empty type that pick(0,
                // 3) can also write.
                ASSERT_EQ(index(t->type), std::max(given[rr][cc], 0)) << "step " << step;
            }
        }
    }
}

TEST_F(SlopedGridPoints, PointsInTheSolidPartOfTheirCell) {
    struct Case {
        const char* name;
        TileType type;
        // yOffset 0.5 means 8 pixels on these 16-pixel tiles.
        double slope, yOffset;  // yOffset as a fraction of the tile height
        double px, py;          // relative to cell (2, 3)'s top-left corner
        bool hit;
    };
    const Case cases[] = {
        {"top-left: inside its half", TileType::TopLeft, 0, 0, 4, 4, true},
        {"top-left: outside its half", TileType::TopLeft, 0, 0, 12, 12, false},
        {"top-left: on the diagonal", TileType::TopLeft, 0, 0, 8, 8, true},
        {"bottom-right: on the same diagonal", TileType::BottomRight, 0, 0, 8, 8, false},
        {"bottom-right: inside its half", TileType::BottomRight, 0, 0, 12, 12, true},
        {"below a flat line at half height: 8 below the top", TileType::BelowSlope, 0, 0.5, 3, 8, false},
        {"below a flat line at half height: 8.5 below the top", TileType::BelowSlope, 0, 0.5, 3, 8.5, true},
        {"above a flat line at half height: on it", TileType::AboveSlope, 0, 0.5, 3, 8, true},
        {"solid", TileType::Solid, 0, 0, 15, 15, true},
        {"empty", TileType::Empty, 0, 0, 8, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grid is offset by (10, 0) and carried by an entity at (100, 50), so cell (2, 3)
        // starts at (142, 98).
        auto g = std::make_shared<SlopedGrid>(64, 64, 16, 16, 10, 0);
        g->setTile(2, 3, c.type, c.slope, c.yOffset);
        EntityPtr e = carrying(g, 100, 50);
        const double left = 100 + 10 + 2 * 16, top = 50 + 3 * 16;
        EXPECT_EQ(g->collidePoint(left + c.px, top + c.py), c.hit);
        // collidePointInSlope takes the cell's corner and a record, and answers false for Solid;
        // only slope records are tested there.
        EXPECT_EQ(g->collidePointInSlope(left, top, left + c.px, top + c.py, *g->getTile(2, 3)),
                  c.type == TileType::Solid ? false : c.hit);
    }

    // Just left of and above the map: the cell index rounds down, to no cell.
    auto edge = std::make_shared<SlopedGrid>(64, 64, 16, 16);
    edge->setTile(0, 0);
    EntityPtr ee = carrying(edge, 100, 100);
    struct Point {
        double x, y;
        bool hit;
    };
    // At x = 99.5 the cell index is floor(-0.5 / 16) = -1, outside the map. At x = 116 it is
    // column 1, which is empty.
    for (Point p : {Point{99.5, 105, false}, Point{84.5, 105, false}, Point{105, 88, false}, Point{105, 99.9, false},
                    Point{100, 100, true}, Point{115.5, 115.5, true}, Point{116, 105, false}}) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_EQ(edge->collidePoint(p.x, p.y), p.hit);
    }

    // With no offset arguments and no entity, cell (0, 0) covers 0..16 on both axes. x = 40 is
    // column 2, past the grid's 2 columns.
    SlopedGrid loose(32, 32, 16, 16);
    loose.setTile(0, 0);
    EXPECT_TRUE(loose.collidePoint(3, 3)) << "without an entity the grid sits at its offset";
    EXPECT_FALSE(loose.collidePoint(40, 3));
}

TEST_F(SlopedGridBoxes, OneCornerPerSlopeCellLimitedToTheCell) {
    struct Case {
        const char* name;
        TileType type;
        double slope, yOffset;
        double x, y, w, h;
        bool hit;
    };
    // A 3 × 3 grid of 16-pixel tiles at (0, 0) whose cell (0, 0) holds the tile.
    const Case cases[] = {
        {"above slope 1: top-right corner above the line", TileType::TopRight, 0, 0, 10, 2, 4, 4, true},
        {"above slope 1: top-right corner below the line", TileType::TopRight, 0, 0, 2, 10, 4, 4, false},
        {"above slope 1: a corner right of the cell is moved onto it", TileType::TopRight, 0, 0, 10, 0, 10, 2, true},
        {"above slope -1: a corner left of the cell is moved onto it", TileType::TopLeft, 0, 0, -4, 2, 10, 2, true},
        {"a box left of the grid reaches no cell", TileType::TopRight, 0, 0, -10, 0, 5, 2, false},
        {"a box above the grid reaches no cell", TileType::Solid, 0, 0, 0, -10, 16, 9, false},
        {"above slope -1: the top-left corner decides", TileType::TopLeft, 0, 0, 2, 2, 20, 2, true},
        {"below slope -1: bottom-right corner below the line", TileType::BottomRight, 0, 0, 10, 10, 4, 4, true},
        {"below slope -1: bottom-right corner above it", TileType::BottomRight, 0, 0, 0, 0, 4, 4, false},
        {"below a flat half line: bottom short of it", TileType::BelowSlope, 0, 0.5, 0, -30, 4, 34, false},
        {"below a flat half line: bottom past it", TileType::BelowSlope, 0, 0.5, 0, -30, 4, 40, true},
        {"solid: any overlap", TileType::Solid, 0, 0, 15, 15, 4, 4, true},
        {"solid: touching its right edge only", TileType::Solid, 0, 0, 16, 0, 4, 4, false},
        {"empty", TileType::Empty, 0, 0, 0, 0, 16, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = std::make_shared<SlopedGrid>(48, 48, 16, 16);
        g->setTile(0, 0, c.type, c.slope, c.yOffset);
        EntityPtr ge = carrying(g);
        // The same answer is expected from collideBox, from a Hitbox mask in both directions and
        // from an entity's plain HITBOX.
        EXPECT_EQ(g->collideBox(c.x, c.y, c.w, c.h, 0, 0), c.hit);
        EntityPtr hb = carrying(std::make_shared<Hitbox>(static_cast<std::int32_t>(c.w), static_cast<std::int32_t>(c.h)),
                                c.x, c.y);
        EXPECT_EQ(hb->get_mask()->collide(*g), c.hit);
        EXPECT_EQ(g->collide(*hb->get_mask()), c.hit);
        EntityPtr plain = plainBox(c.x, c.y, static_cast<std::int32_t>(c.w), static_cast<std::int32_t>(c.h));
        EXPECT_EQ(plain->HITBOX.collide(*g), c.hit);
    }
}

TEST_F(SlopedGridDraw, SolidOutlinesAndSlopeLines) {
    ZOD::width = ZOD::height = 100;
    using Op = platform::Graphics::Op;
    struct Line {
        double x1, y1, x2, y2;
    };
    struct Case {
        const char* name;
        double slope, yOffset;
        // yOffset is a fraction of the tile height, so 1, 1.5 and -0.5 mean 16, 24 and -8 pixels.
        bool solidBelow;  // a 1 × 2 grid: the slope on top, solid (outlined by its box only) or empty below
        std::vector<Line> lines;
    };
    // Tiles of 16 drawn at scale 1, the slope tile (an above-slope one) at (0, 0).
    const Case cases[] = {
        {"inside the cell", 1, 0, false, {{0, 0, 16, 16}}},
        {"leaving through the bottom over empty ground", 2, 0, false, {{0, 0, 8, 16}}},
        {"leaving through the bottom over solid ground", 2, 0, true, {{0, 0, 8, 16}, {8, 16, 16, 16}}},
        {"leaving through the top of the first row", -2, 1, false, {{0, 16, 8, 0}, {8, 0, 16, 0}}},
        {"starting below the cell", -1, 1.5, true, {{8, 16, 16, 8}, {0, 16, 8, 16}}},
        {"starting above the cell, in the first row", 1, -0.5, false, {{8, 0, 16, 8}, {0, 0, 8, 0}}},
        {"a flat line outside the cell", 0, 1.5, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = std::make_shared<SlopedGrid>(16, 32, 16, 16);
        g->setTile(0, 0, TileType::AboveSlope, c.slope, c.yOffset);
        if (c.solidBelow) g->setTile(0, 1, TileType::Solid);
        EntityPtr e = carrying(g);
        platform::Graphics drawing;
        g->debugDraw(drawing, 1, 1);
        std::vector<Line> drawn;
        const auto& cmds = drawing.commands();
        // Only a MoveTo directly followed by a LineTo counts as a line, so the solid cell's Rect
        // outline is not collected.
        for (std::size_t i = 0; i + 1 < cmds.size(); ++i)
            if (const auto* from = std::get_if<platform::Graphics::MoveTo>(&cmds[i]))
                if (const auto* to = std::get_if<platform::Graphics::LineTo>(&cmds[i + 1]))
                    drawn.push_back({from->x, from->y, to->x, to->y});
        ASSERT_EQ(drawn.size(), c.lines.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_DOUBLE_EQ(drawn[i].x1, c.lines[i].x1);
            EXPECT_DOUBLE_EQ(drawn[i].y1, c.lines[i].y1);
            EXPECT_DOUBLE_EQ(drawn[i].x2, c.lines[i].x2);
            EXPECT_DOUBLE_EQ(drawn[i].y2, c.lines[i].y2);
        }
    }

    // A solid cell is outlined toward empty neighbours only, not toward slopes.
    auto g = std::make_shared<SlopedGrid>(48, 16, 16, 16);
    g->setTile(1, 0, TileType::Solid);
    g->setTile(2, 0, TileType::TopLeft);
    EntityPtr e = carrying(g);
    platform::Graphics drawing;
    g->debugDraw(drawing, 1, 1);
    const std::vector<Op> expected = {Op::LineStyle, Op::Rect,   Op::LineStyle, Op::MoveTo, Op::LineTo,  // left
                                      Op::LineStyle, Op::MoveTo, Op::LineTo};                             // the slope
    EXPECT_EQ(opsOf(drawing), expected);
    // Command 3 is the first MoveTo; x = 16 is the solid cell's left edge.
    EXPECT_EQ(std::get<platform::Graphics::MoveTo>(drawing.commands()[3]).x, 16) << "the solid cell's left side";
}

}  // namespace
