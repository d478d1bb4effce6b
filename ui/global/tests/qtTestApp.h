#pragma once
// One QApplication for a widget test executable, offscreen unless the
// environment picks a platform.

#include <QApplication>
#include <QByteArray>

inline QApplication& qtTestApp()
{
    static int argc = 1;
    static char name[] = "qrn-test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    static QApplication app(argc, argv);
    return app;
}
