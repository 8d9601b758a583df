// docs/architecture.md names files and code by the hundred; a rename that forgets the page
// leaves a newcomer looking for something that is not there. Every name in backticks that
// looks like a path or a C++ name must still exist in the tree.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = VANTREL_SOURCE_DIR;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The words of every C++ source under src/, tests/ and examples/ (this file left out: it
/// must not vouch for names) and of the build's CMake files (target and function names),
/// and the file and folder names there.
struct Tree {
    std::vector<std::unordered_set<std::string>> words;  // one set per file
    std::unordered_set<std::string> fileNames, dirNames;

    Tree() {
        for (const char* top : {"src", "tests", "examples", "cmake"})
            for (const auto& e : fs::recursive_directory_iterator(kRoot / top)) {
                if (e.is_directory()) dirNames.insert(e.path().filename().string());
                const std::string ext = e.path().extension().string();
                const bool cmake = ext == ".cmake" || e.path().filename() == "CMakeLists.txt";
                if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && !cmake)) continue;
                if (!cmake) fileNames.insert(e.path().filename().string());
                if (e.path().filename() != "architecture_page_test.cpp") words.push_back(wordsOf(readFile(e.path())));
            }
        words.push_back(wordsOf(readFile(kRoot / "CMakeLists.txt")));
    }

    static std::unordered_set<std::string> wordsOf(const std::string& text) {
        std::unordered_set<std::string> out;
        std::string word;
        for (char c : text + ' ') {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                word += c;
            } else if (!word.empty()) {
                out.insert(word);
                word.clear();
            }
        }
        return out;
    }

    /// Some file holds every one of the words.
    bool together(const std::vector<std::string>& needed) const {
        for (const auto& file : words) {
            bool all = true;
            for (const std::string& w : needed) all = all && file.count(w) > 0;
            if (all) return true;
        }
        return false;
    }
};

std::vector<std::string> backticked(const std::string& page) {
    std::vector<std::string> out;
    const std::regex span("`([^`\n]+)`");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), span); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

std::vector<std::string> split(const std::string& name) {
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const std::size_t next = name.find("::", at);
        parts.push_back(name.substr(at, next - at));
        if (next == std::string::npos) return parts;
        at = next + 2;
    }
}

/// Why the token names nothing in the tree; empty when it does or is not a name at all.
std::string missing(const std::string& token, const Tree& tree) {
    static const std::regex rootPath("(src|tests|bench|assets|scripts|docs|examples|cmake)/[\\w./-]*");
    static const std::regex fileName("[\\w/]+\\.(cpp|hpp)");
    static const std::regex dirName("\\w+/");
    static const std::regex name("[A-Za-z_]\\w*(::[A-Za-z_]\\w*)*");
    if (std::regex_match(token, rootPath)) return fs::exists(kRoot / token) ? "" : "no such path";
    if (std::regex_match(token, fileName))
        return tree.fileNames.count(fs::path(token).filename().string()) ? "" : "no such file";
    if (std::regex_match(token, dirName))
        return tree.dirNames.count(token.substr(0, token.size() - 1)) ? "" : "no such folder";
    // A call or a template: the name before its arguments.
    const std::string bare = token.substr(0, token.find_first_of("(<"));
    if (!std::regex_match(bare, name)) return "";  // prose, a value, an expression
    const std::vector<std::string> parts = split(bare);
    for (const std::string& p : parts)
        if (!tree.together({p})) return "no " + p;
    // A member is looked for beside its class or namespace.
    if (parts.size() > 1 && !tree.together({parts[parts.size() - 2], parts.back()}))
        return "no file with both " + parts[parts.size() - 2] + " and " + parts.back();
    return "";
}

TEST(ArchitecturePage, EveryNameAndPathItGivesExists) {
    const std::string page = readFile(kRoot / "docs/architecture.md");
    ASSERT_FALSE(page.empty());
    const Tree tree;
    std::set<std::string> seen;
    int checked = 0;
    for (const std::string& token : backticked(page)) {
        if (!seen.insert(token).second) continue;
        const std::string why = missing(token, tree);
        EXPECT_TRUE(why.empty()) << "`" << token << "`: " << why;
        ++checked;
    }
    EXPECT_GT(checked, 100) << "the page lost its names, or this test stopped finding them";
}

// The checker itself: a name that is not in the tree, a path that does not exist.
TEST(ArchitecturePage, TheCheckCatchesWhatIsGone) {
    const Tree tree;
    EXPECT_EQ(missing("Scene::render", tree), "");
    EXPECT_EQ(missing("src/engine/scene.cpp", tree), "");
    EXPECT_EQ(missing("Engine::create<Main>()", tree), "");
    EXPECT_NE(missing("Scene::renderEverythingTwice", tree), "");
    EXPECT_NE(missing("src/engine/no_such_file.cpp", tree), "");
    EXPECT_NE(missing("no_such_header.hpp", tree), "");
    EXPECT_EQ(missing("mouseDown = true", tree), "") << "an expression is not a name";
}

}  // namespace
