#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/object.hpp"

namespace platform {

/// Character and paragraph formatting of a text field. Every field is optional: an unset
/// field leaves the text's current value alone when the format is applied, and reads as
/// the field's default when the text is laid out.
///
/// Character fields (per character): font (a loaded font's name, see Font), size (pixels,
/// default 12), color (0xRRGGBB, default 0), bold, italic, underline (default false),
/// letterSpacing (extra pixels after every character, default 0).
/// Paragraph fields (read from the paragraph's first character): align ("left", "right",
/// "center", "justify"; default "left"), leftMargin, rightMargin, indent (pixels, first
/// line only), leading (pixels between lines), all default 0.
///
/// The fields can be read and written by name through the class's member table
/// (core/reflect.hpp); writing a null value unsets a field.
class TextFormat : public vantrel::Object {
    VANTREL_OBJECT("platform.text.TextFormat")
public:
    explicit TextFormat(std::optional<std::string> font = std::nullopt, std::optional<std::int32_t> size = std::nullopt,
                        std::optional<std::int32_t> color = std::nullopt, std::optional<bool> bold = std::nullopt,
                        std::optional<bool> italic = std::nullopt, std::optional<bool> underline = std::nullopt,
                        std::optional<std::string> align = std::nullopt);

    std::optional<std::string> font;
    std::optional<std::int32_t> size;
    std::optional<std::int32_t> color;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<std::string> align;
    std::optional<std::int32_t> leftMargin;
    std::optional<std::int32_t> rightMargin;
    std::optional<std::int32_t> indent;
    std::optional<std::int32_t> leading;
    std::optional<std::int32_t> letterSpacing;

    /// Copies every set field of `other` over this one.
    void merge(const TextFormat& other);
    bool operator==(const TextFormat& other) const;

    /// Calls f(field of a, same field of b) for every field, in declaration order.
    template <class A, class B, class F>
    static void eachField(A& a, B& b, F&& f) {
        f(a.font, b.font);
        f(a.size, b.size);
        f(a.color, b.color);
        f(a.bold, b.bold);
        f(a.italic, b.italic);
        f(a.underline, b.underline);
        f(a.align, b.align);
        f(a.leftMargin, b.leftMargin);
        f(a.rightMargin, b.rightMargin);
        f(a.indent, b.indent);
        f(a.leading, b.leading);
        f(a.letterSpacing, b.letterSpacing);
    }

    /// True when `name` is one of the fields above.
    static bool hasField(std::string_view name);
};

/// The values of TextFormat::align.
struct TextFormatAlign {
    static constexpr std::string_view LEFT = "left";
    static constexpr std::string_view RIGHT = "right";
    static constexpr std::string_view CENTER = "center";
    static constexpr std::string_view JUSTIFY = "justify";
};

}  // namespace platform
