#pragma once
// What a call reports when it fails, as the text a test compares.
#include <functional>
#include <string>

#include "core/failure.hpp"

namespace testing_support {

/// The text of the Failure that f throws, or "(no failure)".
inline std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vantrel::Failure& e) {
        return e.what();
    }
    return "(no failure)";
}

}  // namespace testing_support
