// How the manifest's lines are read: names holding blanks in double quotes, and every line
// that is not `<kind> <identifier> <path>` refused by its number rather than misread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "platform/assets.hpp"
#include "support/scratch_dir.hpp"

namespace {

using platform::AssetKind;
using platform::Assets;

struct Manifest : ::testing::Test {
    test_support::ScratchDir dir{"vantrel-manifest"};
    /// Reads `text` as the manifest; what the reading said on standard error.
    std::string read(const std::string& text) {
        std::ofstream(dir / "manifest", std::ios::binary) << text;
        Assets::setRoot(dir.path().string());
        ::testing::internal::CaptureStderr();
        Assets::find("");
        return ::testing::internal::GetCapturedStderr();
    }
    void TearDown() override { Assets::reset(); }
    std::string pathOf(const std::string& file) const { return (dir.path() / file).lexically_normal().string(); }
};

TEST_F(Manifest, QuotedNamesHoldBlanksAndEveryUnquotedFormStillReads) {
    const std::string said = read(
        "# comment \"with an open quote\n"
        "   # an indented comment\n"
        "\n"
        "image \"sprite sheet.png\" \"gfx/sprite sheet.png\"\n"
        "image plain.png gfx/plain.png\n"
        "\tsound\t\"a b\"  audio/ab.wav  \r\n"
        "text \"x\" \"y.txt\"\n"
        "font font/04B_03__.ttf font/04B_03__.ttf\r\n");
    EXPECT_EQ(said, "");
    struct Row {
        const char* id;
        AssetKind kind;
        const char* path;
    };
    for (const Row& r : {Row{"sprite sheet.png", AssetKind::Image, "gfx/sprite sheet.png"},
                         Row{"plain.png", AssetKind::Image, "gfx/plain.png"},
                         Row{"a b", AssetKind::Sound, "audio/ab.wav"}, Row{"x", AssetKind::Text, "y.txt"},
                         Row{"font/04B_03__.ttf", AssetKind::Font, "font/04B_03__.ttf"}}) {
        SCOPED_TRACE(r.id);
        const auto e = Assets::find(r.id);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->kind, r.kind);
        EXPECT_EQ(e->path, pathOf(r.path));
    }
    EXPECT_FALSE(Assets::find("sprite"));
    EXPECT_FALSE(Assets::find("\"sprite"));
}

// Each bad line is skipped with one line naming its number; the good lines around it load.
TEST_F(Manifest, ALineOfOtherThanThreeWordsIsRefusedByItsNumber) {
    struct Row {
        const char* line;
        const char* said;  // after "Assets: manifest line 2 "
    };
    const char* const shape = "is not '<kind> <identifier> <path>'";
    const std::string quoting = std::string(shape) + " (a name holding a space is written in double quotes)";
    const Row rows[] = {
        {"image sprite sheet.png gfx/sprite sheet.png", quoting.c_str()},
        {"image a.png a.png # a trailing remark", quoting.c_str()},
        {"image a.png", shape},
        {"image", shape},
        {"picture a.png a.png", shape},
        {"image \"a b.png a.png", shape},
        {"image \"a\"b.png a.png", shape},
        {"image a\"b\".png a.png", shape},
        {"image \"\" a.png", shape},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const std::string said = read(std::string("image good.png good.png\n") + r.line + "\ntext after.txt after.txt\n");
        EXPECT_EQ(said, std::string("Assets: manifest line 2 ") + r.said + "\n");
        EXPECT_TRUE(Assets::find("good.png"));
        EXPECT_TRUE(Assets::find("after.txt"));
        for (const char* misread : {"sprite", "a.png", "a b.png", "\"a", "a\"b\".png", ""}) EXPECT_FALSE(Assets::find(misread)) << misread;
    }
}

// Some editors start a file with a UTF-8 byte-order mark: the manifest reads as its twin
// without one, whatever its first line is.
TEST_F(Manifest, AByteOrderMarkAtTheStartIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    for (const char* text : {"image a.png a.png\ntext b.txt b.txt\n", "# a comment\nimage a.png a.png\nsound c\n",
                             "#line 5 \"assets/manifest\"\nimage a.png a.png\nsound c\n", "\nimage a.png a.png\n"}) {
        SCOPED_TRACE(text);
        const std::string plain = read(text);
        const std::string marked = read(bom + text);
        EXPECT_EQ(marked, plain);
        const auto a = Assets::find("a.png");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->path, pathOf("a.png"));
        EXPECT_FALSE(Assets::find(bom + "image"));
    }
}

// Only a path whose first part is "..", or an absolute one, leads out of the folder.
TEST_F(Manifest, OnlyAFirstPartDotDotOrAnAbsolutePathLeavesTheFolder) {
    struct Row {
        const char* path;
        const char* inside;  // where it resolves, or null when refused
    };
    const Row rows[] = {
        {"..dots.png", "..dots.png"}, {"..dir/x.png", "..dir/x.png"}, {"a/...png", "a/...png"},
        {"a/../..b.png", "..b.png"},  {"./..c.png", "..c.png"},       {"../x.png", nullptr},
        {"..", nullptr},              {"a/../../x.png", nullptr},     {"/etc/passwd", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        const std::string said = read(std::string("image x \"") + r.path + "\"\n");
        if (r.inside) {
            EXPECT_EQ(said, "");
            const auto e = Assets::find("x");
            ASSERT_TRUE(e);
            EXPECT_EQ(e->path, pathOf(r.inside));
        } else {
            EXPECT_EQ(said, "Assets: manifest line 1: the path must stay in the program's folder\n");
            EXPECT_FALSE(Assets::find("x"));
        }
    }
}

// A joined manifest names each list's file; a bad line is named there too, by the line the
// list's author sees. Anything short of the exact `#line <n> "<file>"` stays a comment.
TEST_F(Manifest, ABadLineIsAlsoNamedByTheFileAndLineItsListNames) {
    struct Row {
        const char* text;
        const char* said;
    };
    const Row rows[] = {
        {"#line 1 \"/e/manifest\"\nimage a.png a.png\n#line 1 \"/g/my list\"\n# mine\n\nsound b\n",
         "Assets: /g/my list:3: manifest line 6 is not '<kind> <identifier> <path>'\n"},
        {"#line 40 \"/g/m\"  \r\nimage ../out.png out.png\nimage x ../out.png\n",
         "Assets: /g/m:41: manifest line 3: the path must stay in the program's folder\n"},
        {"#line 7 \"/e/m\"\nsound b\n#line 2 \"/g/m\"\nsound c\n",
         "Assets: /e/m:7: manifest line 2 is not '<kind> <identifier> <path>'\n"
         "Assets: /g/m:2: manifest line 4 is not '<kind> <identifier> <path>'\n"},
        {"#line 3\nsound b\n", "Assets: manifest line 2 is not '<kind> <identifier> <path>'\n"},
        {"#line 0 \"/g/m\"\nsound b\n", "Assets: manifest line 2 is not '<kind> <identifier> <path>'\n"},
        {"#line 99999999999 \"/g/m\"\nsound b\n", "Assets: manifest line 2 is not '<kind> <identifier> <path>'\n"},
        {"#lines 3 \"/g/m\"\nsound b\n", "Assets: manifest line 2 is not '<kind> <identifier> <path>'\n"},
        {"#line 3 \"/g/m\" more\nsound b\n", "Assets: manifest line 2 is not '<kind> <identifier> <path>'\n"},
        {"#line 3 \"\"\nsound b\n", "Assets: manifest line 2 is not '<kind> <identifier> <path>'\n"},
        {" #line 3 \"/g/m\"\nsound b\n", "Assets: manifest line 2 is not '<kind> <identifier> <path>'\n"},
        {"#line 2147483647 \"/g/m\"\n\nsound b\n", "Assets: /g/m:2147483648: manifest line 3 is not '<kind> <identifier> <path>'\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(read(r.text), r.said);
    }
    read("#line 1 \"/e/manifest\"\nimage a.png a.png\n#line 1 \"/g/m\"\nimage b.png gfx/b.png\n");
    EXPECT_TRUE(Assets::find("a.png"));
    EXPECT_EQ(Assets::find("b.png")->path, pathOf("gfx/b.png"));
}

}  // namespace
