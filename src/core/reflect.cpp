/*
 * Reads, writes and converts object members by name through the ClassInfo tables. find starts at
 * the most-derived class and walks through each base, taking the first matching name, so a derived
 * member hides a base one. get, getStored and set build on find and answer an unknown or unusable
 * member with nullopt or false.
 */
#include "core/reflect.hpp"

#include <limits>

namespace vantrel::reflect {

const Member* find(const Object& o, std::string_view name) {
    for (const ClassInfo* c = &o.classInfo(); c; c = c->base)
        for (const Member& m : c->members)
            if (m.name == name) return &m;
    return nullptr;
}

std::optional<Value> get(const Object& o, std::string_view name) {
    const Member* m = find(o, name);
    if (!m || !m->get) return std::nullopt;
    return m->get(o);
}

std::optional<Value> getStored(const Object& o, std::string_view name) {
    const Member* m = find(o, name);
    if (!m || !m->stored || !m->get) return std::nullopt;
    return m->get(o);
}

std::optional<Value> getAsWritten(const Object& o, const Member& m) {
    // A property's stored field comes before its getter, so a tween reads back what its own writes
    // left, not a derived view.
    if (m.getWritten) return m.getWritten(o);
    if (!m.get) return std::nullopt;
    return m.get(o);
}

bool set(Object& o, std::string_view name, const Value& v) {
    const Member* m = find(o, name);
    if (!m || !m->set) return false;
    m->set(o, v);
    return true;
}

double toNumber(const Value& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<std::int32_t>(&v)) return *i;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (std::holds_alternative<std::string>(v)) return std::numeric_limits<double>::quiet_NaN();
    return 0;
}

double toNumber(const std::optional<Value>& v) { return v ? toNumber(*v) : 0; }

}  // namespace vantrel::reflect
