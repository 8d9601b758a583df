#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/object.hpp"

namespace platform {

class GlyphMasks;

/// A loaded font file (TrueType or OpenType). Text formats refer to fonts by name: every
/// font that loads is registered under its family name (`fontName`), and the font of
/// that family name loaded (or asked for again) last holds the name; a font asset's identifier works as a
/// name too. Fonts stay loaded for the life of the
/// process (a file loaded twice is the same Font).
class Font : public vantrel::Object {
    VANTREL_OBJECT("platform.text.Font")
public:
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// The family name, e.g. "DejaVu Sans".
    std::string fontName;
    /// The style name of the face, e.g. "Book" or "Bold".
    std::string fontStyle;
    const std::string& path() const { return _path; }

    /// Loads (or finds, when it was loaded before) the font file and registers it; null
    /// with the reason in `why` when the file cannot be read as a font.
    static std::shared_ptr<Font> fromFile(const std::string& path, std::string* why = nullptr);
    /// The registered font of that name, or else the font asset of that identifier
    /// (Assets); null when neither exists.
    static std::shared_ptr<Font> byName(std::string_view name);

    // ---- for the platform's text layout ---------------------------------------------

    /// Pixel sizes are clamped to this (a bound on glyph memory); sizes below 1 draw
    /// nothing and measure 0.
    static constexpr int kMaxPixelSize = 2048;

    /// Line metrics of a pixel size, in whole pixels (rounded outward).
    struct Metrics {
        int ascent = 0, descent = 0;
        int underlinePosition = 0;  // below the baseline, positive downward
        int underlineThickness = 0;
    };
    /// A rendered glyph: 8-bit coverage, `height` rows of `stride` bytes (a multiple of 4)
    /// of which the first `width` count, its top-left at (pen + left, baseline − top), and
    /// the pen's advance in whole pixels.
    struct Glyph {
        int advance = 0;
        int left = 0, top = 0, width = 0, height = 0, stride = 0;
        std::uint8_t* coverage = nullptr;
    };

    Metrics metrics(int pixelSize, bool bold, bool italic) const;
    /// The glyph of a code point (the font's missing-glyph shape when it has none). The
    /// result is valid until the next call of glyph() or metrics() on any font.
    Glyph glyph(char32_t codePoint, int pixelSize, bool bold, bool italic) const;

    struct Impl;

private:
    friend class GlyphMasks;
    Font();
    std::string _path;
    std::unique_ptr<Impl> _impl;
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace platform
