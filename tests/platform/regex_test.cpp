/*
 * Checks the RegExp wrapper on a tag-stripping pattern: $n replacement, match positions in bytes
 * rather than characters, the g and i flags, a thrown Failure on a bad pattern, and subjects long
 * enough to exhaust a recursive matcher's stack.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "core/failure.hpp"
#include "platform/regex.hpp"

namespace {

using platform::RegExp;

// The second group is a character class, not a non-capturing group: it takes one or more of any
// byte except ( ? : < / ), so a span holding any of these does not match.
constexpr const char* kTagPattern = "<([^>]+)>([^(?:</)]+)</[^>]+>";

TEST(Regex, StyleTagReplaceTable) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"<b>bold</b> and <i>it</i>", "bold and it"},
        {"<b>a/b</b>", "<b>a/b</b>"},  // the span may not hold ( ? : < / )
        {"<b>a(b</b>", "<b>a(b</b>"},
        {"<b>a:b</b> <c>ok</c>", "<b>a:b</b> ok"},
        {"<b>x</i>", "x"},  // the closing name is not compared
        {"<a><b>x</b></a>", "<a>x</a>"},
        {"no tags", "no tags"},
        {"\u266A<b>\u266A</b>\u266A", "\u266A\u266A\u266A"},
        {"<b></b>", "<b></b>"},  // an empty span is no match
    };
    RegExp re(kTagPattern, "g");
    for (const Case& c : cases) EXPECT_EQ(re.replace(c.in, "$2"), c.out) << c.in;
}

TEST(Regex, MatchGroupsAndBytePositions) {
    RegExp re(kTagPattern, "g");
    const std::string s = "\u266A <em>word</em> <b>x</b>";
    ASSERT_TRUE(re.match(s));
    EXPECT_EQ(re.matched(0), "<em>word</em>");
    EXPECT_EQ(re.matched(1), "em");
    EXPECT_EQ(re.matched(2), "word");
    EXPECT_EQ(re.matched(3), "") << "no such group";
    // The pair is start and length in bytes: the note takes three UTF-8 bytes, then a space, so
    // the tag starts at 4 and spans 13 bytes.
    EXPECT_EQ(re.matchedPos(), (std::pair<std::size_t, std::size_t>{4, 13}));
    // Starting at 5 skips the first tag; the second begins at 18, one space after 4 + 13.
    ASSERT_TRUE(re.matchFrom(s, 5));
    EXPECT_EQ(re.matched(1), "b");
    EXPECT_EQ(re.matchedPos().first, 18u);
    EXPECT_FALSE(re.matchFrom(s, 19));
    EXPECT_FALSE(re.matchFrom(s, 1000));
    EXPECT_EQ(re.matched(1), "");
    EXPECT_EQ(re.matchedPos(), (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST(Regex, ReplaceSyntaxAndFlags) {
    RegExp first("(a)(b)?");
    EXPECT_EQ(first.replace("a-a", "[$1$2$$]"), "[a$]-a") << "without g only the first match";
    RegExp all("(a)", "g");
    // $9 names no group and gives nothing, while a lone trailing $ stays as written.
    EXPECT_EQ(all.replace("a-a", "$1$9$"), "a$-a$");
    RegExp empty("x*", "g");
    EXPECT_EQ(empty.replace("ab", "-"), "-a-b-") << "empty matches advance";
    RegExp caseless("B", "gi");
    EXPECT_EQ(caseless.replace("abB", "."), "a..");
}

TEST(Regex, BadPatternsFailWithTheReason) {
    try {
        RegExp bad("(unclosed");
        FAIL() << "compiled";
    } catch (const vantrel::Failure& f) {
        EXPECT_EQ(std::string(f.what()).rfind("Invalid regular expression: ", 0), 0u) << f.what();
    }
}

TEST(Regex, LongSubjectsDoNotExhaustTheStack) {
    RegExp re(kTagPattern, "g");
    const std::string inner(4 << 20, 'w');
    EXPECT_EQ(re.replace("<b>" + inner + "</b>", "$2").size(), inner.size());
    ASSERT_TRUE(re.match("<b>" + inner + "</b>"));
    EXPECT_EQ(re.matched(2).size(), inner.size());
    // A subject that makes the matcher backtrack heavily ends as no match at worst.
    const std::string opens(200000, '<');
    EXPECT_EQ(re.replace(opens, "$2"), opens);
}

}  // namespace
