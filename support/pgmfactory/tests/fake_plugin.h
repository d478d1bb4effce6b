#pragma once
// Shared between the stand-in plug-ins and the test: what the programmer did.

#include "gcHdwAccess.h"

#include <QString>

// Defined by the stand-in programmer; the companion refers to its type.
class FakeProgrammer : public gcHdwAccess {
public:
    FakeProgrammer();
    ~FakeProgrammer() override;
    QString getTypeString() override;
    QWidget* getProgrammerSurface(QWidget* parent) override;
};

struct FakeRecord {
    int inits = 0;
    int dones = 0;
    int destroyed = 0;
    bool refuseInit = false;
    int surfacesMade = 0;
    void (*log)(QString, int) = nullptr;
};

// The companion's answer, called by the programmer.
QString fakeCompanionName(gcHdwAccess* programmer);
