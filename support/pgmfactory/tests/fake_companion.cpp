#include "fake_plugin.h"

// Needs the programmer's type information at load time.
QString fakeCompanionName(gcHdwAccess* programmer)
{
    return dynamic_cast<FakeProgrammer*>(programmer) ? QString("companion sees the programmer")
                                                     : QString("companion sees a stranger");
}
