#pragma once
// The program's run: application, main window, start-up, event loop, and
// the way down. afterStart, when given, runs once after the start-up and
// before the event loop (the whole-program tests drive the window there).

#include <functional>

class QString;
class gcMainWidget;

// The definition file and the hardware directory are named relative to the
// working directory. Started from elsewhere, the program works from the
// directory it was installed in when the definition file is there and not in
// the working directory. Returns true when it changed the working directory.
bool useProgramDirectoryForItsFiles(const QString& programDirectory);

int runQuarnApp(int argc, char** argv, const std::function<void(gcMainWidget&)>& afterStart = {});
