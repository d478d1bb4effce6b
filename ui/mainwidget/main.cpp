#include "gcMainWidget.h"

#include <QApplication>

#include <csignal>
#include <iostream>

namespace {
void ignoreTrap(int) {}
} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGTRAP, ignoreTrap);
    auto* app = new QApplication(argc, argv);
    auto* window = new gcMainWidget(nullptr, QString());
    // The main window is the application's last window: closing it ends the loop.
    window->showMaximized();
    window->initApplication();
    app->exec();
    delete window;
    delete app;
    std::cout << "Finish." << std::endl;
    // Scripts read a non-zero status as failure.
    return 0;
}
