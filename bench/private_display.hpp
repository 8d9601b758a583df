#pragma once
// An X display for the benchmarks that need a real window.
#include <cstdlib>
#include <optional>

#include "support/x_server.hpp"

namespace bench_support {

/// Starts a private Xvfb for as long as it lives when the process has no DISPLAY.
class PrivateDisplay {
public:
    PrivateDisplay() {
        if (std::getenv("DISPLAY")) return;
        _server.emplace();
        if (!_server->display().empty()) setenv("DISPLAY", _server->display().c_str(), 1);
    }
    ~PrivateDisplay() {
        if (_server) unsetenv("DISPLAY");
    }

private:
    std::optional<test_support::XServer> _server;
};

}  // namespace bench_support
