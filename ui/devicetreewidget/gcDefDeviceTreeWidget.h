#pragma once
// Device browser: reads the device definition file "quarn32.def" and shows
// its devices grouped by type and manufacturer (or manufacturer and type),
// one entry per housing; a click on a device or housing emits the device's
// record and the housing id.

#include "uiDeviceTreeWidgetBase.h"

#include "gcdefinterpreter.h"

#include <QString>
#include <QTreeWidgetItem>

#include <memory>
#include <string>

class QPixmap;
class QProgressBar;

// One entry of the tree standing for a device or one housing of a device.
class gcDefListEntry : public QTreeWidgetItem {
public:
    gcDefListEntry(QTreeWidget* parent, const QString& text);
    gcDefListEntry(QTreeWidgetItem* parent, const QString& text);
    ~gcDefListEntry() override;

    virtual void init();
    // Copies the device record (null clears it) and the housing a click reports.
    virtual void setInfo(gcDefDeviceInfo* device, int package);
    virtual gcDefDeviceInfo* getDeviceInfo();
    virtual int getExpectedPackage();
    // A device whose housings are listed below it cannot be selected itself.
    virtual void setNonDevice();
    virtual bool isDevice();

private:
    std::unique_ptr<gcDefDeviceInfo> info;
    bool deviceFlag = true;
    int expectedPackage = 0;
};

class gcDefDeviceTreeWidget : public uiDeviceTreeWidgetBase, public gcDefInterpreter {
    Q_OBJECT
public:
    static constexpr const char* kDefinitionFile = "quarn32.def";

    explicit gcDefDeviceTreeWidget(QWidget* parent = nullptr, QString name = QString());
    ~gcDefDeviceTreeWidget() override;

    virtual void setProgressBar(QProgressBar* bar);
    virtual void destroyDeviceTree();
    // Rebuilds the tree from the loaded file; during a build it asks the
    // running build to start over instead.
    virtual void buildDeviceTree();
    virtual void buildDeviceTree_v2(gcTextContent* context, gcStringList* housings);
    virtual void buildDeviceTree_v22(gcTextContent* context, gcStringList* housings);
    virtual void addDevice(QString name, QTreeWidgetItem* parent, gcDefDeviceInfo* device, gcStringList* housings);
    virtual bool showManuFirst();

    bool isReading() const { return reading; }
    bool isBuilding() const { return building; }

    // Interpreter diagnostics go the way of the reader's own.
    void handleInterpreterError(std::string text) override;
    void handleInterpreterWarning(std::string text) override;

public slots:
    void handleLineChange(unsigned long line) override;
    void handleError(std::string text) override;
    virtual void handleWarning(std::string text);
    virtual void doRead();
    void doCheckBox() override;
    void doListClick(QTreeWidgetItem* item) override;

signals:
    void sigDeviceSelect(gcDefDeviceInfo* device, int iPackage);

private:
    // Handles device `name` whose block should follow at `it`; returns the
    // position of the last entry used.
    template <typename It>
    It addDeviceFromWalk(const std::string& name, It it, It end, QTreeWidgetItem* group, gcStringList* housings);
    bool cancelWalk();

    std::unique_ptr<QPixmap> deviceIcon;
    QProgressBar* progressBar = nullptr;
    bool restartRequested = false;
    bool building = false;
    bool reading = false;
};
