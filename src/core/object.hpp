#pragma once
// Run-time names and by-name member tables.
//
// Every class with a dotted run-time name declares it once with VANTREL_OBJECT and
// defines its ClassInfo in its .cpp with VANTREL_DEFINE_CLASS (or ..._MEMBERS). The
// name is answered through the virtual classInfo(), so it is always the most-derived
// class's, never one computed in a base constructor.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vantrel {

class Object;

/// A value read or written by name.
using Value = std::variant<std::monostate, bool, std::int32_t, double, std::string>;

/// One entry of a by-name member table. `stored` marks a plain field; otherwise it is a
/// property whose setter runs on write. `set` may be null for a read-only member.
/// `getWritten`, when set, reads the field that a property's setter stores into, where
/// the getter reads something else (a position with the camera added).
struct Member {
    std::string_view name;
    bool stored;
    Value (*get)(const Object&);
    void (*set)(Object&, const Value&);
    Value (*getWritten)(const Object&) = nullptr;
};

struct ClassInfo {
    std::string_view name;
    const ClassInfo* base;
    std::span<const Member> members;
};

class Object {
public:
    static constexpr std::string_view kClassName = "Object";
    virtual ~Object() = default;
    static const ClassInfo& staticInfo();
    virtual const ClassInfo& classInfo() const { return staticInfo(); }
    std::string_view className() const { return classInfo().name; }
    virtual std::string toString() const { return std::string(className()); }
};

}  // namespace vantrel

/// In the class body: declares the dotted name and the class's info.
#define VANTREL_OBJECT(NAME)                                              \
public:                                                                   \
    static constexpr std::string_view kClassName = NAME;                  \
    static const ::vantrel::ClassInfo& staticInfo();                      \
    const ::vantrel::ClassInfo& classInfo() const override { return staticInfo(); }

/// In the .cpp: a class with no by-name members of its own.
#define VANTREL_DEFINE_CLASS(TYPE, BASE)                                  \
    const ::vantrel::ClassInfo& TYPE::staticInfo() {                      \
        static const ::vantrel::ClassInfo info{TYPE::kClassName, &BASE::staticInfo(), {}}; \
        return info;                                                      \
    }

/// In the .cpp: a class whose own members are the array MEMBERS (a static array of Member).
#define VANTREL_DEFINE_CLASS_MEMBERS(TYPE, BASE, MEMBERS)                 \
    const ::vantrel::ClassInfo& TYPE::staticInfo() {                      \
        static const ::vantrel::ClassInfo info{TYPE::kClassName, &BASE::staticInfo(), \
                                               std::span<const ::vantrel::Member>(MEMBERS)}; \
        return info;                                                      \
    }
