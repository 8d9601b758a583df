#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::graphics {

/// Options of a Text, read by field name. The Text writes the default of every option
/// that is missing back into the caller's object.
struct TextOptions {
    /// The identifier of a font asset in the manifest (Assets::getFont); one that does not
    /// load draws in ZOD::defaultFont.
    std::optional<std::string> font;
    std::optional<std::int32_t> size;
    std::optional<std::string> align;
    /// 0xRRGGBB.
    std::optional<std::int32_t> color;
    std::optional<bool> resizable;
    std::optional<bool> wordWrap;
    std::optional<std::int32_t> leading;
};

}  // namespace vantrel::graphics
