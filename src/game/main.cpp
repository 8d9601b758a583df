#include "game/application_main.hpp"

int main() { return ApplicationMain::run(); }
