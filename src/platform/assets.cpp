#include "platform/assets.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/audio/decoder.hpp"
#include "platform/audio/sound.hpp"
#include "platform/internal/image_limits.hpp"
#include "platform/internal/regular_file.hpp"
#include "platform/system.hpp"

namespace platform {
namespace {

struct State {
    std::optional<std::string> root;
    bool loaded = false;
    std::unordered_map<std::string, AssetEntry> entries;
    std::unordered_map<std::string, BitmapDataPtr> bitmaps;
    std::unordered_map<std::string, std::shared_ptr<Sound>> sounds;
};

State& state() {
    static State s;
    return s;
}

/// The whole of a regular file; none with the reason in *why.
std::optional<std::string> readFile(const std::string& path, std::string* why) {
    const auto file = RegularFile::open(path, why);
    if (!file) return std::nullopt;
    auto bytes = file->readAll();
    if (!bytes && why) *why = "cannot read the file";
    return bytes;
}

std::optional<AssetKind> kindOf(const std::string& word) {
    if (word == "image") return AssetKind::Image;
    if (word == "font") return AssetKind::Font;
    if (word == "sound") return AssetKind::Sound;
    if (word == "music") return AssetKind::Music;
    if (word == "text") return AssetKind::Text;
    return std::nullopt;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

/// The words of a manifest line: runs of non-blanks, or the text between two double quotes,
/// which may hold blanks. None when a quote is left open, glued to other text or empty.
std::optional<std::vector<std::string>> wordsOf(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size()) return words;
        std::size_t end;
        if (line[i] == '"') {
            end = line.find('"', i + 1);
            if (end == std::string_view::npos || end == i + 1) return std::nullopt;
            words.emplace_back(line.substr(i + 1, end - i - 1));
            ++end;
            if (end < line.size() && !isBlank(line[end])) return std::nullopt;
        } else {
            end = i;
            while (end < line.size() && !isBlank(line[end])) {
                if (line[end] == '"') return std::nullopt;
                ++end;
            }
            words.emplace_back(line.substr(i, end - i));
        }
        i = end;
    }
}

/// Where the next line of the manifest was written. A build that joins several lists into
/// one manifest starts each with `#line <n> "<file>"`, as a C preprocessor does, so that a
/// bad line is named in the file its author edits and not only in the joined one.
struct Origin {
    std::string file;  // empty: the manifest names none
    long long line = 0;
};

/// The origin a `#line <n> "<file>"` line gives the line after it; none for any other line,
/// which stays an ordinary comment.
std::optional<Origin> originMark(std::string_view line) {
    constexpr std::string_view kMark = "#line";
    if (!line.starts_with(kMark)) return std::nullopt;
    std::size_t i = kMark.size();
    const std::size_t digits = line.find_first_not_of(" \t", i);
    if (digits == i || digits == std::string_view::npos) return std::nullopt;
    int n = 0;
    const auto [end, ec] = std::from_chars(line.data() + digits, line.data() + line.size(), n);
    if (ec != std::errc() || n < 1) return std::nullopt;
    i = static_cast<std::size_t>(end - line.data());
    const std::size_t open = line.find_first_not_of(" \t", i);
    if (open == i || open == std::string_view::npos || line[open] != '"') return std::nullopt;
    const std::size_t last = line.find_last_not_of(" \t\r");
    if (last <= open + 1 || line[last] != '"') return std::nullopt;
    return Origin{std::string(line.substr(open + 1, last - open - 1)), n};
}

/// How a diagnostic names a manifest line: by the file and line it was written at when the
/// manifest names them (`<file>:<line>: `, as a compiler does), always by its own number.
std::string lineName(int number, const Origin& origin, long long originLine) {
    std::string name;
    if (!origin.file.empty()) name = origin.file + ":" + std::to_string(originLine) + ": ";
    return name + "manifest line " + std::to_string(number);
}

void load() {
    State& s = state();
    if (s.loaded) return;
    s.loaded = true;
    std::string root;
    if (s.root) {
        root = *s.root;
    } else {
        try {
            root = System::programDirectory();
        } catch (const std::exception& e) {
            Assets::diagnose(e.what());
            return;
        }
    }
    std::filesystem::path dir(root);
    std::string why;
    const auto text = readFile((dir / "manifest").string(), &why);
    if (!text) {
        Assets::diagnose("cannot read the manifest in " + root + ": " + why);
        return;
    }
    // A byte-order mark, which some editors write first, is no part of the first line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::istringstream in(text->starts_with(kByteOrderMark) ? text->substr(kByteOrderMark.size()) : *text);
    std::string line;
    int number = 0;
    Origin origin;
    while (std::getline(in, line)) {
        ++number;
        if (auto mark = originMark(line)) {
            origin = std::move(*mark);
            continue;
        }
        const long long originLine = origin.line++;
        const auto first = std::find_if_not(line.begin(), line.end(), isBlank);
        if (first == line.end() || *first == '#') continue;
        const auto words = wordsOf(line);
        const auto k = words && words->size() == 3 ? kindOf((*words)[0]) : std::nullopt;
        if (!k) {
            const bool more = words && words->size() > 3;
            Assets::diagnose(lineName(number, origin, originLine) + " is not '<kind> <identifier> <path>'" +
                             (more ? " (a name holding a space is written in double quotes)" : ""));
            continue;
        }
        const std::string& id = (*words)[1];
        const std::filesystem::path p = std::filesystem::path((*words)[2]).lexically_normal();
        // Only a first part ".." leads out: "..dots.png" is a file like any other.
        if (p.is_absolute() || (!p.empty() && *p.begin() == "..")) {
            Assets::diagnose(lineName(number, origin, originLine) + ": the path must stay in the program's folder");
            continue;
        }
        s.entries[id] = AssetEntry{*k, (dir / p).lexically_normal().string()};
    }
}

}  // namespace

void Assets::diagnose(const std::string& message) {
    std::fprintf(stderr, "Assets: %s\n", message.c_str());
    std::fflush(stderr);
}

std::optional<AssetEntry> Assets::find(const std::string& id) {
    load();
    auto& e = state().entries;
    auto it = e.find(id);
    if (it == e.end()) return std::nullopt;
    return it->second;
}

BitmapDataPtr Assets::getBitmapData(const std::string& id, bool useCache) {
    auto& cache = state().bitmaps;
    if (useCache) {
        auto it = cache.find(id);
        if (it != cache.end() && !it->second->disposed()) return it->second;
    }
    auto entry = find(id);
    if (!entry || entry->kind != AssetKind::Image) {
        diagnose("no image asset \"" + id + "\"");
        return nullptr;
    }
    std::string why;
    auto bmp = BitmapData::fromFile(entry->path, &why);
    if (!bmp) {
        // Cut short by a quit is not broken: nothing to report.
        if (why != kImageDecodeStopped)
            diagnose("cannot read the image \"" + id + "\" from " + entry->path + (why.empty() ? "" : ": " + why));
        return nullptr;
    }
    if (useCache) cache[id] = bmp;
    return bmp;
}

std::optional<std::string> Assets::getText(const std::string& id) {
    auto entry = find(id);
    if (!entry || entry->kind != AssetKind::Text) {
        diagnose("no text asset \"" + id + "\"");
        return std::nullopt;
    }
    std::string why;
    auto text = readFile(entry->path, &why);
    if (!text) diagnose("cannot read the text \"" + id + "\" from " + entry->path + ": " + why);
    return text;
}

std::shared_ptr<Sound> Assets::getSound(const std::string& id, bool useCache) {
    auto& cache = state().sounds;
    if (useCache) {
        auto it = cache.find(id);
        if (it != cache.end()) return it->second;
    }
    auto entry = find(id);
    if (!entry || (entry->kind != AssetKind::Sound && entry->kind != AssetKind::Music)) {
        diagnose("no sound asset \"" + id + "\"");
        return nullptr;
    }
    std::string why;
    auto sound = Sound::load(entry->path, id, entry->kind == AssetKind::Music, &why);
    if (!sound) {
        // Cut short by a quit is not broken: nothing to report.
        if (!audio::stoppedDecoding(why))
            diagnose("cannot read the sound \"" + id + "\" from " + entry->path + ": " + why);
        return nullptr;
    }
    if (useCache) cache[id] = sound;
    return sound;
}

void Assets::setRoot(const std::string& dir) {
    reset();
    state().root = dir;
}

void Assets::reset() {
    State& s = state();
    s.loaded = false;
    s.entries.clear();
    s.bitmaps.clear();
    s.sounds.clear();
}

}  // namespace platform
