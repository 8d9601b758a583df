#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/graphics/image.hpp"
#include "engine/graphics/style_type.hpp"
#include "engine/graphics/text_options.hpp"
#include "platform/display/text_field.hpp"
#include "platform/display/text_format.hpp"
#include "platform/regex.hpp"

namespace vantrel::graphics {

/// An image whose source bitmap is drawn from an off-screen text field. Every change of
/// text, font, size, alignment, leading, wrapping or style lays the text out again and
/// redraws the bitmap, which only grows (a growth replaces the bitmap, the buffer and, in
/// HARDWARE mode, the atlas region, releasing the old one). Tagged text (richText) shows
/// each span between a pair of tags in the style registered for the tag's name.
///
/// The text draws in the face of the font file it was made with (or last given by
/// set_font), whatever other faces of the family load later; `font` reads the family
/// name. A font asset that cannot be loaded falls back to the engine's default font;
/// when that cannot be loaded either, the text draws nothing (its bitmap is 4 × 4).
/// Negative width or height arguments count as 0 (measured).
class Text : public Image {
    VANTREL_OBJECT("com.vantrel.graphics.Text")
public:
    /// Missing options are written back into *options with their defaults. Runs
    /// updateTextBuffer, createBuffer, updateBuffer, set_color and updateColorTransform;
    /// a subclass's overrides of them are not reached here (in C++ only Text's own
    /// versions, and Image's inside the Image part, run during construction).
    explicit Text(const std::string& text = "", double x = 0, double y = 0, std::int32_t width = 0,
                  std::int32_t height = 0, TextOptions* options = nullptr);
    ~Text() override;

    bool resizable = true;
    std::int32_t textWidth = 0;
    std::int32_t textHeight = 0;

    void destroy() override;
    std::int32_t get_height() const override { return _height; }
    std::int32_t get_width() const override { return _width; }
    /// Keeps the low 24 bits; the glyphs take the colour at once (a new layout), the
    /// channel multipliers stay at 1.
    std::int32_t set_color(std::int32_t value) override;
    void updateColorTransform() override;

    // ---- properties (each read null, 0 or false until its setter runs) ----
    virtual bool set_wordWrap(bool value);
    bool get_wordWrap() const { return _wordWrap; }
    virtual std::int32_t set_leading(std::int32_t value);
    std::int32_t get_leading() const { return _leading; }
    virtual std::optional<std::string> set_align(const std::string& value);
    const std::optional<std::string>& get_align() const { return _align; }
    virtual std::int32_t set_size(std::int32_t value);
    std::int32_t get_size() const { return _size; }
    /// Loads the font asset; the property then holds the font's name.
    virtual std::optional<std::string> set_font(const std::string& value);
    const std::optional<std::string>& get_font() const { return _font; }
    /// Null returns the text to plain mode.
    virtual std::string set_richText(const std::optional<std::string>& value);
    virtual std::string get_richText() const { return _richText ? *_richText : _text; }
    virtual std::string set_text(const std::string& value);
    virtual std::string get_text() const { return _text; }

    virtual void updateTextBuffer();
    virtual void matchStyles();
    virtual void addStyle(const std::string& tagName, const StyleType& params);

    /// The tagged-span pattern, `<name>inner</any>` with an inner part free of ( ? : < / ).
    static platform::RegExp& tag_re();

    // ---- state ----
    std::int32_t _width = 0;
    std::int32_t _height = 0;
    std::string _text;
    std::optional<std::string> _richText;
    std::shared_ptr<platform::TextField> _field;
    platform::TextFormat _format;
    std::unordered_map<std::string, std::shared_ptr<platform::TextFormat>> _styles;

private:
    struct Built;
    static Built build(const std::string& text, std::int32_t width, std::int32_t height, TextOptions* options);
    Text(Built&& built, double x, double y);
    bool hardware() const;
    /// The setters' common step: nothing when unchanged, else store, apply, lay out.
    template <class P, class V, class Apply>
    const P& layOutOnChange(P& property, const V& value, Apply&& apply);

    std::optional<std::string> _font;
    std::int32_t _size = 0;
    std::optional<std::string> _align;
    std::int32_t _leading = 0;
    bool _wordWrap = false;
};

using TextPtr = std::shared_ptr<Text>;

}  // namespace vantrel::graphics
