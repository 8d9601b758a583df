#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/display/bitmap_data.hpp"

namespace platform {

class Font;
class Sound;

enum class AssetKind { Image, Font, Sound, Music, Text };

struct AssetEntry {
    AssetKind kind;
    std::string path;  // absolute, resolved against the manifest's folder
};

/// Assets by identifier. The file "manifest" in the program's folder (read at the first
/// request) has one asset per line: `<kind> <identifier> <path>`, kind one of image,
/// font, sound, music, text, the path relative to the manifest's folder and inside it (not
/// absolute, its first part not ".."); blank lines, lines starting with '#' and a UTF-8
/// byte-order mark at the start are ignored. An identifier or path holding blanks is
/// written between double quotes (`image "sprite sheet.png" "gfx/sprite sheet.png"`); a
/// name cannot hold a double quote. A line of fewer or more words, or with a quote left
/// open, is skipped with a diagnostic line naming its number; also its file and line there
/// (`<file>:<line>: manifest line <number> …`) after a line `#line <n> "<file>"`, which
/// makes the line after it line n of that file: the build starts each list it joins into
/// the manifest so. An identifier missing from the manifest, or a file that cannot be
/// read, gives null and one diagnostic line on standard error.
class Assets {
public:
    static std::optional<AssetEntry> find(const std::string& id);
    static BitmapDataPtr getBitmapData(const std::string& id, bool useCache = true);
    static std::optional<std::string> getText(const std::string& id);
    /// A sound of kind sound or music (music marks it as such). The file is checked at once;
    /// music, which is long, is decoded on a worker thread (Sound::load).
    static std::shared_ptr<Sound> getSound(const std::string& id, bool useCache = true);
    /// A font of kind font (defined with the text fields in font.cpp; fonts stay loaded).
    static std::shared_ptr<Font> getFont(const std::string& id);

    /// The folder whose manifest is read (default: the program's folder). Clears the
    /// manifest and the cache.
    static void setRoot(const std::string& dir);
    static void reset();
    /// Writes "Assets: <message>" to standard error.
    static void diagnose(const std::string& message);
};

}  // namespace platform
