#pragma once
// The instruction sets the tinted rows can run on this machine, and a switch to one.
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/internal/pixel_rows.hpp"

namespace row_paths {

using platform::RowPath;

inline std::vector<RowPath> here() {
    std::vector<RowPath> out;
    for (RowPath p : {RowPath::Scalar, RowPath::Sse2, RowPath::Avx2, RowPath::Avx512})
        if (platform::rowPathRuns(p)) out.push_back(p);
    return out;
}

inline std::string name(RowPath p) {
    switch (p) {
        case RowPath::Scalar: return "scalar";
        case RowPath::Sse2: return "SSE2";
        case RowPath::Avx2: return "AVX2";
        case RowPath::Avx512: return "AVX-512";
    }
    return "?";
}

/// The rows on `p` while alive.
class On {
public:
    explicit On(RowPath p) { platform::setRowPath(p); }
    ~On() { platform::setRowPath(_before); }
    On(const On&) = delete;
    On& operator=(const On&) = delete;

private:
    RowPath _before = platform::rowPath();
};

}  // namespace row_paths
