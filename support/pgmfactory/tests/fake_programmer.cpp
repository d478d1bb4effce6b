#include "fake_plugin.h"

#include <QLabel>

extern "C" FakeRecord fakeRecord;
FakeRecord fakeRecord;

FakeProgrammer::FakeProgrammer() = default;
FakeProgrammer::~FakeProgrammer() { ++fakeRecord.destroyed; }

QString FakeProgrammer::getTypeString() { return fakeCompanionName(this); }

QWidget* FakeProgrammer::getProgrammerSurface(QWidget* parent)
{
    ++fakeRecord.surfacesMade;
    return new QLabel("surface", parent);
}

extern "C" bool plugin_quarn_init(gcHdwAccess*& programmer, void (*log)(QString, int))
{
    ++fakeRecord.inits;
    fakeRecord.log = log;
    programmer = fakeRecord.refuseInit ? nullptr : new FakeProgrammer;
    return programmer != nullptr;
}

extern "C" bool plugin_quarn_done(gcHdwAccess*& programmer)
{
    ++fakeRecord.dones;
    delete programmer;
    programmer = nullptr;
    return true;
}
