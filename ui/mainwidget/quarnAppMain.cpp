#include "quarnAppMain.h"

#include "SimLink.h"
#include "gcAddLog.h"
#include "gcMainWidget.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <iostream>

namespace {
void ignoreTrap(int) {}
} // namespace

bool useProgramDirectoryForItsFiles(const QString& programDirectory)
{
    const QString definitionFile = QStringLiteral("quarn32.def");
    if (QFileInfo::exists(definitionFile) || programDirectory.isEmpty())
        return false;
    if (!QFileInfo::exists(QDir(programDirectory).filePath(definitionFile)))
        return false;
    return QDir::setCurrent(programDirectory);
}

int runQuarnApp(int argc, char** argv, const std::function<void(gcMainWidget&)>& afterStart)
{
    std::signal(SIGTRAP, ignoreTrap);
    auto* app = new QApplication(argc, argv);
    const bool movedToProgramDirectory = useProgramDirectoryForItsFiles(QCoreApplication::applicationDirPath());
    // Without a driver node the simulated instrument stands in; the link's description says so.
    InstallSimulatedInstrumentIfNoDriverNode();
    // The main window is the application's last window: closing it ends the loop.
    auto* window = new gcMainWidget(nullptr, QString());
    window->showMaximized();
    if (movedToProgramDirectory)
        gcAddLog(QStringLiteral("working directory: ") + QDir::currentPath(), 0);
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
