#include "game/application_main.hpp"
#include "platform/lib.hpp"

int main() {
    // First: a signal in the very first milliseconds is a quit like any later one.
    platform::Lib::quitOnSignals();
    return ApplicationMain::run();
}
