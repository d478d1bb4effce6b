#pragma once
// One QApplication for a widget test executable, offscreen unless the
// environment picks a platform. It is deleted when the tests end, while Qt's
// own globals still exist.

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <ostream>

#include <gtest/gtest.h>

namespace qrn_test {

class QtAppEnvironment : public ::testing::Environment {
public:
    QApplication* app = nullptr;
    void TearDown() override
    {
        delete app;
        app = nullptr;
    }
};

} // namespace qrn_test

inline QApplication& qtTestApp()
{
    // clang-format off
    static qrn_test::QtAppEnvironment* env = [] {
        auto* e = new qrn_test::QtAppEnvironment;
        ::testing::AddGlobalTestEnvironment(e);  // gtest owns it
        return e;
    }();
    // clang-format on
    if (!env->app) {
        static int argc = 1;
        static char name[] = "qrn-test";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
        env->app = new QApplication(argc, argv);
    }
    return *env->app;
}

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
