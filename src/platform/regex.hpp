#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// A compiled regular expression (Perl-compatible syntax). Every position and length is a
/// byte offset into the subject, which is matched as bytes (multi-byte characters are
/// sequences of bytes that no ASCII class excludes). Flags: "g" global (replace
/// rewrites every match), "i" caseless, "m" multi-line anchors, "s" dot matches newlines,
/// "x" extended syntax; other letters are ignored. The matcher keeps its backtracking
/// state on the heap, so long subjects cannot exhaust the stack; a search that exceeds
/// the matcher's work limit counts as no match.
class RegExp {
public:
    /// Fails with "Invalid regular expression: <reason>" when the pattern does not compile.
    explicit RegExp(std::string_view pattern, std::string_view flags = "");
    ~RegExp();
    RegExp(const RegExp&) = delete;
    RegExp& operator=(const RegExp&) = delete;

    /// Searches from the start of s; the match becomes the current one.
    bool match(std::string_view s) { return matchFrom(s, 0); }
    /// Searches s from byte `pos` on (a position past the end finds nothing).
    bool matchFrom(std::string_view s, std::size_t pos);
    /// Group n of the current match ("" when the group did not take part or there is no
    /// such group or match).
    std::string matched(int n) const;
    /// Position and length of the whole current match ({0, 0} without one).
    std::pair<std::size_t, std::size_t> matchedPos() const;
    /// Replaces the first match, or every match with "g", by `by`, in which $0..$9 stand
    /// for the groups and $$ for a dollar sign.
    std::string replace(std::string_view s, std::string_view by);

    bool global() const { return _global; }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    bool _global = false;
    bool _matched = false;
    std::size_t _pos = 0, _len = 0;
    std::vector<std::string> _groups;  // copies, so the subject may change after a match
};

}  // namespace platform
