/*
 * Builds the text format behind a style: a given format is kept as it is, while options or
 * name/value lists are turned into a fresh format by setting each field through reflection, one by
 * one in the order given.
 */
#include "engine/graphics/style_type.hpp"

#include "core/failure.hpp"
#include "core/reflect.hpp"

namespace vantrel::graphics {

namespace {

// reflect::set returns false for a name the format has no property for, and that one name stops
// the whole conversion with a failure.
void copyField(platform::TextFormat& format, const std::string& name, const Value& value) {
    if (!reflect::set(format, name, value)) fail("\"" + name + "\" is not a TextFormat property");
}

}  // namespace

// A null format is replaced by a default-constructed one, so toTextformat never hands out null.
StyleType::StyleType(std::shared_ptr<platform::TextFormat> format)
    : _format(format ? std::move(format) : std::make_shared<platform::TextFormat>()) {}

StyleType StyleType::fromTextOptions(const TextOptions& o) {
    StyleFields fields;
    if (o.font) fields.emplace_back("font", Value(*o.font));
    if (o.size) fields.emplace_back("size", Value(*o.size));
    if (o.align) fields.emplace_back("align", Value(*o.align));
    if (o.color) fields.emplace_back("color", Value(*o.color));
    if (o.resizable) fields.emplace_back("resizable", Value(*o.resizable));
    if (o.wordWrap) fields.emplace_back("wordWrap", Value(*o.wordWrap));
    if (o.leading) fields.emplace_back("leading", Value(*o.leading));
    return fromDynamic(fields);
}

StyleType StyleType::fromDynamic(const StyleFields& fields) {
    auto format = std::make_shared<platform::TextFormat>();
    for (const auto& [name, value] : fields) copyField(*format, name, value);
    return StyleType(std::move(format));
}

}  // namespace vantrel::graphics
