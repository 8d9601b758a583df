/*
 * Sends diagnostic trace lines either to a replaceable handler kept in one function-local static
 * slot or, when that slot is empty, to standard output as "file:line: message,extra...".
 * setTraceHandler swaps the slot and returns the previous handler, so a caller can put it back
 * later.
 */
#include "core/trace.hpp"

#include <cstdio>
#include <utility>

namespace vantrel {
namespace {
TraceHandler& handlerSlot() {
    static TraceHandler handler;
    return handler;
}
}  // namespace

std::string formatTrace(const std::string& message, const std::vector<std::string>& extra, const PosInfos& pos) {
    std::string line = pos.fileName + ":" + std::to_string(pos.lineNumber) + ": " + message;
    for (const auto& e : extra) line += "," + e;
    return line;
}

void trace(const std::string& message, const PosInfos& pos, const std::vector<std::string>& extra) {
    if (auto& h = handlerSlot()) {
        h(message, extra, pos);
        return;
    }
    printTraceLine(formatTrace(message, extra, pos));
}

void printTraceLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed after each line so every trace appears at once, even when stdout is buffered.
    std::fflush(stdout);
}

TraceHandler setTraceHandler(TraceHandler handler) {
    TraceHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return old;
}

}  // namespace vantrel
