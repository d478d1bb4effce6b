#pragma once
// The UI's data-exchange hub: global configuration, main and message windows,
// open data views and the selected one, the programmer factory list, settings
// pages and exit preventions. One instance, owned by the main program and
// reached through gpGlobal.

#include "gcGlobalConfig.h"

#include <cstddef>
#include <list>
#include <optional>

class gcMainWidget;
class gcMessagesWidget;
class gcDataViewWidget;
class gcPFList;
class gcProgrammerFactory;
class gcApplicationPrevention;
class gcConfigDialogBase;
class gcConfigDialogListEntry;

class gcMainProgDataExchange {
public:
    using DataViewList = std::list<gcDataViewWidget*>;
    using ConfigDialogList = std::list<gcConfigDialogListEntry*>;

    gcMainProgDataExchange();
    gcMainProgDataExchange(const gcMainProgDataExchange&) = delete;
    gcMainProgDataExchange& operator=(const gcMainProgDataExchange&) = delete;
    virtual ~gcMainProgDataExchange();

    // First registered prevention whose exit flag is set, or null.
    virtual gcApplicationPrevention* getApplicationExitPrevention();
    virtual gcGlobalConfig* getAppConfig();
    // Takes ownership of the page; the page goes to the front of the list.
    virtual void addGlobalConfigTab(gcConfigDialogBase* page);
    virtual gcMainWidget* getMainWidget();
    virtual gcMessagesWidget* getMessagesWidget();
    virtual void notifyDataViewNew(gcDataViewWidget* view);
    virtual void notifyDataViewClose(gcDataViewWidget* view);
    virtual void notifyDataViewSelect(gcDataViewWidget* view);
    virtual void notifyDataViewRetitle(gcDataViewWidget* view);
    virtual gcDataViewWidget* getSelectedDataView();
    virtual unsigned getNumDataViews();
    virtual gcDataViewWidget* getDataView(unsigned i);
    virtual DataViewList getDataViewList();
    virtual gcPFList* getProgrammerFactoryList();
    // The factory list's current programmer; null without a list.
    virtual gcProgrammerFactory* getCurrentProgrammer();
    virtual void addPrevention(gcApplicationPrevention* prevention);
    virtual void removePrevention(gcApplicationPrevention* prevention);
    virtual void removeAllPreventions();
    virtual void removeAllConfigTabs();
    virtual void setPFList(gcPFList* list);
    virtual void setMainWidget(gcMainWidget* widget);
    virtual void setMessagesWidget(gcMessagesWidget* widget);
    virtual ConfigDialogList* getConfigDialogList();

    // Position of the first element equal to view; empty when not listed.
    std::optional<std::size_t> searchDataViewWidget(gcDataViewWidget* view);

private:
    gcGlobalConfig config;
    gcMainWidget* mainWidget = nullptr;
    gcMessagesWidget* messagesWidget = nullptr;
    std::list<gcApplicationPrevention*> preventions;
    ConfigDialogList configDialogs;
    DataViewList dataViews;
    gcDataViewWidget* selectedDataView = nullptr;
    gcPFList* pfList = nullptr;
};

// The one hub, defined and exported by the main program.
extern gcMainProgDataExchange* gpGlobal;
