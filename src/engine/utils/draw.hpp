#pragma once

namespace vantrel::utils {

/// Static drawing helpers.
class Draw {
public:
    static void init() {}
    static void resetTarget() {}
};

}  // namespace vantrel::utils
