#pragma once
// Description of a programmer: names, pictures and the hint of the action page.

#include <QString>

class QPixmap;

class gcHdwAccessInfo {
public:
    virtual ~gcHdwAccessInfo() = default;

    virtual QString getShortName() { return QString(""); }
    virtual void setShortName(QString /*name*/) {}
    virtual QString getDescription() { return QString(""); }
    // Pictures are owned by the info; null when there is none.
    virtual QPixmap* getPixmap() { return nullptr; }
    virtual QPixmap* getPlainDeviceActionPixmap() { return nullptr; }
    virtual QPixmap* getCurrentProgrammerPixmap() { return nullptr; }
    virtual QPixmap* getCurrentDeviceActionPixmap() { return nullptr; }
    virtual QString getCurrentDeviceActionText() { return QString(); }
};
