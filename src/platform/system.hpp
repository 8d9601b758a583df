#pragma once
#include <cstdint>
#include <string>

namespace platform {

/// Process facilities.
class System {
public:
    /// Folder of the running program; throws when it cannot be read.
    static std::string programDirectory();
    /// Changes the current directory; throws when it cannot.
    static void setCurrentDirectory(const std::string& dir);
    static std::string currentDirectory();
    /// Bytes of heap in use.
    static std::int64_t totalMemory();
    /// Writes "title: text" to standard error, then shows it in a modal message box with
    /// an OK button where one can be shown. A quit signal (Lib::quitOnSignals), before the
    /// box or while it waits, returns at once and takes the box down.
    static void showMessageBox(const std::string& title, const std::string& text);
};

}  // namespace platform
