#include "engine/graphics/atlas/texture_atlas.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/leading_integer.hpp"
#include "engine/graphics/atlas/atlas_data.hpp"
#include "engine/zod.hpp"
#include "platform/assets.hpp"
#include "platform/xml.hpp"

namespace vantrel::graphics::atlas {

VANTREL_DEFINE_CLASS(TextureAtlas, Atlas)

namespace {

/// An attribute read as an integer; 0 when it does not begin with one.
std::int32_t integerOf(const platform::XmlElement& e, const char* attribute) {
    const std::int64_t v = leadingInteger(e.get(attribute)).value_or(0);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

/// The first region of the description that lacks an attribute the reader needs: its
/// name, or a size that no earlier region leaves to carry over. Empty when none does.
std::string missingAttribute(const std::vector<platform::XmlElement>& children) {
    auto lacks = [](std::size_t i, const char* attribute) {
        return "region " + std::to_string(i + 1) + " has no attribute \"" + attribute + "\"";
    };
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!children[i].exists("n")) return lacks(i, "n");
        if (i > 0) continue;  // later regions may reuse the size before them
        for (const char* size : {"w", "h"})
            if (!children[i].exists(size)) return lacks(i, size);
    }
    return {};
}

}  // namespace

TextureAtlas::TextureAtlas(const AtlasSource& source) : Atlas(source) {}

AtlasRegionPtr TextureAtlas::defineRegion(const std::string& name, const platform::Rectangle& rect,
                                          const platform::Point* center) {
    AtlasRegionPtr region = _data->createRegion(rect, center);
    _regions[name] = region;
    return region;
}

AtlasRegionPtr TextureAtlas::getRegion(const std::string& name) const {
    auto it = _regions.find(name);
    if (it == _regions.end()) fail("Region has not be defined yet: " + name);
    return it->second;
}

std::shared_ptr<TextureAtlas> TextureAtlas::loadTexturePacker(const std::string& file) {
    const std::optional<std::string> text = platform::Assets::getText(file);
    const platform::Xml xml = text ? platform::Xml::parse(*text) : platform::Xml();
    const platform::XmlElement root = xml.firstElement();
    if (!root || !root.exists("imagePath")) fail("Invalid sprite sheet description: " + file);
    // Checked before the image is taken, so a description in another layout costs nothing.
    const std::vector<platform::XmlElement> children = root.elements();
    if (const std::string missing = missingAttribute(children); !missing.empty())
        fail("Invalid sprite sheet description: " + file + ": " + missing);
    // imagePath is an image asset's identifier, not a path beside the description: a
    // description that names none says so, with both names, before the atlas is made.
    const std::string image = root.get("imagePath");
    if (!AtlasData::getAtlasDataByName(image, true))
        fail("Invalid sprite sheet description: " + file + ": imagePath \"" + image + "\" is not an image asset");
    auto atlas = std::make_shared<TextureAtlas>(image);
    // Sizes carry over from child to child through the shared rectangle.
    platform::Rectangle& rect = ZOD::rect;
    for (const platform::XmlElement& child : children) {
        rect.x = integerOf(child, "x");
        rect.y = integerOf(child, "y");
        if (child.exists("w")) rect.width = integerOf(child, "w");
        if (child.exists("h")) rect.height = integerOf(child, "h");
        AtlasRegionPtr region = atlas->defineRegion(child.get("n"), rect);
        if (child.exists("r") && child.get("r") == "y") region->rotated = true;
    }
    return atlas;
}

}  // namespace vantrel::graphics::atlas
