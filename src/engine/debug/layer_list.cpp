/*
 * Builds the paused debug view's layer panel. LayerList::set discards its layer rows and creates
 * one LayerLabel for each layer whose entity count is positive, then places a single MaskLabel row
 * below them. Each row is a VisibleLabel whose capture-phase click listener flips its check box
 * through set_display. A LayerLabel then shows or hides its layer in the current scene and renders
 * at once, while a MaskLabel switches the console's mask drawing and runs a console update. The
 * member tables expose display, layer and count by name.
 */
#include "engine/debug/layer_list.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "core/reflect.hpp"
#include "engine/debug/console.hpp"
#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/display/font.hpp"

namespace vantrel::debug {

namespace {

// Checked with Assets::find first; consoleFormat falls back to ZOD::defaultFont when this path is
// not registered.
const std::string kConsoleFont = "font/04B_03__.ttf";
constexpr double kLabelHeight = 22;

// Each call makes a new Bitmap object, so every row owns its own pair of check box display
// objects.
platform::BitmapPtr bitmapOf(const std::string& id) {
    return std::make_shared<platform::Bitmap>(platform::Assets::getBitmapData(id));
}

// Writing display goes through set_display, so the check box bitmap is swapped along with the
// flag.
const Member kVisibleLabelMembers[] = {
    Member{"display", false, [](const Object& o) -> Value { return static_cast<const VisibleLabel&>(o).display; },
           [](Object& o, const Value& v) { static_cast<VisibleLabel&>(o).set_display(reflect::fromValue<bool>(v)); }},
};

const Member kLayerLabelMembers[] = {
    reflect::field<&LayerLabel::layer>("layer"),
    // Write-only: it rewrites the text and keeps nothing to read back.
    Member{"count", false, [](const Object&) -> Value { return {}; },
           [](Object& o, const Value& v) { static_cast<LayerLabel&>(o).set_count(reflect::fromValue<std::int32_t>(v)); }},
};

}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(VisibleLabel, platform::Sprite, kVisibleLabelMembers)
VANTREL_DEFINE_CLASS_MEMBERS(LayerLabel, VisibleLabel, kLayerLabelMembers)
VANTREL_DEFINE_CLASS(MaskLabel, VisibleLabel)
VANTREL_DEFINE_CLASS(LayerList, platform::Sprite)

platform::TextFormat consoleFormat(std::int32_t size) {
    // If neither lookup gives a font, the format is built with no font name.
    platform::FontPtr font = platform::Assets::find(kConsoleFont) ? platform::Assets::getFont(kConsoleFont) : nullptr;
    if (!font) font = platform::Assets::getFont(ZOD::defaultFont);
    std::optional<std::string> name;
    if (font) name = font->fontName;
    return platform::TextFormat(name, size, 0xFFFFFF);
}

// A row starts with display true, so only the active check box is added; inactive is added only by
// set_display(false).
VisibleLabel::VisibleLabel(const platform::TextFormat& textFormat)
    : active(bitmapOf("gfx/debug/console_visible.png")),
      inactive(bitmapOf("gfx/debug/console_hidden.png")),
      label(std::make_shared<platform::TextField>()) {
    label->set_defaultTextFormat(textFormat);
    label->selectable = false;
    label->set_width(150);
    // Tall enough for the console font's 16-pixel line (14 would cut its lower half).
    label->set_height(kLabelHeight);
    label->x = 24;
    label->y = 2;
    x = 6;
    addChild(active);
    addChild(label);
    // Capture phase: the click's target is the check box or the text, never the row.
    addEventListener("click", [this](platform::Event& e) { onClick(e); }, true);
}

void VisibleLabel::onClick(platform::Event&) { set_display(!display); }

// The early return leaves the children untouched when the value repeats; otherwise exactly one of
// the two bitmaps is a child afterwards.
bool VisibleLabel::set_display(bool v) {
    if (v == display) return v;
    display = v;
    // Example: v = true removes inactive and adds active.
    removeChild(v ? inactive.get() : active.get());
    addChild(v ? active : inactive);
    return v;
}

LayerLabel::LayerLabel(std::int32_t layer_, const platform::TextFormat& textFormat)
    : VisibleLabel(textFormat), layer(layer_) {
    set_count(0);
}

std::int32_t LayerLabel::set_count(std::int32_t n) {
    label->set_text("Layer " + std::to_string(layer) + " [" + std::to_string(n) + "]");
    return n;
}

// The base call flips display first, so showLayer gets the new state. The render repaints now
// because a paused engine does not render by itself. set_debugDraw then gets the console's current
// debugDraw, so the flag keeps its value.
void LayerLabel::onClick(platform::Event& event) {
    VisibleLabel::onClick(event);
    if (const ScenePtr& scene = ZOD::get_scene()) scene->showLayer(layer, display);
    if (ZOD::engine) ZOD::engine->render();
    Console& console = ZOD::get_console();
    console.set_debugDraw(console.debugDraw);
}

MaskLabel::MaskLabel(const platform::TextFormat& textFormat) : VisibleLabel(textFormat) { label->set_text("Masks"); }

// display has already been flipped and becomes the new debugDraw; console.update() then runs the
// console's per-step work straight away.
void MaskLabel::onClick(platform::Event& event) {
    VisibleLabel::onClick(event);
    Console& console = ZOD::get_console();
    console.set_debugDraw(display);
    console.update();
}

// The clip sprite is both a child and the mask, so rows past the height are cut off; the
// 0.15-alpha black fill is the panel background.
LayerList::LayerList(std::int32_t width, std::int32_t height) : _textFormat(consoleFormat(16)) {
    auto clip = std::make_shared<platform::Sprite>();
    clip->graphics().beginFill(0x000000, 1);
    clip->graphics().drawRect(0, 0, width, height);
    clip->graphics().endFill();
    addChild(clip);
    mask = clip;
    graphics().beginFill(0x000000, 0.15);
    graphics().drawRect(0, 0, width, height);
    graphics().endFill();
}

// Example: layerSort(INT32_MIN, 1) is −2147483649 in 64 bits; it is clamped to INT32_MIN and stays
// negative instead of wrapping to a positive value.
std::int32_t LayerList::layerSort(std::int32_t a, std::int32_t b) {
    const std::int64_t d = std::int64_t{a} - b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, INT32_MIN, INT32_MAX));
}

// Each call starts with no layer rows, so a layer absent from counts loses its row.
void LayerList::set(const std::map<std::int32_t, std::int32_t>& counts) {
    for (auto& [layer, row] : _labels) removeChild(row.get());
    _labels.clear();
    // The map is already in ascending layer order, the order of layerSort.
    int i = 0;
    for (const auto& [layer, count] : counts) {
        // A layer with a zero or negative count gets no row and no slot, so the rows stay packed.
        if (count <= 0) continue;
        auto row = std::make_shared<LayerLabel>(layer, _textFormat);
        _labels[layer] = row;
        row->set_count(count);
        const ScenePtr& scene = ZOD::get_scene();
        // Without a current scene the row shows as visible.
        row->set_display(!scene || scene->layerVisible(layer));
        // Example: the third row drawn gets y = 5 + 20 × 2 = 45.
        row->y = 5 + 20 * i++;
        addChild(row);
    }
    // The Masks row is made once and kept across calls; only its y changes.
    if (!_maskLabel) {
        _maskLabel = std::make_shared<MaskLabel>(_textFormat);
        addChild(_maskLabel);
    }
    // With two layer rows it sits at y = 45.
    _maskLabel->y = 5 + 20 * static_cast<int>(_labels.size());
}

}  // namespace vantrel::debug
