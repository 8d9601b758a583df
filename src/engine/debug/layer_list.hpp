#pragma once
// The paused debug view's layer panel: one clickable row per layer that holds entities
// ("Layer N [count]" beside a visible/hidden check box) and a last "Masks" row.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/display/bitmap.hpp"
#include "platform/display/sprite.hpp"
#include "platform/display/text_field.hpp"
#include "platform/display/text_format.hpp"

namespace vantrel::debug {

/// The console's font (the default font when it is missing) at the given size, in white.
platform::TextFormat consoleFormat(std::int32_t size);

/// A clickable row: a check box at (0, 0) and a text at (24, 2). A click on either
/// reaches onClick (the row listens in the capture phase).
class VisibleLabel : public platform::Sprite {
    VANTREL_OBJECT("com.vantrel.debug.VisibleLabel")
public:
    explicit VisibleLabel(const platform::TextFormat& textFormat);
    bool display = true;
    platform::BitmapPtr active;
    platform::BitmapPtr inactive;
    platform::TextFieldPtr label;

    virtual void onClick(platform::Event& event);
    /// Swaps the check box; setting the current value does nothing. Returns v.
    virtual bool set_display(bool v);
};

/// The row of one layer: a click shows or hides the layer in the current scene.
class LayerLabel : public VisibleLabel {
    VANTREL_OBJECT("com.vantrel.debug.LayerLabel")
public:
    /// Runs set_count(0). A subclass's override of set_count is not reached here: in C++
    /// only LayerLabel's own version runs during its construction.
    LayerLabel(std::int32_t layer, const platform::TextFormat& textFormat);
    std::int32_t layer;
    void onClick(platform::Event& event) override;
    /// Rewrites the text only.
    virtual std::int32_t set_count(std::int32_t n);
};

/// The "Masks" row: a click switches the console's mask drawing.
class MaskLabel : public VisibleLabel {
    VANTREL_OBJECT("com.vantrel.debug.MaskLabel")
public:
    explicit MaskLabel(const platform::TextFormat& textFormat);
    void onClick(platform::Event& event) override;
};

/// The panel; everything outside (0, 0, width, height) is clipped, with no scrolling.
class LayerList : public platform::Sprite {
    VANTREL_OBJECT("com.vantrel.debug.LayerList")
public:
    explicit LayerList(std::int32_t width = 250, std::int32_t height = 400);
    /// Rebuilds the rows from layer → entity count: layers above 0 in ascending order at
    /// y 5, 25, ..., then the "Masks" row below them.
    virtual void set(const std::map<std::int32_t, std::int32_t>& counts);
    /// a − b, the ascending order of layers (clamped to int32, where a plain difference
    /// of far-apart layers would overflow).
    static std::int32_t layerSort(std::int32_t a, std::int32_t b);

    std::map<std::int32_t, std::shared_ptr<LayerLabel>> _labels;
    std::shared_ptr<MaskLabel> _maskLabel;
    platform::TextFormat _textFormat;
};

}  // namespace vantrel::debug
