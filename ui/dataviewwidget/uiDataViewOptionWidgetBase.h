#pragma once
// Form of a buffer options page: the file load range (also the window the
// editor page shows) and the file save range, each linked to the buffer's
// defaults or set freely.

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class gcNumberInputWidget;

class uiDataViewOptionWidgetBase : public QWidget {
    Q_OBJECT
public:
    uiDataViewOptionWidgetBase(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~uiDataViewOptionWidgetBase() override;

    QGroupBox* groupBox3;
    QLabel* lblFlBufferStartAddr;
    gcNumberInputWidget* inpFlBufferStartAddress;
    QLabel* lblFlBufferEndAddress;
    gcNumberInputWidget* inpFlBufferEndAddress;
    QLabel* lblFlAddressOffset;
    gcNumberInputWidget* inpFlAddressOffset;
    QCheckBox* cbFlBindScrollBar;
    QCheckBox* cbFlLtDO;
    QCheckBox* cbSBIBD;
    QCheckBox* cbFlABEAaFL;
    QGroupBox* groupBox4;
    QLabel* lblFsBufferStartAddress;
    gcNumberInputWidget* inpFsBufferStartAddress;
    QLabel* lblFsBufferEndAddress;
    gcNumberInputWidget* inpFsBufferEndAddress;
    QLabel* lblFsAddressOffset;
    gcNumberInputWidget* inpFsAddressOffset;
    QCheckBox* cbFsLtDO;

public slots:
    virtual void uiFileLoadLTDOChanged(bool);
    virtual void uiFileLoadABEAaFLChanged(bool);
    virtual void uiFileLoadBindScrollbar(bool);
    virtual void uiFileSaveLTDOChanged(bool);

protected slots:
    virtual void languageChange();

protected:
    QGridLayout* uiDataViewOptionWidgetBaseLayout;
    QGridLayout* layout5;
    QGridLayout* layout26;
};
