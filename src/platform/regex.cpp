// Wraps PCRE2 with 8-bit code units for pattern search and substitution. The constructor turns
// flag letters into compile options, compiles the pattern (failing with the library's message and
// offset) and creates match data sized for the pattern's groups. Impl::search runs one match into
// that shared match data; matchFrom copies the result into the current match state that matched
// and matchedPos read, while replace reuses the same match data for its own loop and leaves that
// state as it was.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/regex.hpp"

#include <pcre2.h>

#include <cstdint>

#include "core/failure.hpp"

namespace platform {

struct RegExp::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    ~Impl() {
        if (data) pcre2_match_data_free(data);
        if (code) pcre2_code_free(code);
    }
    /// One search; the ovector of `data` holds the result when it returns true. Errors
    /// (the work limit among them) are no match.
    bool search(std::string_view s, std::size_t pos) const {
        // A start equal to the subject's length is allowed, so an empty match at the very end can
        // still be found.
        if (pos > s.size()) return false;
        // A positive return is a match; zero and every negative code (no match, a limit hit or any
        // other error) count as no match.
        int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), pos, 0, data, nullptr);
        return rc > 0;
    }
};

RegExp::RegExp(std::string_view pattern, std::string_view flags) : _impl(std::make_unique<Impl>()) {
    std::uint32_t options = 0;
    for (char f : flags) {
        switch (f) {
            // Global is not a compile option; it only changes how replace loops.
            case 'g': _global = true; break;
            case 'i': options |= PCRE2_CASELESS; break;
            case 'm': options |= PCRE2_MULTILINE; break;
            case 's': options |= PCRE2_DOTALL; break;
            case 'x': options |= PCRE2_EXTENDED; break;
            default: break;
        }
    }
    int error = 0;
    PCRE2_SIZE offset = 0;
    _impl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                &offset, nullptr);
    if (!_impl->code) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(error, text, sizeof text);
        vantrel::fail("Invalid regular expression: " + std::string(reinterpret_cast<const char*>(text)) +
                      " at offset " + std::to_string(offset));
    }
    // Sized from the pattern, so the ovector holds the whole match plus every capture group.
    _impl->data = pcre2_match_data_create_from_pattern(_impl->code, nullptr);
}

RegExp::~RegExp() = default;

bool RegExp::matchFrom(std::string_view s, std::size_t pos) {
    _matched = _impl->search(s, pos);
    _groups.clear();
    if (!_matched) {
        _pos = _len = 0;
        return false;
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(_impl->data);
    const std::uint32_t n = pcre2_get_ovector_count(_impl->data);
    _pos = ov[0];
    _len = ov[1] - ov[0];
    // One string per ovector pair, group 0 being the whole match; an unset group, or a pair whose
    // end precedes its start, becomes an empty string, so the vector length always equals the
    // pattern's group count plus one.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (ov[2 * i] == PCRE2_UNSET || ov[2 * i + 1] < ov[2 * i])
            _groups.emplace_back();
        else
            _groups.emplace_back(s.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]));
    }
    return true;
}

std::string RegExp::matched(int n) const {
    if (!_matched || n < 0 || static_cast<std::size_t>(n) >= _groups.size()) return {};
    return _groups[static_cast<std::size_t>(n)];
}

std::pair<std::size_t, std::size_t> RegExp::matchedPos() const { return {_pos, _len}; }

std::string RegExp::replace(std::string_view s, std::string_view by) {
    std::string out;
    std::size_t from = 0;  // start of the text not yet copied
    std::size_t pos = 0;   // where the next search starts
    // The ovector pointer stays valid across searches because the match data block is reused; the
    // searches here overwrite it, but _groups holds copies, so matched() still reports the last
    // matchFrom.
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(_impl->data);
    const std::uint32_t groups = pcre2_get_ovector_count(_impl->data);
    while (_impl->search(s, pos)) {
        const std::size_t begin = ov[0], end = ov[1];
        out.append(s.substr(from, begin - from));
        // Escapes: "$$" gives one dollar; "$" with a digit inserts that group, or nothing if the
        // group is out of range or did not take part; only one digit is read, so "$12" is group 1
        // then "1"; a "$" at the end or before any other character is copied literally.
        for (std::size_t i = 0; i < by.size(); ++i) {
            char c = by[i];
            if (c == '$' && i + 1 < by.size()) {
                char d = by[i + 1];
                if (d == '$') {
                    out += '$';
                    ++i;
                    continue;
                }
                if (d >= '0' && d <= '9') {
                    std::uint32_t g = static_cast<std::uint32_t>(d - '0');
                    if (g < groups && ov[2 * g] != PCRE2_UNSET && ov[2 * g + 1] >= ov[2 * g])
                        out.append(s.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
                    ++i;
                    continue;
                }
            }
            out += c;
        }
        from = end;
        // An empty match moves on by one byte so the loop always advances.
        pos = end > begin ? end : end + 1;
        if (!_global) break;
    }
    if (from < s.size()) out.append(s.substr(from));
    return out;
}

}  // namespace platform
