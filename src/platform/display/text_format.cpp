/*
 * Gives TextFormat a by-name member table and its merge, equality and field-name lookup. In the
 * table, each optional field reads as an empty Value when unset, and a null write clears it. merge
 * and operator== both walk the fields through eachField, so they cover the same fields in
 * declaration order. hasField searches the same table that by-name access uses.
 */
#include "platform/display/text_format.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "core/int_conv.hpp"
#include "core/reflect.hpp"

namespace platform {

namespace {

// A null (monostate) value unsets the field. An int32 field takes an int32 value as is and
// converts any other value through toNumber then toInt32. Other field types go through fromValue.
template <class T>
std::optional<T> optionalFrom(const vantrel::Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    if constexpr (std::is_same_v<T, std::int32_t>) {
        if (auto i = std::get_if<std::int32_t>(&v)) return *i;
        return vantrel::toInt32(vantrel::reflect::toNumber(v));
    } else {
        return vantrel::reflect::fromValue<T>(v);
    }
}

/// A by-name entry for an optional field: reads null when unset, a null write unsets.
template <auto Ptr>
constexpr vantrel::Member optionalField(std::string_view name) {
    using T = typename std::remove_reference_t<decltype(std::declval<TextFormat&>().*Ptr)>::value_type;
    return vantrel::Member{
        name, true,
        [](const vantrel::Object& o) -> vantrel::Value {
            const auto& f = static_cast<const TextFormat&>(o).*Ptr;
            return f ? vantrel::reflect::toValue<T>(*f) : vantrel::Value();
        },
        [](vantrel::Object& o, const vantrel::Value& v) { static_cast<TextFormat&>(o).*Ptr = optionalFrom<T>(v); }};
}

// A field added to TextFormat needs an entry here to be read or written by name or found by
// hasField.
const vantrel::Member kTextFormatMembers[] = {
    optionalField<&TextFormat::font>("font"),
    optionalField<&TextFormat::size>("size"),
    optionalField<&TextFormat::color>("color"),
    optionalField<&TextFormat::bold>("bold"),
    optionalField<&TextFormat::italic>("italic"),
    optionalField<&TextFormat::underline>("underline"),
    optionalField<&TextFormat::align>("align"),
    optionalField<&TextFormat::leftMargin>("leftMargin"),
    optionalField<&TextFormat::rightMargin>("rightMargin"),
    optionalField<&TextFormat::indent>("indent"),
    optionalField<&TextFormat::leading>("leading"),
    optionalField<&TextFormat::letterSpacing>("letterSpacing"),
};

}  // namespace

VANTREL_DEFINE_CLASS_MEMBERS(TextFormat, vantrel::Object, kTextFormatMembers)

TextFormat::TextFormat(std::optional<std::string> font_, std::optional<std::int32_t> size_,
                       std::optional<std::int32_t> color_, std::optional<bool> bold_, std::optional<bool> italic_,
                       std::optional<bool> underline_, std::optional<std::string> align_)
    : font(std::move(font_)), size(size_), color(color_), bold(bold_), italic(italic_), underline(underline_),
      align(std::move(align_)) {}

void TextFormat::merge(const TextFormat& o) {
    eachField(*this, o, [](auto& into, const auto& from) {
        // Only set fields overwrite, so {size 14} merged into {size 12, bold true} gives {size 14,
        // bold true}.
        if (from) into = from;
    });
}

bool TextFormat::operator==(const TextFormat& o) const {
    bool same = true;
    // An unset field differs from one set to its default, so unset bold is not equal to bold
    // false.
    eachField(*this, o, [&same](const auto& a, const auto& b) { same = same && a == b; });
    return same;
}

bool TextFormat::hasField(std::string_view name) {
    // Names must match exactly, with case, one of the table's entries.
    for (const vantrel::Member& m : kTextFormatMembers)
        if (m.name == name) return true;
    return false;
}

}  // namespace platform
