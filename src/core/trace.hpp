#pragma once
// Diagnostic trace lines: "file:line: message[,extra...]" on standard output, unless a
// capture (the debug console) has replaced the handler.
#include <functional>
#include <string>
#include <vector>

namespace vantrel {

struct PosInfos {
    std::string fileName;
    int lineNumber = 0;
    std::string className;
    std::string methodName;
};

using TraceHandler = std::function<void(const std::string& message, const std::vector<std::string>& extra,
                                        const PosInfos& pos)>;

void trace(const std::string& message, const PosInfos& pos, const std::vector<std::string>& extra = {});
/// The default handler's line, without the line break.
std::string formatTrace(const std::string& message, const std::vector<std::string>& extra, const PosInfos& pos);
/// Writes a line and a line break to standard output at once (the default handler's output).
void printTraceLine(const std::string& line);
/// Replaces the handler; an empty one restores the default. Returns the previous one.
TraceHandler setTraceHandler(TraceHandler handler);

}  // namespace vantrel
