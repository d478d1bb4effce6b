#include "gcConfigDialogBase.h"

gcConfigDialogBase::gcConfigDialogBase(QWidget* parent, const char* name, bool flag)
    : QWidget(parent, flag ? Qt::WindowFlags(Qt::Window) : Qt::WindowFlags())
{
    if (name)
        setObjectName(QString::fromUtf8(name));
}

void gcConfigDialogBase::useCurrentSettings() {}

void gcConfigDialogBase::doApplySettings() {}

void gcConfigDialogBase::doRestoreSettings() {}

void gcConfigDialogBase::doSetDefaults() {}

gcConfigDialogListEntry::gcConfigDialogListEntry(gcConfigDialogBase* p) : QObject(nullptr), page(p) {}

gcConfigDialogListEntry::~gcConfigDialogListEntry()
{
    delete page.data();
    page = nullptr;
}

gcConfigDialogBase* gcConfigDialogListEntry::getWidget() { return page.data(); }
