#pragma once
#include <string>
#include <vector>

#include "core/object.hpp"

namespace vantrel::debug {

/// The in-game debug console.
class Console : public Object {
    VANTREL_OBJECT("com.vantrel.debug.Console")
public:
    Console() = default;
    virtual void update() {}
    virtual void log(const std::vector<std::string>& values) { (void)values; }
    virtual void watch(const std::vector<std::string>& names) { (void)names; }
};

}  // namespace vantrel::debug
