#pragma once
// The program's run: application, main window, start-up, event loop, and
// the way down. afterStart, when given, runs once after the start-up and
// before the event loop (the whole-program tests drive the window there).

#include <functional>

class gcMainWidget;

int runQuarnApp(int argc, char** argv, const std::function<void(gcMainWidget&)>& afterStart = {});
