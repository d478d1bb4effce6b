#pragma once
// Makes the option page of a device by its option dialog id (14: PIC16).

class QWidget;
class gcQuarnDeviceAccess;

class gcQrnDevOptionDialogCreator {
public:
    // Null for a null device or a dialog id without a page.
    static QWidget* createFromId(QWidget* parent, gcQuarnDeviceAccess* device);
};
