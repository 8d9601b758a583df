#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/display_object.hpp"
#include "platform/display/text_format.hpp"

namespace platform {

class Font;
struct PixelTarget;

/// A box of formatted text. The text is UTF-8 and every index is a byte offset into it.
/// Lines break at "\n" (also "\r\n" and "\r") and, with wordWrap, at spaces so that each
/// line fits the box width less the 2-pixel gutter on each side (a word wider than that
/// is broken between characters). Glyphs are anti-aliased, start at (2, 2) and are
/// clipped to the box. Formats name their font by family name (Font); characters whose
/// font is unset or not loaded draw nothing and measure 0. Every printable character
/// other than a space draws at the pen, whatever its advance (a combining mark lands on
/// the character before it); there is no kerning, shaping or right-to-left ordering.
///
/// Measures are whole pixels: advances are rounded per glyph, line height is the largest
/// ascent plus the largest descent on the line, `leading` is added between lines (not
/// after the last one). textWidth is the widest line (margins and indent included,
/// trailing spaces at a wrap excluded), textHeight the lines' total height; both leave
/// the gutter out, and empty text measures 0 × 0.
///
/// Layout is lazy: any change (text, formats, box size, wrapping) is laid out at the next
/// measure or draw.
class TextField : public DisplayObject {
    VANTREL_OBJECT("platform.text.TextField")
public:
    TextField();
    ~TextField() override;

    const std::string& get_text() const { return _text; }
    /// Replaces the text; all of it takes the default text format.
    const std::string& set_text(const std::string& value);

    /// A copy of the format that new text takes (platform defaults: every field unset).
    TextFormat get_defaultTextFormat() const { return _defaultFormat; }
    /// Stores a copy; the current text keeps its formats.
    TextFormat set_defaultTextFormat(const TextFormat& format);

    /// Applies the set fields of `format` to the bytes [beginIndex, endIndex): both -1
    /// means the whole text, an end of -1 the one character at beginIndex. Indices are
    /// clamped to the text.
    void setTextFormat(const TextFormat& format, int beginIndex = -1, int endIndex = -1);
    /// The fields that every byte of [beginIndex, endIndex) shares (same index rules);
    /// the others are unset.
    TextFormat getTextFormat(int beginIndex = -1, int endIndex = -1) const;

    /// The face that runs naming its family draw in, whatever other faces of the family
    /// load (Font::select); null leaves the choice to the family's faces.
    void setFace(std::shared_ptr<const Font> face);

    bool get_wordWrap() const { return _wordWrap; }
    bool set_wordWrap(bool value);
    /// Stored only.
    bool selectable = true;
    /// Stored only: fonts are always the loaded font files.
    bool embedFonts = false;

    /// The box, in the field's own pixels (default 100 × 100). Setting it resizes the box
    /// rather than scaling the field; negative or non-finite sizes are 0.
    double set_width(double w);
    double set_height(double h);
    double boxWidth() const { return _boxWidth; }
    double boxHeight() const { return _boxHeight; }

    double get_textWidth() const;
    double get_textHeight() const;
    int get_numLines() const;

    Rectangle localBounds() const override;
    void renderContent(RenderContext& ctx) const override;
    bool hitContent(double x, double y) const override;

    struct Layout;
    /// The part of the box that a draw's target shows, in the field's pixels.
    struct View {
        double x0, y0, x1, y1;
    };

private:
    /// Calls f(glyph, ink, style) for the laid-out glyphs in blocks that meet the view, and
    /// colourChange(rgb) before the first of them and wherever the colour changes.
    template <class C, class F>
    void forEachShownGlyph(const View& view, C&& colourChange, F&& f) const;
    void drawWholePixels(const RenderContext& ctx, const PixelTarget& t) const;
    struct Run {
        std::size_t begin, end;
        TextFormat format;
    };
    void changed();
    const Layout& layout() const;
    /// [begin, end) of the byte range that the index rules give.
    std::pair<std::size_t, std::size_t> range(int beginIndex, int endIndex) const;
    void splitAt(std::size_t pos);

    std::string _text;
    TextFormat _defaultFormat;
    std::vector<Run> _runs;  // sorted, covering the text exactly
    bool _wordWrap = false;
    double _boxWidth = 100, _boxHeight = 100;
    std::shared_ptr<const Font> _face;
    mutable std::unique_ptr<Layout> _layout;
};

using TextFieldPtr = std::shared_ptr<TextField>;

/// For tests: while on, text is drawn through cairo alone, the reference that the
/// whole-pixel path matches byte for byte.
void setReferenceTextPath(bool on);

}  // namespace platform
