#pragma once
// Debian's fonts found by what they are, through FreeType, not by file name: packages
// rename their files between versions (fonts-terminus-otb 4.49 split terminus-normal.otb
// into one file a size), and a minimal system has no fontconfig tools to ask.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace test_support {

inline constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

/// A font file found, or not.
struct SystemFont {
    /// Empty when no file holds the face.
    std::string path;
    /// What was looked for, and where: for a message when `path` is empty.
    std::string wanted;
    explicit operator bool() const { return !path.empty(); }
};

/// The file under `folder` whose face (the first of a collection, as Font loads it) is of
/// `family` in one of `styles`, with a bitmap strike of `strikePx` pixels to the em when
/// that is above 0. Of several, the one with the most strikes (a font of every size
/// rather than one of a single size), then the first by path.
inline SystemFont findSystemFont(const std::filesystem::path& folder, std::string_view family,
                                 std::initializer_list<std::string_view> styles, int strikePx = 0) {
    namespace fs = std::filesystem;
    SystemFont found;
    found.wanted = family;
    std::string_view joint = " (";
    for (const std::string_view style : styles) {
        found.wanted.append(joint).append(style);
        joint = " or ";
    }
    found.wanted += ")";
    if (strikePx > 0) found.wanted += " with a " + std::to_string(strikePx) + " px strike";
    found.wanted += " under " + folder.string();

    struct LibraryDone {
        void operator()(FT_Library l) const { FT_Done_FreeType(l); }
    };
    struct FaceDone {
        void operator()(FT_Face f) const { FT_Done_Face(f); }
    };
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) return found;
    const std::unique_ptr<FT_LibraryRec_, LibraryDone> library(rawLibrary);

    std::vector<fs::path> files;
    std::error_code ec, entryEc;  // a dangling link fails its own entry, not the walk
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        if (it->is_regular_file(entryEc)) files.push_back(it->path());
    std::sort(files.begin(), files.end());

    int mostStrikes = -1;
    for (const fs::path& file : files) {
        FT_Face rawFace = nullptr;
        if (FT_New_Face(library.get(), file.c_str(), 0, &rawFace) != 0) continue;  // not a font
        const std::unique_ptr<FT_FaceRec_, FaceDone> face(rawFace);
        if (!face->family_name || !face->style_name || face->family_name != family ||
            std::find(styles.begin(), styles.end(), face->style_name) == styles.end())
            continue;
        // A strike's pixel size is its y_ppem (26.6), not its height: Noto Color Emoji's
        // 109 px strike is 128 px from baseline to baseline.
        const auto strikes = face->available_sizes, strikesEnd = strikes + face->num_fixed_sizes;
        if (strikePx > 0 && std::none_of(strikes, strikesEnd, [&](const FT_Bitmap_Size& s) {
                return ((s.y_ppem + 32) >> 6) == strikePx;
            }))
            continue;
        if (face->num_fixed_sizes > mostStrikes) {
            mostStrikes = face->num_fixed_sizes;
            found.path = file.string();
        }
    }
    return found;
}

/// The faces the tests and benchmarks draw with.
enum class Face { DejaVuSans, DejaVuSansBold, DejaVuSansBoldOblique, DejaVuSerif, Terminus32, NotoColorEmoji, NotoSansCjk };

inline SystemFont findFace(Face face) {
    switch (face) {
        case Face::DejaVuSans: return findSystemFont(kDejaVuFolder, "DejaVu Sans", {"Book"});
        case Face::DejaVuSansBold: return findSystemFont(kDejaVuFolder, "DejaVu Sans", {"Bold"});
        case Face::DejaVuSansBoldOblique: return findSystemFont(kDejaVuFolder, "DejaVu Sans", {"Bold Oblique"});
        case Face::DejaVuSerif: return findSystemFont(kDejaVuFolder, "DejaVu Serif", {"Book"});
        // Terminus' regular face is "Medium" in fonts-terminus-otb 4.48, "Regular" from 4.49 on.
        case Face::Terminus32:
            return findSystemFont("/usr/share/fonts/opentype/terminus", "Terminus", {"Medium", "Regular"}, 32);
        case Face::NotoColorEmoji:
            return findSystemFont("/usr/share/fonts/truetype/noto", "Noto Color Emoji", {"Regular"}, 109);
        // The Japanese face, first in Debian's NotoSansCJK-Regular.ttc.
        case Face::NotoSansCjk: return findSystemFont("/usr/share/fonts/opentype/noto", "Noto Sans CJK JP", {"Regular"});
    }
    return {};
}

/// The face's file, looked for once.
template <Face kFace>
const SystemFont& systemFont() {
    static const SystemFont font = findFace(kFace);
    return font;
}

}  // namespace test_support
