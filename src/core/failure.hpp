#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel {

/// The one failure type: what() is the system's message, exactly. It records the call
/// stack where it was thrown, for the fatal report.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& text);
    const std::vector<void*>& stack() const { return _stack; }

private:
    std::vector<void*> _stack;
};

[[noreturn]] inline void fail(const std::string& text) { throw Failure(text); }

}  // namespace vantrel
