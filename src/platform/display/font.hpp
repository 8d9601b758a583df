#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/object.hpp"

namespace platform {

class GlyphMasks;

/// A loaded font file: TrueType, OpenType CFF, Type 1, a variable font at its default
/// instance, or a bitmap font (PCF, BDF, OTB, FNT, colour bitmap strikes); the first face
/// of a collection. Text formats refer to fonts by name: every font that loads is
/// registered under its family name (`fontName`), and the font of that family name loaded
/// (or asked for again) last holds the name; a font asset's identifier works as a name
/// too. Which face of a family draws a run is select()'s choice. Fonts stay loaded for
/// the life of the process (a file loaded twice is the same Font).
///
/// Whatever the file claims, line metrics are held to kMaxLineEm em of the pixel size and
/// advances to kMaxAdvanceEm em; a glyph whose bitmap would exceed (kMaxAdvanceEm × size)²
/// pixels, or a quarter of the glyph budget in bytes, draws nothing, and the font is named
/// once on stderr.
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

    /// A face to draw with, and the styles it has to synthesise.
    struct Face {
        const Font* font = nullptr;
        bool bold = false, italic = false;
    };
    /// The face for a run whose format names `name` and asks bold and italic. `own`, when
    /// it is of the named family, is the face the text was made with; else the family's
    /// regular face where one is loaded, else byName(name). A style the face lacks is
    /// taken from a loaded face of the family that has it and synthesised only where
    /// none has; a style the face has is never synthesised again.
    static Face select(std::string_view name, bool bold, bool italic, const Font* own = nullptr);
    /// The face's own style, as the file says.
    bool isBold() const;
    bool isItalic() const;

    // ---- for the platform's text layout ---------------------------------------------

    /// Pixel sizes are clamped to this; sizes below 1 draw nothing and measure 0.
    static constexpr int kMaxPixelSize = 2048;
    static constexpr int kMaxLineEm = 4;
    static constexpr int kMaxAdvanceEm = 8;
    /// The rendered glyphs of all fonts and sizes together hold at most this many bytes
    /// of the heap (coverage, the wrappers drawing it and bookkeeping); the least
    /// recently used go first.
    static constexpr std::size_t kGlyphCacheBudget = std::size_t{64} << 20;
    /// The bytes the glyph cache holds now.
    static std::size_t glyphCacheBytes();
    /// For tests and benchmarks: another budget (dropping glyphs to fit it); the previous
    /// one is returned.
    static std::size_t setGlyphCacheBudget(std::size_t bytes);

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

    /// A bitmap-only font draws every size from its nearest strike, scaled (whole-number
    /// scales pixel for pixel, others by area), and measures what it draws.
    Metrics metrics(int pixelSize, bool bold, bool italic) const;
    /// The advance and a box the glyph's ink stays within, without rendering it
    /// (`coverage` and `stride` are empty).
    Glyph measure(char32_t codePoint, int pixelSize, bool bold, bool italic) const;
    /// The rendered glyph of a code point (the font's missing-glyph shape when it has
    /// none). The result is valid until the next call of glyph(), measure() or metrics()
    /// on any font.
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
