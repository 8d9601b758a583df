#pragma once
// A folder of a test's own under the temp directory (TMPDIR, as
// std::filesystem::temp_directory_path gives it), removed with everything in it when the
// test is done with it. A death test's child ends through std::exit, past every
// destructor: the folders that process made are removed at its exit all the same. It may
// also end through the runtime's fatal _Exit, past the exit handlers too: so a child makes
// its folders inside one named after its parent, which the parent removes. A forked child
// never removes its parent's.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace test_support {

class ScratchDir {
public:
    /// A new folder named `prefix` and six random characters.
    explicit ScratchDir(const std::string& prefix = "vantrel") {
        std::string pattern = (base() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data())) _path = pattern;
        if (!_path.empty()) track(_path);
    }
    ~ScratchDir() {
        if (_path.empty() || _owner != getpid()) return;
        untrack(_path);
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
        // Any death test that used this folder has ended by now.
        std::filesystem::remove_all(childrenOf(_owner), ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    /// Empty when the folder could not be made.
    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

private:
    struct Live {
        std::filesystem::path path;
        pid_t owner;
    };
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<Live>& live() {
        static std::vector<Live> folders;
        return folders;
    }
    /// Where the death tests of process `pid` make their folders.
    static std::filesystem::path childrenOf(pid_t pid) {
        return std::filesystem::temp_directory_path() / ("vantrel-children-of-" + std::to_string(pid));
    }
    /// The temp directory; in a death test's child, its parent's folder for children.
    static std::filesystem::path base() {
        if (!::testing::internal::InDeathTestChild() && GTEST_FLAG_GET(internal_run_death_test).empty())
            return std::filesystem::temp_directory_path();
        const std::filesystem::path dir = childrenOf(getppid());
        std::error_code ec;
        std::filesystem::create_directory(dir, ec);
        return dir;
    }
    static void track(const std::filesystem::path& p) {
        // The list and its lock first: they must outlive the handler, which runs before
        // the destructors of statics made earlier.
        static const bool registered = [] {
            lock();
            live();
            return std::atexit(removeAtExit) == 0;
        }();
        (void)registered;
        const std::lock_guard<std::mutex> guard(lock());
        live().push_back({p, getpid()});
    }
    static void untrack(const std::filesystem::path& p) {
        const std::lock_guard<std::mutex> guard(lock());
        std::erase_if(live(), [&](const Live& l) { return l.path == p; });
    }
    static void removeAtExit() {
        const std::lock_guard<std::mutex> guard(lock());
        std::error_code ec;
        for (const Live& l : live())
            if (l.owner == getpid()) std::filesystem::remove_all(l.path, ec);
        live().clear();
        std::filesystem::remove_all(childrenOf(getpid()), ec);
    }

    /// Every process of tests removes at its exit what its death tests' children left there,
    /// also when it made no folder of its own.
    static inline const bool childrenRemovedAtExit = std::atexit(+[] {
        std::error_code ec;
        std::filesystem::remove_all(childrenOf(getpid()), ec);
    }) == 0;

    std::filesystem::path _path;
    pid_t _owner = getpid();
};

}  // namespace test_support
