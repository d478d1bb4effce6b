#include "quarnAppMain.h"

#include "SimLink.h"
#include "gcAddLog.h"
#include "gcMainWidget.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>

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

void showOnScreen(QWidget& window)
{
    if (const QScreen* screen = window.screen()) {
        const QRect area = screen->availableGeometry();
        // A tenth of the area is left for the frame; the window's minimum may still ask for more.
        const QSize size = (area.size() * 0.9).expandedTo(window.minimumSizeHint()).boundedTo(area.size());
        window.resize(size);
        window.move(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 4));
    }
    window.showMaximized();
}

int runQuarnApp(int argc, char** argv, const std::function<void(gcMainWidget&)>& afterStart)
{
    std::signal(SIGTRAP, ignoreTrap);
    auto* app = new QApplication(argc, argv);
    useProgramDirectoryForItsFiles(QCoreApplication::applicationDirPath());
    // Without a driver node the simulated instrument stands in; the link's description says so.
    InstallSimulatedInstrumentIfNoDriverNode();
    // The main window is the application's last window: closing it ends the loop.
    auto* window = new gcMainWidget(nullptr, QString());
    showOnScreen(*window);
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
