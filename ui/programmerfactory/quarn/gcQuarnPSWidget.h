#pragma once
// The programmer surface; the programmer writes the job's addresses into it.

#include "uiQuarnPSWidgetBase.h"

class gcQuarnHdwInterface;

class gcQuarnPSWidget : public uiQuarnPSWidgetBase {
public:
    gcQuarnPSWidget(QWidget* parent, gcQuarnHdwInterface* /*programmer*/) : uiQuarnPSWidgetBase(parent, nullptr, 0) {}
};
