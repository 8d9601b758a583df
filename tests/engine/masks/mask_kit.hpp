#pragma once
// Shared set-up of the mask tests: clean engine statics, entities carrying masks, bitmaps
// of known alpha, captured trace lines and failure texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.hpp"
#include "core/trace.hpp"
#include "engine/entity.hpp"
#include "platform/display/bitmap_data.hpp"
#include "platform/display/graphics.hpp"
#include "support/engine_statics.hpp"
#include "support/failure_text.hpp"

namespace mask_kit {

using vantrel::Entity;
using vantrel::EntityPtr;
using vantrel::MaskPtr;

/// Every test starts and ends with the engine's statics built afresh (camera at 0, 0).
struct MaskTest : ::testing::Test {
    void SetUp() override { testing_support::freshEngineStatics(); }
    void TearDown() override { testing_support::freshEngineStatics(); }
};

/// An entity at (x, y) carrying the mask.
inline EntityPtr carrying(const MaskPtr& mask, double x = 0, double y = 0) {
    auto e = std::make_shared<Entity>(x, y);
    e->set_mask(mask);
    return e;
}

/// An entity at (x, y) with only its own box of w × h (its plain HITBOX mask).
inline EntityPtr plainBox(double x, double y, std::int32_t w, std::int32_t h, std::int32_t originX = 0,
                          std::int32_t originY = 0) {
    auto e = std::make_shared<Entity>(x, y);
    e->setHitbox(w, h, originX, originY);
    return e;
}

/// The mask an entity collides with: its own, or its plain box.
inline vantrel::Mask& maskOf(Entity& e) { return e.get_mask() ? *e.get_mask() : e.HITBOX; }

/// A w × h bitmap filled with one straight ARGB colour.
inline platform::BitmapDataPtr filled(int w, int h, std::uint32_t argb = 0xFFFFFFFF) {
    return std::make_shared<platform::BitmapData>(w, h, true, argb);
}

using testing_support::failureOf;

/// Collects trace lines, in the default handler's format, while alive.
struct TraceCapture {
    std::vector<std::string> lines;
    std::vector<vantrel::PosInfos> where;
    vantrel::TraceHandler previous;
    TraceCapture() {
        previous = vantrel::setTraceHandler(
            [this](const std::string& m, const std::vector<std::string>& extra, const vantrel::PosInfos& pos) {
                lines.push_back(vantrel::formatTrace(m, extra, pos));
                where.push_back(pos);
            });
    }
    ~TraceCapture() { vantrel::setTraceHandler(std::move(previous)); }
};

/// Pixel positions on a map of 16-pixel tiles, and whether each lies in cell (0, 0): a
/// position left of or above the map lies in no cell, however close.
struct PixelPosition {
    const char* name;
    std::int32_t x, y;
    bool inFirstCell;
};
inline constexpr PixelPosition kEdgePositions[] = {
    {"(-5, 3): left of cell (0, 0)", -5, 3, false},
    {"(3, -5): above it", 3, -5, false},
    {"(-5, -5): left of and above it", -5, -5, false},
    {"(-16, 0): a whole tile left", -16, 0, false},
    {"(-17, 0)", -17, 0, false},
    {"(0, 0): the cell's own corner", 0, 0, true},
    {"(15, 15): its far corner", 15, 15, true},
};

/// The drawing commands' ops, in order.
inline std::vector<platform::Graphics::Op> opsOf(const platform::Graphics& g) {
    std::vector<platform::Graphics::Op> ops;
    for (const auto& c : g.commands()) ops.push_back(platform::Graphics::opOf(c));
    return ops;
}

}  // namespace mask_kit
