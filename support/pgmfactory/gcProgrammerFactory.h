#pragma once
// One loaded programmer: the object its plug-in handed back, the plug-in's
// done entry point, the programmer surface shown for it and the data view
// whose job it runs.

#include <QPointer>
#include <QWidget>

class gcDataViewWidget;
class gcHdwAccess;
class gcHdwAccessInfo;

class gcProgrammerFactory {
public:
    using DoneFunction = bool (*)(gcHdwAccess*&);

    // done may be null; otherwise the destructor hands the programmer back through it.
    gcProgrammerFactory(gcHdwAccess* programmer, DoneFunction done);
    gcProgrammerFactory(const gcProgrammerFactory&) = delete;
    gcProgrammerFactory& operator=(const gcProgrammerFactory&) = delete;
    virtual ~gcProgrammerFactory();

    virtual gcHdwAccessInfo* getInfo();
    virtual gcHdwAccess* getProgrammer();
    virtual void setActiveDataView(gcDataViewWidget* view);
    virtual gcDataViewWidget* getActiveDataView();

    // The programmer surface, made once and kept while it lives.
    QWidget* surface(QWidget* parent);

private:
    gcHdwAccess* mpProgrammer;
    DoneFunction mDone;
    gcDataViewWidget* mpActiveDataView = nullptr;
    QPointer<QWidget> mpSurface;
};
