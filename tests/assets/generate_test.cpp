// The asset tool when a write fails part-way (a full disk, a quota; here a file-size
// limit): it names what it could not write, fails, and leaves neither a cut file nor a
// manifest that lists one, where the build would otherwise ship the cut file as whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/file_size_limit.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"
#include "support/user_environment.hpp"
#include "support/x_window.hpp"

namespace {

namespace fs = std::filesystem;

/// `vantrel_assetgen made list.in` run in `dir` as a user's shell runs it after
/// `trap '' XFSZ; ulimit -f` of `limit` bytes: its exit status (-1 when it did not exit,
/// or was killed after a minute), and in *said what it wrote to standard error.
int runLimited(const fs::path& dir, rlim_t limit, std::string* said) {
    const std::string err = (dir / "said").string();
    const pid_t pid = test_support::startAsAUserWould({VANTREL_ASSETGEN, "made", "list.in"}, [&] {
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0 || chdir(dir.c_str()) != 0) _exit(126);
        file_size_limit::impose(limit);
    });
    // Bounded, as every wait of the tests: a tool that never ends is killed.
    x_window::Child tool;
    tool.pid = pid;
    const int status = tool.ended(60);
    *said = test_support::slurp(err);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each list is made whole without the limit; under it, the file past the limit is named
// (an asset by its list's line, the manifest by its path) and is not there afterwards. The
// sound is cut in its last few hundred bytes, which a stream holds until it is closed.
TEST(AssetTool, AFileItCannotWriteWholeIsNamedAndNeitherLeftNorListed) {
    struct Case {
        const char* what;
        std::string list;
        rlim_t limit;
        std::string said;
        const char* cut;
    };
    const Case cases[] = {
        {"a sound", "sound audio/fy.wav audio/fy.wav gen:chime\n", 137 << 10,
         "list.in:1: cannot make asset audio/fy.wav from gen:chime\n", "made/audio/fy.wav"},
        {"a stored picture", "image graphics/bg.png graphics/bg.png gen:background\n", 64 << 10,
         "list.in:1: cannot make asset graphics/bg.png from gen:background\n", "made/graphics/bg.png"},
        {"a copied file", "text big.bin big.bin copy:source.bin\n", 64 << 10,
         "list.in:1: cannot make asset big.bin from copy:source.bin\n", "made/big.bin"},
        {"the manifest", "# " + std::string(100 << 10, 'x') + "\n", 64 << 10, "cannot write made/manifest\n",
         "made/manifest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test_support::ScratchDir dir;
        std::ofstream(dir / "list.in", std::ios::binary) << c.list;
        std::ofstream(dir / "source.bin", std::ios::binary) << std::string(100 << 10, 's');
        std::string said;
        ASSERT_EQ(runLimited(dir.path(), RLIM_INFINITY, &said), 0) << said;
        ASSERT_GT(fs::file_size(dir / c.cut), c.limit);
        fs::remove_all(dir / "made");

        EXPECT_EQ(runLimited(dir.path(), c.limit, &said), 1);
        EXPECT_EQ(said, c.said);
        EXPECT_FALSE(fs::exists(dir / c.cut));
        EXPECT_FALSE(fs::exists(dir / "made/manifest")) << test_support::slurp(dir / "made/manifest").substr(0, 200);
    }
}

}  // namespace
