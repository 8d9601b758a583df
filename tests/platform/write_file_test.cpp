// Files written whole or not at all: every write and the close checked, a file cut short
// removed, and nothing removed that the writer did not create or empty itself.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "support/file_size_limit.hpp"
#include "platform/write_file.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using platform::writeFile;
using test_support::slurp;

std::span<const std::byte> bytesOf(const std::string& s) { return std::as_bytes(std::span(s)); }

TEST(WriteFile, WritesTheBytesInPlaceOfWhatWasThere) {
    const test_support::ScratchDir dir;
    const fs::path file = dir / "out.bin", link = dir / "link.bin";
    std::ofstream(file, std::ios::binary) << std::string(1000, 'x');
    fs::create_symlink(file, link);
    for (const std::string& bytes : {std::string("new\0bytes", 9), std::string()}) {
        ASSERT_TRUE(writeFile(file.string(), bytesOf(bytes)));
        EXPECT_EQ(slurp(file), bytes);
    }
    ASSERT_TRUE(writeFile(link.string(), bytesOf("through the link")));
    EXPECT_EQ(slurp(file), "through the link");
}

// Cut short by a size limit, as on a full disk or under a quota: false, and no file left
// at the path to be taken for a whole one, whether the write failed or only the flush at
// the close (the bytes still in stdio's buffer), whether the file was new, was emptied, or
// was reached through a link (which stays, leading nowhere).
TEST(WriteFile, AWriteCutShortLeavesNoFile) {
    enum class Before { Nothing, AFile, ALink };
    struct Case {
        const char* what;
        std::size_t bytes;
        Before before;
    };
    const Case cases[] = {
        {"a write fails", 64 << 10, Before::Nothing},
        {"the close fails", 1000, Before::Nothing},
        {"a write fails in a file emptied", 64 << 10, Before::AFile},
        {"the close fails in a file emptied", 1000, Before::AFile},
        {"a write fails through a link", 64 << 10, Before::ALink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test_support::ScratchDir dir;
        const fs::path file = dir / "cut.bin", target = dir / "target.bin";
        if (c.before == Before::AFile) std::ofstream(file, std::ios::binary) << "a whole old file";
        if (c.before == Before::ALink) {
            std::ofstream(target, std::ios::binary) << "a whole old file";
            fs::create_symlink(target, file);
        }
        const std::string bytes(c.bytes, 'b');
        const bool written = file_size_limit::under(100, [&] { return writeFile(file.string(), bytesOf(bytes)); });
        EXPECT_FALSE(written);
        EXPECT_FALSE(fs::exists(file)) << slurp(file).size() << " bytes left";
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(fs::is_symlink(file), c.before == Before::ALink);
    }
}

// A device is never removed: /dev/full takes the bytes into stdio's buffer and fails the
// flush at the close with ENOSPC, which only the close's own result tells.
TEST(WriteFile, ADeviceItWroteToStays) {
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    EXPECT_FALSE(writeFile("/dev/full", bytesOf("no room")));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// What cannot be opened for writing is left as it was, and nothing is made in its place.
TEST(WriteFile, WhatItCannotOpenIsLeftAsItWas) {
    const test_support::ScratchDir dir;
    fs::create_directory(dir / "a folder");
    struct Case {
        fs::path path;
        fs::file_type stays;
    };
    const Case cases[] = {
        {dir / "a folder", fs::file_type::directory},
        {dir / "no folder" / "out.bin", fs::file_type::not_found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(writeFile(c.path.string(), bytesOf("anything")));
        EXPECT_EQ(fs::symlink_status(c.path).type(), c.stays);
    }
}

}  // namespace
