#pragma once
// Description of the plug-in's programmer: short name, description, the
// programmer picture, the device-action picture and the action hint.

#include "gcHdwAccessInfo.h"

#include <QString>

class QPixmap;
class gcQuarnHdwAccess;

class gcQuarnAccessInfo : public gcHdwAccessInfo {
public:
    explicit gcQuarnAccessInfo(gcQuarnHdwAccess* programmer);
    gcQuarnAccessInfo(const gcQuarnAccessInfo&) = delete;
    gcQuarnAccessInfo& operator=(const gcQuarnAccessInfo&) = delete;
    ~gcQuarnAccessInfo() override;

    QString getShortName() override;
    void setShortName(QString name) override;
    QString getDescription() override;
    QPixmap* getPixmap() override;
    QPixmap* getPlainDeviceActionPixmap() override;
    QPixmap* getCurrentProgrammerPixmap() override;
    QPixmap* getCurrentDeviceActionPixmap() override;
    QString getCurrentDeviceActionText() override;

private:
    QString mShortName;
    QPixmap* mpPixmap;
    QPixmap* mpActionPixmap;
    gcQuarnHdwAccess* mpProgrammer;
};
