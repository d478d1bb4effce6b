#include "gcDefDeviceTreeWidget.h"

#include "gcAddLog.h"
#include "gcApplicationPrevention.h"
#include "gctextcontent.h"
#include "gctextfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QPixmap>
#include <QProgressBar>
#include <QTreeWidget>

#include <iostream>
#include <optional>

namespace {

// 24 x 21 chip icon shown beside selectable device and housing entries.
const char* const kDeviceIconXpm[] = {
    "24 21 4 1",
    ". c None",
    "# c #000000",
    "g c #808080",
    "w c #FFFFFF",
    "........................",
    "........................",
    "....ww.ww.ww.ww.ww.w....",
    "....##.##.##.##.##.#....",
    "....##.##.##.##.##.#....",
    "...##################...",
    "...#gggggggggggggggg#...",
    "...#gwwggggggggggggg#...",
    "...#gggggggggggggggg#...",
    "...#gggggggggggggggg#...",
    "...#gggggggggggggggg#...",
    "...#gggggggggggggggg#...",
    "...#gggggggggggggggg#...",
    "...#gggggggggggggggg#...",
    "...#gggggggggggggggg#...",
    "...##################...",
    "....##.##.##.##.##.#....",
    "....##.##.##.##.##.#....",
    "....ww.ww.ww.ww.ww.w....",
    "........................",
    "........................",
};

enum class EntryKind { Category, Manufacturer, Device };

EntryKind kindOf(const std::string& text)
{
    if (!text.empty() && text.front() == ':')
        return EntryKind::Manufacturer;
    if (!text.empty() && text.back() == ':')
        return EntryKind::Category;
    return EntryKind::Device;
}

// The definition file is ISO 8859-1.
QString itemText(const std::string& text) { return QString::fromLatin1(text); }

void processPendingEvents() { QCoreApplication::processEvents(); }

} // namespace

// ---- gcDefListEntry ----

gcDefListEntry::gcDefListEntry(QTreeWidget* parent, const QString& text) : QTreeWidgetItem(parent, QStringList{text})
{
    init();
}

gcDefListEntry::gcDefListEntry(QTreeWidgetItem* parent, const QString& text)
    : QTreeWidgetItem(parent, QStringList{text})
{
    init();
}

gcDefListEntry::~gcDefListEntry() = default;

void gcDefListEntry::init()
{
    info = std::make_unique<gcDefDeviceInfo>();
    deviceFlag = true;
    expectedPackage = 0;
}

void gcDefListEntry::setInfo(gcDefDeviceInfo* device, int package)
{
    if (!info)
        return;
    info->clear();
    if (device) {
        info->copyFrom(device);
        expectedPackage = package;
    }
}

gcDefDeviceInfo* gcDefListEntry::getDeviceInfo() { return info.get(); }

int gcDefListEntry::getExpectedPackage() { return expectedPackage; }

void gcDefListEntry::setNonDevice() { deviceFlag = false; }

bool gcDefListEntry::isDevice() { return deviceFlag; }

// ---- gcDefDeviceTreeWidget ----

gcDefDeviceTreeWidget::gcDefDeviceTreeWidget(QWidget* parent, QString name)
    : uiDeviceTreeWidgetBase(parent, name.isEmpty() ? nullptr : name.toLatin1().constData())
{
    deviceIcon = std::make_unique<QPixmap>(kDeviceIconXpm);
    lstDevices->setRootIsDecorated(true);
    lstDevices->header()->hide();
    lstDevices->setSortingEnabled(true);
    lstDevices->sortByColumn(0, Qt::AscendingOrder);
}

gcDefDeviceTreeWidget::~gcDefDeviceTreeWidget() = default;

void gcDefDeviceTreeWidget::setProgressBar(QProgressBar* bar) { progressBar = bar; }

bool gcDefDeviceTreeWidget::showManuFirst() { return cbShowManuFirst->isChecked(); }

void gcDefDeviceTreeWidget::destroyDeviceTree() { lstDevices->clear(); }

// The texts quote the definition file; the terminal gets them in UTF-8.
void gcDefDeviceTreeWidget::handleError(std::string text) { std::cout << Latin1ToUtf8(text) << std::endl; }

void gcDefDeviceTreeWidget::handleWarning(std::string text) { std::cout << Latin1ToUtf8(text) << std::endl; }

void gcDefDeviceTreeWidget::handleInterpreterError(std::string text) { handleError(std::move(text)); }

void gcDefDeviceTreeWidget::handleInterpreterWarning(std::string text) { handleWarning(std::move(text)); }

void gcDefDeviceTreeWidget::handleLineChange(unsigned long line)
{
    if (!progressBar) {
        processPendingEvents();
        return;
    }
    const unsigned long lines = getNumLines();
    const int percent = lines ? static_cast<int>(line * 100 / lines) : 0;
    if (percent != progressBar->value()) {
        progressBar->setValue(percent);
        processPendingEvents();
    }
}

void gcDefDeviceTreeWidget::doRead()
{
    // The loaded content is what a running read fills and a running build walks.
    if (reading || building)
        return;
    destroyDeviceTree();
    if (progressBar) {
        progressBar->reset();
        progressBar->setRange(0, 100);
    }
    if (!tryOpenRead(kDefinitionFile))
        return;
    // The file is found in the working directory: its full path says which copy is in use.
    gcAddLog(QStringLiteral("definition file: ") + QFileInfo(QString::fromLatin1(kDefinitionFile)).absoluteFilePath(),
             0);
    gcAddLog(QStringLiteral("Reading Devices ..."), 0);
    {
        gcApplicationExitPrevention prevention("Die Bauteilliste wird gerade geladen.");
        reading = true;
        const bool loaded = loadFile(kDefinitionFile);
        reading = false;
        if (loaded) {
            if (progressBar)
                progressBar->reset();
            buildDeviceTree();
        } else {
            gcAddLog(itemText(std::string(kDefinitionFile) + ": " + getLastError()), 2);
        }
        if (progressBar)
            progressBar->reset();
    }
}

void gcDefDeviceTreeWidget::doCheckBox()
{
    // While the file is read, the build that follows the read takes the new setting.
    if (reading)
        return;
    if (building)
        restartRequested = true;
    else
        buildDeviceTree();
}

void gcDefDeviceTreeWidget::doListClick(QTreeWidgetItem* item)
{
    auto* entry = dynamic_cast<gcDefListEntry*>(item);
    if (!entry)
        return;
    if (!entry->isDevice()) {
        // A device with several housings is chosen by one of them: say so and show them.
        QStringList housings;
        for (int i = 0; i < entry->childCount(); ++i)
            housings << entry->child(i)->text(0);
        entry->setExpanded(true);
        gcAddLog(QString("%1: please choose a package (%2)").arg(entry->text(0), housings.join(", ")), 0);
        return;
    }
    emit sigDeviceSelect(entry->getDeviceInfo(), entry->getExpectedPackage());
}

void gcDefDeviceTreeWidget::buildDeviceTree()
{
    if (building) {
        restartRequested = true;
        return;
    }
    if (reading)
        return;
    building = true;
    restartRequested = false;
    {
        gcApplicationExitPrevention prevention("Die Bauteil-Darstellung wird gerade aktualisiert.");
        gcAddLog(QStringLiteral("Building Device Tree..."), 0);
        do {
            restartRequested = false;
            destroyDeviceTree();
            gcStringList* housings = getHousingArray();
            getBufferLayoutNameArray();
            getBufferLayoutArray();
            if (showManuFirst())
                buildDeviceTree_v22(getMainContext(), housings);
            else
                buildDeviceTree_v2(getMainContext(), housings);
        } while (restartRequested);
        gcAddLog(QStringLiteral("All devices read."), 0);
        building = false;
        restartRequested = false;
    }
}

bool gcDefDeviceTreeWidget::cancelWalk()
{
    if (!restartRequested)
        return false;
    std::cout << "cancel..." << std::endl;
    return true;
}

template <typename It>
It gcDefDeviceTreeWidget::addDeviceFromWalk(const std::string& name, It it, It end, QTreeWidgetItem* group,
                                            gcStringList* housings)
{
    auto next = std::next(it);
    gcTextBlockContent* block = next != end ? isSubBlockContent(next->get()) : nullptr;
    gcDefDeviceInfo record;
    if (block && getDeviceInformation(name, block, &record, true))
        addDevice(itemText(name), group, &record, housings);
    else
        handleWarning("somethink went wrong with device " + name);
    // Only a block belongs to the device; anything else is walked on its own.
    return block ? next : it;
}

void gcDefDeviceTreeWidget::buildDeviceTree_v2(gcTextContent* context, gcStringList* housings)
{
    if (!context || !context->getChilds())
        return;
    gcTextContentList& entries = *context->getChilds();
    QTreeWidgetItem* top = nullptr;
    QTreeWidgetItem* group = nullptr;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (gcTextStringContent* s = isStringContent(it->get())) {
            const std::string& text = s->getString();
            switch (kindOf(text)) {
            case EntryKind::Category:
                top = new QTreeWidgetItem(lstDevices, QStringList{itemText(text.substr(0, text.size() - 1))});
                group = top;
                processPendingEvents();
                break;
            case EntryKind::Manufacturer:
                if (top)
                    group = new QTreeWidgetItem(top, QStringList{itemText(text.substr(1))});
                break;
            case EntryKind::Device:
                if (top && group) {
                    if (std::next(it) == entries.end())
                        return;
                    it = addDeviceFromWalk(text, it, entries.end(), group, housings);
                }
                break;
            }
        }
        if (cancelWalk())
            return;
    }
}

void gcDefDeviceTreeWidget::buildDeviceTree_v22(gcTextContent* context, gcStringList* housings)
{
    if (!context || !context->getChilds())
        return;
    gcTextContentList& entries = *context->getChilds();
    QTreeWidgetItem* top = nullptr;
    QTreeWidgetItem* group = nullptr;
    std::optional<QString> category;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (gcTextStringContent* s = isStringContent(it->get())) {
            const std::string& text = s->getString();
            switch (kindOf(text)) {
            case EntryKind::Manufacturer: {
                const QString maker = itemText(text.substr(1));
                top = nullptr;
                for (int i = 0; i < lstDevices->topLevelItemCount() && !top; ++i)
                    if (lstDevices->topLevelItem(i)->text(0) == maker)
                        top = lstDevices->topLevelItem(i);
                if (!top)
                    top = new QTreeWidgetItem(lstDevices, QStringList{maker});
                group = nullptr;
                processPendingEvents();
                break;
            }
            case EntryKind::Category:
                category = itemText(text.substr(0, text.size() - 1));
                group = nullptr;
                break;
            case EntryKind::Device:
                if (!top)
                    break;
                if (!group && category)
                    group = new QTreeWidgetItem(top, QStringList{*category});
                if (group) {
                    if (std::next(it) == entries.end())
                        return;
                    it = addDeviceFromWalk(text, it, entries.end(), group, housings);
                }
                break;
            }
        }
        if (cancelWalk())
            return;
    }
}

void gcDefDeviceTreeWidget::addDevice(QString name, QTreeWidgetItem* parent, gcDefDeviceInfo* device,
                                      gcStringList* housings)
{
    if (!parent || !device || !housings)
        return;
    auto* entry = new gcDefListEntry(parent, name);
    const std::vector<int> ids = device->getHousingIdList();
    if (ids.size() > 1) {
        entry->setNonDevice();
        for (int id : ids) {
            QString text;
            if (id >= 0 && static_cast<std::size_t>(id) < housings->size()) {
                text = itemText((*housings)[id]);
            } else {
                text = QStringLiteral("???");
                std::cout << "Id out of range (" << id << ")! " << std::endl;
            }
            auto* child = new gcDefListEntry(entry, text);
            child->setIcon(0, *deviceIcon);
            child->setInfo(device, id);
        }
    } else if (ids.size() == 1) {
        entry->setInfo(device, ids.front());
        entry->setIcon(0, *deviceIcon);
    }
}
