#pragma once
// The program's run: application, main window, start-up, event loop, and
// the way down. afterStart, when given, runs once after the start-up and
// before the event loop (the whole-program tests drive the window there).

#include <functional>

class QString;
class QWidget;
class gcMainWidget;

// The definition file is named relative to the working directory (the
// hardware files are found from the program's folder). Started from a folder
// without a definition file, the program works from the directory it was
// installed in when the definition file is there. Returns true when it
// changed the working directory.
bool useProgramDirectoryForItsFiles(const QString& programDirectory);

// Shows the window maximized; its normal size and place lie within the
// screen's available area, so a window manager that does not maximize it (or
// the user restoring it) still has it whole on the screen.
void showOnScreen(QWidget& window);

int runQuarnApp(int argc, char** argv, const std::function<void(gcMainWidget&)>& afterStart = {});
