// Two-wire (I2C) serial EEPROMs of the 24Cxx kind: St24_25 addresses the memory byte by byte
// with coded functions set by its record; St24_25_Seq runs the read and program sequences of
// its record; St24_25_SeqIntern drives the data line through a programmer latch.
#pragma once

#include "StdSeriel.h"

class St24_25 : public StdSeriel {
public:
    using Record = St24_25_CFG_STRUCT;

    St24_25(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using StdSeriel::Program;
    using StdSeriel::Read;
    using StdSeriel::Verify;

    void SetA0() override;
    void SetA1() override;
    void SetA2() override;
    void ResetA0() override;
    void ResetA1() override;
    void ResetA2() override;
    void SetClk() override;
    void ResetClk() override;
    void SetPRE() override;
    void ResetPRE() override;
    void SetDI() override;
    void ResetDI() override;
    void SetD0() override;
    void ResetD0() override;
    unsigned char GetD0() override;

    virtual void Setup();
    virtual void WrireDevADR(unsigned long address);
    virtual unsigned short ReadData_Sq();
    virtual void WrireSTOP();
    virtual void WrireByte(unsigned long address, unsigned short data);

    void ReadSetup() override;
    void ProgramSetup() override;
    void AfterReadSetup() override;

    short Read(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Erase() override;

protected:
    St24_25_CFG_STRUCT* Cfg24() const { return CfgRecordAs<St24_25_CFG_STRUCT>(pCfg); }
    // Pin word of a PinLevels byte (bit 0-2 A0-A2, 4 data, 5 clock, 6 write control).
    static unsigned short LevelWord(unsigned levels);
    void WriteControlDriver();
    // Powers the socket and applies the levels byte.
    void PowerUp(unsigned levels);
    // Control code and block bits of the address, when the record has them.
    void SendControl(unsigned long address);
    void ClockPulse();
    // Reads the walk back and compares it (null buffer: the blank value); -1 on a difference
    // or cancel, else the device number.
    short CompareWalk(unsigned char* buffer, bool blank);

    St24_25_CFG_STRUCT* mpCfg24 = nullptr;
    short mHdwType = 0;
};

class St24_25_Seq : public St24_25 {
public:
    using Record = St24_25_Seq_CFG_STRUCT;

    St24_25_Seq(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using St24_25::Program;
    using St24_25::Read;
    using St24_25::Verify;

    bool RecordFits() const override { return SeqCfg() != nullptr; }

    short Read(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;

protected:
    St24_25_Seq_CFG_STRUCT* SeqCfg() const { return CfgRecordAs<St24_25_Seq_CFG_STRUCT>(pCfg); }
    // The read or program sequence of the record, bounded by its field.
    std::string_view ReadSequence() const;
    std::string_view ProgramSequence() const;

    St24_25_Seq_CFG_STRUCT* mpSeqCfg = nullptr;
};

// The data line on programmer latch L1 Q70/Q71 instead of the hardware object's driver.
class St24_25_SeqIntern : public St24_25_Seq {
public:
    St24_25_SeqIntern(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    void SetDI() override;
    void ResetDI() override;

private:
    Hdw* mpLatch = nullptr;
};
