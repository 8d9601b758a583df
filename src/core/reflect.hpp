#pragma once
// Reading and writing members by name through the classes' member tables.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/int_conv.hpp"
#include "core/object.hpp"

namespace vantrel::reflect {

/// The member `name` of the object's class or any base, nearest class first.
const Member* find(const Object& o, std::string_view name);

/// Field or property getter; nullopt when the class has no such member.
std::optional<Value> get(const Object& o, std::string_view name);
/// Stored fields only (getters are not called).
std::optional<Value> getStored(const Object& o, std::string_view name);
/// What a write through the member leaves to be read back: the stored field where the
/// member has one (a field, or the field behind a property), else the getter's value.
/// Something to move from by writes, as a tween does.
std::optional<Value> getAsWritten(const Object& o, const Member& m);
/// Field store or setter; false when unknown or read-only (the write is ignored).
bool set(Object& o, std::string_view name, const Value& v);

/// Number form of a value: absent or null 0, bool 0/1, text NaN.
double toNumber(const std::optional<Value>& v);
double toNumber(const Value& v);

template <class T>
T fromValue(const Value& v) {
    if constexpr (std::is_same_v<T, bool>) {
        if (auto b = std::get_if<bool>(&v)) return *b;
        return toNumber(v) != 0;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (auto s = std::get_if<std::string>(&v)) return *s;
        return {};
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        // Members hold 32-bit integers and enumerations (toValue writes them as int32).
        static_assert(sizeof(T) <= sizeof(std::int32_t), "by-name integers are 32-bit");
        if (auto i = std::get_if<std::int32_t>(&v)) return static_cast<T>(*i);
        return static_cast<T>(toInt32(toNumber(v)));
    } else {
        return static_cast<T>(toNumber(v));
    }
}

template <class T>
Value toValue(const T& v) {
    if constexpr (std::is_same_v<T, bool>) return Value(v);
    else if constexpr (std::is_same_v<T, std::string>) return Value(v);
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) return Value(static_cast<std::int32_t>(v));
    else return Value(static_cast<double>(v));
}

namespace detail {
template <class>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> { using Class = C; using Type = T; };
template <class>
struct GetterOf;
template <class C, class T>
struct GetterOf<T (C::*)() const> { using Class = C; using Type = std::decay_t<T>; };
template <class>
struct SetterOf;
template <class C, class R, class T>
struct SetterOf<R (C::*)(T)> { using Class = C; using Type = std::decay_t<T>; };
}  // namespace detail

/// A plain stored field: `field<&Entity::x>("x")`.
template <auto Ptr>
constexpr Member field(std::string_view name) {
    using C = typename detail::MemberOf<decltype(Ptr)>::Class;
    using T = typename detail::MemberOf<decltype(Ptr)>::Type;
    return Member{name, true,
                  [](const Object& o) -> Value { return toValue<T>(static_cast<const C&>(o).*Ptr); },
                  [](Object& o, const Value& v) { static_cast<C&>(o).*Ptr = fromValue<T>(v); }};
}

/// A property read by a getter and written by a setter: `prop<&Image::get_alpha, &Image::set_alpha>("alpha")`.
template <auto Get, auto Set>
constexpr Member prop(std::string_view name) {
    using C = typename detail::GetterOf<decltype(Get)>::Class;
    using T = typename detail::GetterOf<decltype(Get)>::Type;
    using CS = typename detail::SetterOf<decltype(Set)>::Class;
    using TS = typename detail::SetterOf<decltype(Set)>::Type;
    return Member{name, false,
                  [](const Object& o) -> Value { return toValue<T>((static_cast<const C&>(o).*Get)()); },
                  [](Object& o, const Value& v) { (static_cast<CS&>(o).*Set)(fromValue<TS>(v)); }};
}

/// A property whose setter stores into `Field` while its getter may read something else:
/// `prop<&Entity::get_x, &Entity::set_x, &Entity::x>("x")`.
template <auto Get, auto Set, auto Field>
constexpr Member prop(std::string_view name) {
    using C = typename detail::MemberOf<decltype(Field)>::Class;
    using T = typename detail::MemberOf<decltype(Field)>::Type;
    Member m = prop<Get, Set>(name);
    m.getWritten = [](const Object& o) -> Value { return toValue<T>(static_cast<const C&>(o).*Field); };
    return m;
}

/// A read-only property.
template <auto Get>
constexpr Member getter(std::string_view name) {
    using C = typename detail::GetterOf<decltype(Get)>::Class;
    using T = typename detail::GetterOf<decltype(Get)>::Type;
    return Member{name, false,
                  [](const Object& o) -> Value { return toValue<T>((static_cast<const C&>(o).*Get)()); },
                  nullptr};
}

}  // namespace vantrel::reflect
