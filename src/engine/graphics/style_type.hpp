#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/object.hpp"
#include "engine/graphics/text_options.hpp"
#include "platform/display/text_format.hpp"

namespace vantrel::graphics {

/// Fields given by name, for a style made from any object.
using StyleFields = std::vector<std::pair<std::string, Value>>;

/// A style parameter: a text format. Other kinds of value are turned into a new text
/// format by copying their fields by name; a field that a text format lacks fails with
/// "\"<name>\" is not a TextFormat property".
class StyleType {
public:
    /// The format itself (not a copy).
    StyleType(std::shared_ptr<platform::TextFormat> format);
    StyleType(const TextOptions& options) : StyleType(fromTextOptions(options)) {}
    StyleType(const StyleFields& fields) : StyleType(fromDynamic(fields)) {}

    static StyleType fromTextFormat(std::shared_ptr<platform::TextFormat> format) { return StyleType(std::move(format)); }
    /// The set options, in declaration order (so "resizable" and "wordWrap" fail).
    static StyleType fromTextOptions(const TextOptions& options);
    static StyleType fromDynamic(const StyleFields& fields);

    const std::shared_ptr<platform::TextFormat>& toTextformat() const { return _format; }

private:
    std::shared_ptr<platform::TextFormat> _format;
};

}  // namespace vantrel::graphics
