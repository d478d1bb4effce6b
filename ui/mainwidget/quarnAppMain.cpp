#include "quarnAppMain.h"

#include "SimLink.h"
#include "gcMainWidget.h"

#include <QApplication>

#include <csignal>
#include <iostream>

namespace {
void ignoreTrap(int) {}
} // namespace

int runQuarnApp(int argc, char** argv, const std::function<void(gcMainWidget&)>& afterStart)
{
    std::signal(SIGTRAP, ignoreTrap);
    auto* app = new QApplication(argc, argv);
    // Without a driver node the simulated instrument stands in; the link's description says so.
    InstallSimulatedInstrumentIfNoDriverNode();
    // The main window is the application's last window: closing it ends the loop.
    auto* window = new gcMainWidget(nullptr, QString());
    window->showMaximized();
    window->initApplication();
    if (afterStart)
        afterStart(*window);
    app->exec();
    delete window;
    delete app;
    std::cout << "Finish." << std::endl;
    // Scripts read a non-zero status as failure.
    return 0;
}
