#include "platform/system.hpp"

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/failure.hpp"
#include "platform/internal/broken_pipe.hpp"
#include "platform/internal/error_box.hpp"
#include "platform/lib.hpp"

namespace platform {

std::string System::programDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) vantrel::fail("Cannot read the program's path: " + ec.message());
    return exe.parent_path().string();
}

void System::setCurrentDirectory(const std::string& dir) {
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    if (ec) vantrel::fail("Cannot change the current directory to " + dir + ": " + ec.message());
}

std::string System::currentDirectory() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

std::int64_t System::totalMemory() { return static_cast<std::int64_t>(mallinfo2().uordblks); }

void System::showMessageBox(const std::string& title, const std::string& text) {
    broken_pipe::ignore();
    // First, and whether or not a box can be shown: one started from a terminal or a
    // script reads it there while the box waits for its OK.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    if (Backend* b = Lib::backend()) b->showMessageBox(title, text);
    else error_box::show(title, text);
}

}  // namespace platform
