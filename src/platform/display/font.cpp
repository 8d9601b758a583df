#include "platform/display/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_SIZES_H
#include FT_OUTLINE_H
#include FT_GLYPH_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/assets.hpp"
#include "platform/internal/glyph_cache.hpp"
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

/// One face at one pixel size and synthetic style: FreeType's size object and the line
/// metrics. A bitmap-only face draws from the strike nearest the size, scaled by `scale`.
struct SizeRecord {
    FT_Size size = nullptr;
    Font::Metrics metrics;
    double scale = 1;
    std::uint64_t lastUse = 0;
    ~SizeRecord() {
        if (size) FT_Done_Size(size);
    }
};

using SizeKey = std::tuple<const Font*, int, bool, bool>;

/// Size records kept at most; past it the least recently used one goes. Glyphs are kept
/// apart from them (GlyphCache), so a dropped size redraws nothing.
constexpr std::size_t kMaxSizeRecords = 64;

struct State {
    FT_Library library = nullptr;
    bool libraryFailed = false;
    std::map<std::string, FontPtr> byPath;
    std::map<std::string, FontPtr, std::less<>> byName;
    std::map<SizeKey, std::unique_ptr<SizeRecord>> sizes;
    std::uint64_t uses = 0;
    GlyphCache glyphs;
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

/// Whole pixels of a 26.6 value at a bitmap strike's scale, rounded away from the baseline.
int scaledCeil(FT_Pos v, double scale) { return static_cast<int>(std::ceil(static_cast<double>(v) * scale / 64)); }

/// A font's claim held to `em` em of the pixel size.
int bounded(long long v, int em, int px) {
    const long long limit = static_cast<long long>(em) * px;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

/// The strike of a bitmap-only face nearest the pixel size (a larger one on a tie).
int nearestStrike(FT_Face face, int px) {
    int best = 0;
    long long bestGap = LLONG_MAX;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const FT_Bitmap_Size& b = face->available_sizes[i];
        const long long strike = b.y_ppem > 0 ? (b.y_ppem + 32) >> 6 : b.height;
        const long long gap = std::llabs(strike - px) * 2 - (strike > px);
        if (gap < bestGap) bestGap = gap, best = i;
    }
    return best;
}

/// Sets up a size object at `px`: the pixel size itself, or a bitmap face's nearest strike
/// and the scale from it. False when the face has neither.
bool setSize(FT_Face face, int px, SizeRecord& r) {
    if (FT_IS_SCALABLE(face) || face->num_fixed_sizes <= 0)
        return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) == 0;
    if (FT_Select_Size(face, nearestStrike(face, px)) != 0) return false;
    const int strike = ceil26(face->size->metrics.y_ppem << 6);
    r.scale = strike > 0 ? static_cast<double>(px) / strike : 1;
    return true;
}

SizeRecord* sizeRecord(const Font& font, FT_Face face, int px, bool bold, bool italic) {
    if (px < 1 || !face) return nullptr;
    px = clampSize(px);
    State& s = state();
    SizeKey key{&font, px, bold, italic};
    auto it = s.sizes.find(key);
    if (it != s.sizes.end()) {
        it->second->lastUse = ++s.uses;
        return it->second.get();
    }
    if (s.sizes.size() >= kMaxSizeRecords)
        s.sizes.erase(std::min_element(s.sizes.begin(), s.sizes.end(), [](const auto& a, const auto& b) {
            return a.second->lastUse < b.second->lastUse;
        }));
    auto record = std::make_unique<SizeRecord>();
    if (FT_New_Size(face, &record->size) != 0) return nullptr;
    FT_Activate_Size(record->size);
    if (!setSize(face, px, *record)) return nullptr;
    const FT_Size_Metrics& m = face->size->metrics;
    Font::Metrics& out = record->metrics;
    if (FT_IS_SCALABLE(face)) {
        out.ascent = ceil26(m.ascender);
        out.descent = ceil26(-m.descender);
        out.underlinePosition = ceil26(-FT_MulFix(face->underline_position, m.y_scale));
        out.underlineThickness = std::max(1, static_cast<int>((FT_MulFix(face->underline_thickness, m.y_scale) + 32) >> 6));
    } else {
        out.ascent = scaledCeil(m.ascender, record->scale);
        out.descent = scaledCeil(-m.descender, record->scale);
        out.underlinePosition = std::max(1, out.descent / 2);
        out.underlineThickness = std::max(1, static_cast<int>(std::lround(record->scale)));
    }
    out.ascent = bounded(out.ascent, Font::kMaxLineEm, px);
    out.descent = bounded(out.descent, Font::kMaxLineEm, px);
    out.underlinePosition = bounded(out.underlinePosition, Font::kMaxLineEm, px);
    out.underlineThickness = std::clamp(out.underlineThickness, 1, px);
    record->lastUse = ++s.uses;
    return s.sizes.emplace(key, std::move(record)).first->second.get();
}

/// The bitmap as 8-bit coverage into `out` (rows of `stride` bytes); a colour bitmap
/// gives its alpha, so that it draws in the text's colour.
void copyBitmap(const FT_Bitmap& bm, int stride, std::vector<std::uint8_t>& out) {
    const int width = static_cast<int>(bm.width), height = static_cast<int>(bm.rows);
    out.assign(static_cast<std::size_t>(stride) * height, 0);
    const int pitch = std::abs(bm.pitch);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = bm.buffer + (bm.pitch >= 0 ? y : height - 1 - y) * pitch;
        std::uint8_t* o = out.data() + static_cast<std::size_t>(y) * stride;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const int levels = std::max(1, static_cast<int>(bm.num_grays) - 1);
            for (int x = 0; x < width; ++x) o[x] = static_cast<std::uint8_t>(row[x] * 255 / levels);
        } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int x = 0; x < width; ++x) o[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
            for (int x = 0; x < width; ++x) o[x] = row[4 * x + 3];
        }
    }
}

int strideOf(int width) { return (width + 3) & ~3; }

/// Coverage of `sw` × `sh` scaled to `dw` × `dh` by area: each target pixel takes the
/// mean of the source it covers, so a whole-number scale repeats pixels exactly.
void scaleCoverage(const std::vector<std::uint8_t>& src, int sw, int sh, int sstride, int dw, int dh,
                   std::vector<std::uint8_t>& out) {
    const int dstride = strideOf(dw);
    out.assign(static_cast<std::size_t>(dstride) * dh, 0);
    const double fx = static_cast<double>(sw) / dw, fy = static_cast<double>(sh) / dh;
    for (int y = 0; y < dh; ++y) {
        const double y0 = y * fy, y1 = (y + 1) * fy;
        for (int x = 0; x < dw; ++x) {
            const double x0 = x * fx, x1 = (x + 1) * fx;
            double sum = 0;
            for (int sy = static_cast<int>(y0); sy < sh && sy < y1; ++sy) {
                const double wy = std::min<double>(y1, sy + 1) - std::max<double>(y0, sy);
                for (int sx = static_cast<int>(x0); sx < sw && sx < x1; ++sx) {
                    const double wx = std::min<double>(x1, sx + 1) - std::max<double>(x0, sx);
                    sum += wx * wy * src[static_cast<std::size_t>(sy) * sstride + sx];
                }
            }
            out[static_cast<std::size_t>(y) * dstride + x] = static_cast<std::uint8_t>(std::lround(sum / (fx * fy)));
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

bool Font::isBold() const { return _impl->face && (_impl->face->style_flags & FT_STYLE_FLAG_BOLD); }
bool Font::isItalic() const { return _impl->face && (_impl->face->style_flags & FT_STYLE_FLAG_ITALIC); }

Font::Face Font::select(std::string_view name, bool bold, bool italic, const Font* own) {
    const Font* base = own && own->fontName == name ? own : nullptr;
    State& s = state();
    // The family's faces: among them, the one nearest the style asked.
    auto score = [&](const Font& f, bool b, bool i) { return (f.isBold() == b) * 2 + (f.isItalic() == i); };
    if (!base) {
        const FontPtr named = byName(name);
        if (!named) return Face{};
        base = named.get();
        if (base->fontName == name)
            for (const auto& [path, f] : s.byPath)
                if (f->fontName == name && score(*f, false, false) > score(*base, false, false)) base = f.get();
    }
    const Font* face = base;
    const bool wantBold = bold || base->isBold(), wantItalic = italic || base->isItalic();
    // A face with a style not asked for (italic when only bold is) never stands in.
    auto fits = [&](const Font& f) { return (wantBold || !f.isBold()) && (wantItalic || !f.isItalic()); };
    if (wantBold != base->isBold() || wantItalic != base->isItalic())
        for (const auto& [path, f] : s.byPath)
            if (f->fontName == base->fontName && fits(*f) &&
                score(*f, wantBold, wantItalic) > score(*face, wantBold, wantItalic))
                face = f.get();
    return Face{face, wantBold && !face->isBold(), wantItalic && !face->isItalic()};
}

std::size_t Font::glyphCacheBytes() { return state().glyphs.bytes(); }

std::size_t Font::setGlyphCacheBudget(std::size_t bytes) {
    GlyphCache& cache = state().glyphs;
    const std::size_t previous = cache.budget();
    cache.setBudget(bytes);
    return previous;
}

Font::Metrics Font::metrics(int pixelSize, bool bold, bool italic) const {
    SizeRecord* r = sizeRecord(*this, _impl->face, pixelSize, bold, italic);
    return r ? r->metrics : Metrics{};
}

namespace {

/// Loads the glyph into the face's slot at the record's size, styled. Outlines are
/// hinted lightly; a bitmap face gives its strike's bitmap, in colour where it has one.
bool loadGlyph(FT_Face face, const SizeRecord& r, char32_t codePoint, bool bold, bool italic) {
    FT_Activate_Size(r.size);
    const FT_Int32 flags = FT_IS_SCALABLE(face) ? FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT : FT_LOAD_DEFAULT | FT_LOAD_COLOR;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codePoint), flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (italic) FT_GlyphSlot_Oblique(slot);
    if (bold) FT_GlyphSlot_Embolden(slot);
    return true;
}

/// The advance and ink box of the loaded glyph, at the record's scale and within bounds.
void measureSlot(FT_GlyphSlot slot, const SizeRecord& r, int px, CachedGlyph& g) {
    const double k = r.scale;
    g.advance = bounded(k == 1 ? (slot->advance.x + 32) >> 6 : std::llround(static_cast<double>(slot->advance.x) * k / 64),
                        Font::kMaxAdvanceEm, px);
    g.advance = std::max(0, g.advance);
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        x0 = box.xMin >> 6, x1 = (box.xMax + 63) >> 6, y0 = box.yMin >> 6, y1 = (box.yMax + 63) >> 6;
    } else if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        x0 = std::llround(std::floor(slot->bitmap_left * k));
        y1 = std::llround(std::ceil(slot->bitmap_top * k));
        x1 = x0 + std::llround(std::ceil(slot->bitmap.width * k));
        y0 = y1 - std::llround(std::ceil(slot->bitmap.rows * k));
    }
    // A pixel of room each side, for rounding.
    g.inkLeft = static_cast<int>(std::clamp<long long>(x0 - 1, INT_MIN / 4, INT_MAX / 4));
    g.inkTop = static_cast<int>(std::clamp<long long>(y1 + 1, INT_MIN / 4, INT_MAX / 4));
    g.inkWidth = static_cast<int>(std::clamp<long long>(x1 - x0 + 2, 0, INT_MAX / 4));
    g.inkHeight = static_cast<int>(std::clamp<long long>(y1 - y0 + 2, 0, INT_MAX / 4));
}

/// Whether a glyph of w × h pixels is far larger than its size, or would fill a quarter
/// of the glyph budget on its own: drawn blank then.
bool oversized(long long w, long long h, int px) {
    const long long side = static_cast<long long>(Font::kMaxAdvanceEm) * px;
    const auto quarter = static_cast<long long>(state().glyphs.budget() / 4);
    return w > 0 && h > 0 && (w * h > side * side || w * h > quarter);
}

void reportOversized(const Font& font) {
    static std::set<const Font*> told;
    if (told.insert(&font).second)
        std::fprintf(stderr, "vantrel: a glyph of the font %s (%s) is far larger than its size: drawn blank\n",
                     font.fontName.c_str(), font.path().c_str());
}

struct GlyphRelease {
    void operator()(FT_Glyph g) const { FT_Done_Glyph(g); }
};
using GlyphPtr = std::unique_ptr<std::remove_pointer_t<FT_Glyph>, GlyphRelease>;

/// Renders the loaded glyph into g (left blank when it is oversized). An outline renders
/// into a bitmap of its own, freed once copied: faces stay loaded, and a slot rendered
/// into would keep its bitmap until the face loads another glyph.
void renderSlot(const Font& font, FT_GlyphSlot slot, const SizeRecord& r, int px, CachedGlyph& g) {
    g.rendered = true;
    if (oversized(g.inkWidth - 2, g.inkHeight - 2, px)) {
        reportOversized(font);
        return;
    }
    const FT_Bitmap* bitmap = &slot->bitmap;
    int bitmapLeft = slot->bitmap_left, bitmapTop = slot->bitmap_top;
    GlyphPtr rendered;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        // The advance is taken already, and FT_Get_Glyph refuses one past 32 768 px, which
        // a damaged font may claim.
        slot->advance = FT_Vector{0, 0};
        FT_Glyph outline = nullptr;
        if (FT_Get_Glyph(slot, &outline) != 0) return;
        const FT_Error error = FT_Glyph_To_Bitmap(&outline, FT_RENDER_MODE_NORMAL, nullptr, 1);
        rendered.reset(outline);  // the bitmap, or the outline when it failed
        if (error != 0) return;
        const auto* b = reinterpret_cast<FT_BitmapGlyph>(outline);
        bitmap = &b->bitmap;
        bitmapLeft = b->left;
        bitmapTop = b->top;
    }
    const FT_Bitmap& bm = *bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (r.scale == 1) {
        g.left = bitmapLeft;
        g.top = bitmapTop;
        g.width = w;
        g.height = h;
        g.stride = strideOf(w);
        copyBitmap(bm, g.stride, g.coverage);
        return;
    }
    if (w <= 0 || h <= 0) return;
    std::vector<std::uint8_t> strike;
    copyBitmap(bm, strideOf(w), strike);
    g.left = static_cast<int>(std::floor(bitmapLeft * r.scale));
    g.top = static_cast<int>(std::ceil(bitmapTop * r.scale));
    g.width = std::max(1, static_cast<int>(std::lround(w * r.scale)));
    g.height = std::max(1, static_cast<int>(std::lround(h * r.scale)));
    g.stride = strideOf(g.width);
    scaleCoverage(strike, w, h, strideOf(w), g.width, g.height, g.coverage);
}

/// The cached glyph, measured on first use and rendered when `render` asks it first;
/// null without a size record.
CachedGlyph* cachedGlyph(const Font& font, FT_Face face, char32_t codePoint, int pixelSize, bool bold, bool italic,
                         bool render) {
    if (pixelSize < 1 || !face) return nullptr;
    const int px = clampSize(pixelSize);
    GlyphCache& cache = state().glyphs;
    const GlyphKey key{&font, px, bold, italic, codePoint};
    CachedGlyph* g = cache.find(key);
    if (g && (g->rendered || !render)) return g;
    SizeRecord* r = sizeRecord(font, face, px, bold, italic);
    if (!r) return nullptr;
    const bool loaded = loadGlyph(face, *r, codePoint, bold, italic);
    if (!g) {
        CachedGlyph fresh;
        if (loaded) measureSlot(face->glyph, *r, px, fresh);
        g = &cache.insert(key, std::move(fresh));
        if (!render) return g;
    }
    // A glyph FreeType cannot load stays blank: the slot still holds the one before it.
    if (!loaded) {
        g->rendered = true;
        return g;
    }
    const std::size_t before = g->bytes();
    renderSlot(font, face->glyph, *r, px, *g);
    cache.grew(*g, before);
    cache.fit();
    return g;
}

}  // namespace

Font::Glyph Font::measure(char32_t codePoint, int pixelSize, bool bold, bool italic) const {
    const CachedGlyph* g = cachedGlyph(*this, _impl->face, codePoint, pixelSize, bold, italic, false);
    return g ? Glyph{g->advance, g->inkLeft, g->inkTop, g->inkWidth, g->inkHeight, 0, nullptr} : Glyph{};
}

Font::Glyph Font::glyph(char32_t codePoint, int pixelSize, bool bold, bool italic) const {
    const CachedGlyph* g = cachedGlyph(*this, _impl->face, codePoint, pixelSize, bold, italic, true);
    return g ? g->view() : Glyph{};
}

namespace {

/// The glyph into `out`, and `make` run on it once when it has coverage.
template <class Made, class Make>
auto keptView(const Font& font, FT_Face face, char32_t codePoint, int pixelSize, bool bold, bool italic,
              Font::Glyph& out, Made CachedGlyph::*kept, Make&& make) -> decltype(make(out)) {
    CachedGlyph* g = cachedGlyph(font, face, codePoint, pixelSize, bold, italic, true);
    out = g ? g->view() : Font::Glyph{};
    if (!out.coverage) return nullptr;
    if (!(g->*kept)) {
        const std::size_t before = g->bytes();
        (g->*kept).reset(make(out));
        GlyphCache& cache = state().glyphs;
        cache.grew(*g, before);
        cache.fit();
    }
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
