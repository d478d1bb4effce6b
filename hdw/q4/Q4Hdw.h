// The fourth-generation hardware object for device algorithms: the Q4
// programmer device plus data and address registers, pulse timer and
// programming pulse.
#pragma once

#include "Q4HdwDevice.h"
#include "Q4HdwRegs.h"

#include <memory>

class Q4Hdw : public Q4HdwDevice {
public:
    explicit Q4Hdw(short hwFileId);
    ~Q4Hdw() override;

    unsigned char ReadQuarnHdw() override { return 255; }

    virtual void LoadDataReg(unsigned long value, int kind);
    virtual uint32_t ReadDataReg(int kind);
    virtual uint32_t ReadPinData(int kind);
    virtual void LoadTimerSerReg(unsigned short t);
    virtual void StartPgmImpuls();
    virtual unsigned short CalcTimerWert(unsigned long us);
    virtual void LoadAddrReg(unsigned long value, int kind);

    void SetEndo() { m_dataReg->SetEndo(); }
    void ResetEndo() { m_dataReg->ResetEndo(); }
    GCQ4DataReg* GetDataRegAccess() const { return m_dataReg.get(); }
    GCQ4AdrReg* GetAdrRegAccess() const { return m_adrReg.get(); }
    Q4Hdw* GetQ4Pointer() { return this; }
    GCQ4InternEeprom* GetInternEeprom() const { return m_eeprom; }

protected:
    std::unique_ptr<GCQ4DataReg> m_dataReg;
    GCQ4InternEeprom* m_eeprom = nullptr; // owned by the classes that create one
    std::unique_ptr<GCQ4AdrReg> m_adrReg;
};
