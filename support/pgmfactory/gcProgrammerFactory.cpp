#include "gcProgrammerFactory.h"

#include "gcHdwAccess.h"

gcProgrammerFactory::gcProgrammerFactory(gcHdwAccess* programmer, DoneFunction done)
    : mpProgrammer(programmer), mDone(done)
{
}

gcProgrammerFactory::~gcProgrammerFactory()
{
    // The surface calls into the programmer; it goes first.
    delete mpSurface.data();
    if (mDone)
        mDone(mpProgrammer);
    mpProgrammer = nullptr;
}

gcHdwAccessInfo* gcProgrammerFactory::getInfo() { return mpProgrammer ? mpProgrammer->getInfo() : nullptr; }

gcHdwAccess* gcProgrammerFactory::getProgrammer() { return mpProgrammer; }

void gcProgrammerFactory::setActiveDataView(gcDataViewWidget* view) { mpActiveDataView = view; }

gcDataViewWidget* gcProgrammerFactory::getActiveDataView() { return mpActiveDataView; }

QWidget* gcProgrammerFactory::surface(QWidget* parent)
{
    if (!mpSurface && mpProgrammer)
        mpSurface = mpProgrammer->getProgrammerSurface(parent);
    return mpSurface.data();
}
