#include "gcQrnDevOptionDialogCreator.h"

#include "gcDevOptPIC16xxxWidget.h"
#include "gcQuarnDeviceAccess.h"

namespace {
constexpr int kPic16DialogId = 14;
}

QWidget* gcQrnDevOptionDialogCreator::createFromId(QWidget* parent, gcQuarnDeviceAccess* device)
{
    if (!device || device->getDialogID() != kPic16DialogId)
        return nullptr;
    auto* page = new gcDevOptPIC16xxxWidget(parent);
    page->setDevice(device);
    return page;
}
