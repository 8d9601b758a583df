#include "platform/display/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_SIZES_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/assets.hpp"
#include "platform/internal/glyph_masks.hpp"
#include "platform/internal/raster_cache.hpp"
#include "platform/internal/regular_file.hpp"

namespace platform {

struct Font::Impl {
    FT_Face face = nullptr;
    /// FreeType reads the face through this stream over the file, which stays open: the
    /// file is opened once, as every asset is (regular_file.hpp).
    std::optional<RegularFile> file;
    FT_StreamRec stream{};
};

namespace {

unsigned long readFont(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    const auto& file = *static_cast<const RegularFile*>(stream->descriptor.pointer);
    if (count == 0) return offset > file.size() ? 1 : 0;  // a seek: zero when it succeeds
    if (offset >= file.size()) return 0;
    const auto n = static_cast<unsigned long>(std::min<std::uint64_t>(count, file.size() - offset));
    return file.readAt(offset, buffer, n) ? n : 0;
}

struct CachedGlyph {
    int advance = 0, left = 0, top = 0, width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> coverage;
    /// The coverage as a cairo mask and a pixman image, made at the first draw (declared
    /// after the pixels they read, so they go first).
    CairoSurfacePtr mask;
    PixmanImagePtr image;

    Font::Glyph view() {
        return Font::Glyph{advance, left, top, width, height, stride, coverage.empty() ? nullptr : coverage.data()};
    }
};

/// One face at one pixel size and synthetic style.
struct SizeCache {
    FT_Size size = nullptr;
    Font::Metrics metrics;
    std::unordered_map<char32_t, CachedGlyph> glyphs;
    ~SizeCache() {
        if (size) FT_Done_Size(size);
    }
};

using SizeKey = std::tuple<const Font*, int, bool, bool>;

/// Bounds the memory of the glyph caches: past this many sizes every cache is dropped.
constexpr std::size_t kMaxSizeCaches = 48;

struct State {
    FT_Library library = nullptr;
    bool libraryFailed = false;
    std::map<std::string, FontPtr> byPath;
    std::map<std::string, FontPtr, std::less<>> byName;
    std::map<SizeKey, std::unique_ptr<SizeCache>> sizes;
};

/// Lives for the whole process: fonts handed out may outlive any static destructor.
State& state() {
    static State* s = new State;
    return *s;
}

FT_Library library() {
    State& s = state();
    if (!s.library && !s.libraryFailed && FT_Init_FreeType(&s.library) != 0) {
        s.library = nullptr;
        s.libraryFailed = true;
    }
    return s.library;
}

int clampSize(int px) { return std::min(px, Font::kMaxPixelSize); }

/// Whole pixels of a 26.6 value, rounded away from the baseline.
int ceil26(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

SizeCache* sizeCache(const Font& font, FT_Face face, int px, bool bold, bool italic) {
    if (px < 1 || !face) return nullptr;
    px = clampSize(px);
    State& s = state();
    SizeKey key{&font, px, bold, italic};
    auto it = s.sizes.find(key);
    if (it != s.sizes.end()) return it->second.get();
    if (s.sizes.size() >= kMaxSizeCaches) s.sizes.clear();
    auto cache = std::make_unique<SizeCache>();
    if (FT_New_Size(face, &cache->size) != 0) return nullptr;
    FT_Activate_Size(cache->size);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) != 0) return nullptr;
    const FT_Size_Metrics& m = face->size->metrics;
    cache->metrics.ascent = ceil26(m.ascender);
    cache->metrics.descent = ceil26(-m.descender);
    if (FT_IS_SCALABLE(face)) {
        cache->metrics.underlinePosition = ceil26(-FT_MulFix(face->underline_position, m.y_scale));
        cache->metrics.underlineThickness = std::max(1, static_cast<int>(
                                                            (FT_MulFix(face->underline_thickness, m.y_scale) + 32) >> 6));
    } else {
        cache->metrics.underlinePosition = std::max(1, cache->metrics.descent / 2);
        cache->metrics.underlineThickness = 1;
    }
    return s.sizes.emplace(key, std::move(cache)).first->second.get();
}

void copyBitmap(const FT_Bitmap& bm, CachedGlyph& g) {
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.stride = (g.width + 3) & ~3;
    g.coverage.assign(static_cast<std::size_t>(g.stride) * g.height, 0);
    const int pitch = std::abs(bm.pitch);
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* row = bm.buffer + (bm.pitch >= 0 ? y : g.height - 1 - y) * pitch;
        std::uint8_t* out = g.coverage.data() + static_cast<std::size_t>(y) * g.stride;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const int levels = std::max(1, static_cast<int>(bm.num_grays) - 1);
            for (int x = 0; x < g.width; ++x) out[x] = static_cast<std::uint8_t>(row[x] * 255 / levels);
        } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int x = 0; x < g.width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
}

}  // namespace

VANTREL_DEFINE_CLASS(Font, vantrel::Object)

Font::Font() : _impl(std::make_unique<Impl>()) {}

Font::~Font() {
    if (_impl->face) FT_Done_Face(_impl->face);
}

FontPtr Font::fromFile(const std::string& path, std::string* why) {
    State& s = state();
    std::error_code ec;
    std::string key = std::filesystem::weakly_canonical(path, ec).string();
    if (ec) key = path;
    if (auto it = s.byPath.find(key); it != s.byPath.end()) {
        // The font asked for last holds its family name.
        s.byName[it->second->fontName] = it->second;
        return it->second;
    }
    FT_Library lib = library();
    if (!lib) {
        if (why) *why = "the font renderer could not start";
        return nullptr;
    }
    FontPtr font(new Font());
    Impl& impl = *font->_impl;
    impl.file = RegularFile::open(path, why);
    if (!impl.file) return nullptr;
    impl.stream.size = static_cast<unsigned long>(impl.file->size());
    impl.stream.descriptor.pointer = &*impl.file;
    impl.stream.read = readFont;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &impl.stream;
    FT_Face face = nullptr;
    if (FT_Open_Face(lib, &args, 0, &face) != 0 || !face) {
        if (why) *why = "not a readable font file";
        return nullptr;
    }
    impl.face = face;
    font->_path = path;
    font->fontName = face->family_name ? face->family_name : "";
    font->fontStyle = face->style_name ? face->style_name : "";
    s.byPath[key] = font;
    s.byName[font->fontName] = font;
    return font;
}

FontPtr Font::byName(std::string_view name) {
    State& s = state();
    auto it = s.byName.find(name);
    if (it != s.byName.end()) return it->second;
    // A font asset's identifier names its font too (loaded quietly on first use).
    auto entry = Assets::find(std::string(name));
    if (!entry || entry->kind != AssetKind::Font) return nullptr;
    FontPtr font = fromFile(entry->path);
    if (font) s.byName.emplace(std::string(name), font);
    return font;
}

Font::Metrics Font::metrics(int pixelSize, bool bold, bool italic) const {
    SizeCache* c = sizeCache(*this, _impl->face, pixelSize, bold, italic);
    return c ? c->metrics : Metrics{};
}

namespace {

/// The cached glyph, rendered on first use; null without a size cache.
CachedGlyph* cachedGlyph(const Font& font, FT_Face face, char32_t codePoint, int pixelSize, bool bold, bool italic) {
    SizeCache* c = sizeCache(font, face, pixelSize, bold, italic);
    if (!c) return nullptr;
    auto it = c->glyphs.find(codePoint);
    if (it == c->glyphs.end()) {
        CachedGlyph g;
        FT_Activate_Size(c->size);
        FT_UInt index = FT_Get_Char_Index(face, codePoint);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0) {
            FT_GlyphSlot slot = face->glyph;
            if (italic) FT_GlyphSlot_Oblique(slot);
            if (bold) FT_GlyphSlot_Embolden(slot);
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                copyBitmap(slot->bitmap, g);
            }
        }
        it = c->glyphs.emplace(codePoint, std::move(g)).first;
    }
    return &it->second;
}

}  // namespace

Font::Glyph Font::glyph(char32_t codePoint, int pixelSize, bool bold, bool italic) const {
    CachedGlyph* g = cachedGlyph(*this, _impl->face, codePoint, pixelSize, bold, italic);
    return g ? g->view() : Glyph{};
}

namespace {

/// The glyph into `out`, and `make` run on it once when it has coverage.
template <class Made, class Make>
auto keptView(const Font& font, FT_Face face, char32_t codePoint, int pixelSize, bool bold, bool italic,
              Font::Glyph& out, Made CachedGlyph::*kept, Make&& make) -> decltype(make(out)) {
    CachedGlyph* g = cachedGlyph(font, face, codePoint, pixelSize, bold, italic);
    out = g ? g->view() : Font::Glyph{};
    if (!out.coverage) return nullptr;
    if (!(g->*kept)) (g->*kept).reset(make(out));
    return (g->*kept).get();
}

}  // namespace

cairo_surface_t* GlyphMasks::mask(const Font& font, char32_t codePoint, int pixelSize, bool bold, bool italic,
                                  Font::Glyph& out) {
    return keptView(font, font._impl->face, codePoint, pixelSize, bold, italic, out, &CachedGlyph::mask,
                    [](const Font::Glyph& g) {
                        return cairo_image_surface_create_for_data(g.coverage, CAIRO_FORMAT_A8, g.width, g.height,
                                                                   g.stride);
                    });
}

pixman_image_t* GlyphMasks::image(const Font& font, char32_t codePoint, int pixelSize, bool bold, bool italic,
                                  Font::Glyph& out) {
    return keptView(font, font._impl->face, codePoint, pixelSize, bold, italic, out, &CachedGlyph::image,
                    [](const Font::Glyph& g) {
                        return pixman_image_create_bits(PIXMAN_a8, g.width, g.height,
                                                        reinterpret_cast<std::uint32_t*>(g.coverage), g.stride);
                    });
}

std::shared_ptr<Font> Assets::getFont(const std::string& id) {
    auto entry = find(id);
    if (!entry || entry->kind != AssetKind::Font) {
        diagnose("no font asset \"" + id + "\"");
        return nullptr;
    }
    std::string why;
    auto font = Font::fromFile(entry->path, &why);
    if (!font) diagnose("cannot read the font \"" + id + "\" from " + entry->path + ": " + why);
    return font;
}

}  // namespace platform
