#include "gcMainProgDataExchange.h"

#include "gcApplicationPrevention.h"
#include "gcConfigDialogBase.h"

#include <algorithm>
#include <iterator>

#ifdef QRN_HAVE_PGMFACTORY
#include "gcPFList.h"
#endif

gcMainProgDataExchange::gcMainProgDataExchange() = default;

gcMainProgDataExchange::~gcMainProgDataExchange()
{
    removeAllPreventions();
    removeAllConfigTabs();
}

gcApplicationPrevention* gcMainProgDataExchange::getApplicationExitPrevention()
{
    for (gcApplicationPrevention* p : preventions)
        if (p && p->isAppExitPrevented())
            return p;
    return nullptr;
}

gcGlobalConfig* gcMainProgDataExchange::getAppConfig() { return &config; }

void gcMainProgDataExchange::addGlobalConfigTab(gcConfigDialogBase* page)
{
    if (page)
        configDialogs.push_front(new gcConfigDialogListEntry(page));
}

gcMainWidget* gcMainProgDataExchange::getMainWidget() { return mainWidget; }

gcMessagesWidget* gcMainProgDataExchange::getMessagesWidget() { return messagesWidget; }

void gcMainProgDataExchange::notifyDataViewNew(gcDataViewWidget* view) { dataViews.push_back(view); }

void gcMainProgDataExchange::notifyDataViewClose(gcDataViewWidget* view)
{
    if (view == selectedDataView)
        selectedDataView = nullptr;
    auto it = std::find(dataViews.begin(), dataViews.end(), view);
    if (it != dataViews.end())
        dataViews.erase(it);
}

void gcMainProgDataExchange::notifyDataViewSelect(gcDataViewWidget* view) { selectedDataView = view; }

void gcMainProgDataExchange::notifyDataViewRetitle(gcDataViewWidget*) {}

gcDataViewWidget* gcMainProgDataExchange::getSelectedDataView() { return selectedDataView; }

unsigned gcMainProgDataExchange::getNumDataViews() { return static_cast<unsigned>(dataViews.size()); }

gcDataViewWidget* gcMainProgDataExchange::getDataView(unsigned i)
{
    if (i >= dataViews.size())
        return nullptr;
    return *std::next(dataViews.begin(), i);
}

gcMainProgDataExchange::DataViewList gcMainProgDataExchange::getDataViewList() { return dataViews; }

gcPFList* gcMainProgDataExchange::getProgrammerFactoryList() { return pfList; }

gcProgrammerFactory* gcMainProgDataExchange::getCurrentProgrammer()
{
#ifdef QRN_HAVE_PGMFACTORY
    return pfList ? pfList->getCurrentProgrammer() : nullptr;
#else
    // Without the factory library no factory list can exist.
    return nullptr;
#endif
}

void gcMainProgDataExchange::addPrevention(gcApplicationPrevention* prevention) { preventions.push_back(prevention); }

void gcMainProgDataExchange::removePrevention(gcApplicationPrevention* prevention)
{
    auto it = std::find(preventions.begin(), preventions.end(), prevention);
    if (it != preventions.end())
        preventions.erase(it);
}

void gcMainProgDataExchange::removeAllPreventions() { preventions.clear(); }

void gcMainProgDataExchange::removeAllConfigTabs()
{
    for (gcConfigDialogListEntry* entry : configDialogs)
        delete entry;
    configDialogs.clear();
}

void gcMainProgDataExchange::setPFList(gcPFList* list) { pfList = list; }

void gcMainProgDataExchange::setMainWidget(gcMainWidget* widget) { mainWidget = widget; }

void gcMainProgDataExchange::setMessagesWidget(gcMessagesWidget* widget) { messagesWidget = widget; }

gcMainProgDataExchange::ConfigDialogList* gcMainProgDataExchange::getConfigDialogList() { return &configDialogs; }

std::optional<std::size_t> gcMainProgDataExchange::searchDataViewWidget(gcDataViewWidget* view)
{
    auto it = std::find(dataViews.begin(), dataViews.end(), view);
    if (it == dataViews.end())
        return std::nullopt;
    return static_cast<std::size_t>(std::distance(dataViews.begin(), it));
}
