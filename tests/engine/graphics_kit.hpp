#pragma once
// Shared by the atlas and image tests: the drawTiles calls a frame made, read back from
// the scene sprite's command list, and failure texts.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/failure.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/render_mode.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/tilesheet.hpp"
#include "support/failure_text.hpp"

namespace graphics_kit {

using testing_support::failureOf;

struct Call {
    const platform::BitmapData* bitmap;  // the sheet's
    int flags;
    bool smooth;
    std::vector<double> values;
    std::size_t tiles() const { return values.size() / static_cast<std::size_t>(platform::Tilesheet::recordLength(flags)); }
};

inline std::vector<Call> calls(const platform::Sprite& sprite) {
    std::vector<Call> out;
    const platform::Graphics& g = sprite.graphics();
    for (const auto& c : g.commands()) {
        const auto* t = std::get_if<platform::Graphics::Tiles>(&c);
        if (!t) continue;
        const auto& b = g.tileBatch(t->batch);
        out.push_back(Call{b.sheet->bitmap.get(), b.flags, b.smooth, b.values});
    }
    return out;
}

/// Clean statics and a scene open for drawing (the render pass's bracket).
struct TileScene : ::testing::Test {
    std::shared_ptr<vantrel::Scene> scene;
    void SetUp() override { start(vantrel::RenderMode::HARDWARE); }
    void TearDown() override { vantrel::ZOD::staticInit(); }
    void start(vantrel::RenderMode mode) {
        vantrel::ZOD::staticInit();
        vantrel::ZOD::set_renderMode(mode);
        scene = std::make_shared<vantrel::Scene>();
        vantrel::graphics::atlas::AtlasData::startScene(*scene);
    }
    /// Closes the frame and returns its calls.
    std::vector<Call> endFrame() {
        vantrel::graphics::atlas::AtlasData::endScene();
        return calls(*scene->sprite);
    }
    void nextFrame() { vantrel::graphics::atlas::AtlasData::startScene(*scene); }
};

}  // namespace graphics_kit
