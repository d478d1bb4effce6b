// Timekeeper NV-RAMs: battery-backed RAMs whose clock registers share the address space with
// the user RAM. DSGeneric writes every byte with a write pulse while the clock is frozen, passes
// over registers that cannot be written and erases to the register image of the device; DS1286
// and DS12887 name their freeze register and image, DS1687 adds its banked registers and its
// extended RAM behind address and data ports.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgoBaseEp.h"
#include "Algostrc.h"
#include "HDWAPI.h"
#include "Iutils.h"

class Hdw;

// Lines of the DS1286 socket.
class HDWAPI_DS1286 : public HDWAPI {
public:
    using HDWAPI::HDWAPI;
    void FloatVccPin() override;
    void ResetVccPin() override;
    void Set_Oel() override;
    void Reset_Oel() override;
    void Set_Cel() override;
    void Reset_Cel() override;
};

// The DS12887 socket adds RESET and AS, and latches the address from the data lines.
class HDWAPI_DS12887 : public HDWAPI_DS1286 {
public:
    using HDWAPI_DS1286::HDWAPI_DS1286;
    void SetRst() override;
    void ResetRst() override;
    void SetAS() override;
    void ResetAS() override;
    void SetAdress(unsigned long address) override;
};

class DSGeneric : public AlgoBaseEp {
public:
    using Record = ST62Txx_Q3CFG_STRUCT;

    DSGeneric(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    bool RecordFits() const override;
    int Init() override;
    short Read(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Program(unsigned char* buffer) override;
    short BlankCheck() override;
    short Erase() override;

    virtual short Setup(float, float) { return -1; }
    virtual void ShutDown() {}
    virtual short FreezeDevice();
    virtual short UnFreezeDevice();
    virtual unsigned long GetFreezeAdr() { return 0; }
    virtual unsigned char GetFreezeVal() { return 0; }
    virtual unsigned char GetUnFreezeVal() { return mUnFreezeVal; }
    virtual void SetUnFreezeVal(unsigned char value) { mUnFreezeVal = value; }
    virtual const unsigned char* GetRegData();
    virtual short ReadArray(unsigned char* buffer);
    virtual short VerifyArray(unsigned char* buffer);
    virtual short ProgrArray(unsigned char* buffer);
    virtual short EraseArray();
    virtual short BCheckArray();
    virtual int IgnoreAdr(unsigned long) { return 0; }

    short ReadDataByte(unsigned long address, unsigned char& data);
    short ProgrDataByte(unsigned long address, unsigned char data);
    short ProgrImpulse();
    void ShowAddress(unsigned short mode);

    static const unsigned char RegData[14];

protected:
    ST62Txx_Q3CFG_STRUCT* Rec() const { return CfgRecordAs<ST62Txx_Q3CFG_STRUCT>(pCfg); }
    uint16_t BlankValue() const { return Rec()->BlankValue; }
    // The common frame of every action around its steps; a positive result of the steps is a
    // message id.
    template <class Steps>
    short Frame(Steps steps);
    // The byte at the buffer position, the blank value past the buffer's end.
    unsigned char BufferByte(const unsigned char* buffer, unsigned long p) const;
    // Fills the error block for a difference at buffer position p.
    void Difference(unsigned long p, unsigned expected, unsigned read);
    // A walk that an earlier action of this object finished starts again.
    void RestartWalk();
    // Stores the byte at the buffer position when the buffer holds it.
    void StoreByte(unsigned char* buffer, unsigned long p, unsigned char value) const;
    // Common power-up and power-down of the three devices; ds12887 adds RESET.
    void PowerUp(float vcc, bool ds12887, unsigned long waitMs);
    void PowerDown(bool ds12887);

    DCInterface mDc;
    Hdw* mpHdw = nullptr;
    std::unique_ptr<HDWAPI> mpPins;
    void* mpCfg = nullptr;
    unsigned char mUnFreezeVal = 0;
    // Init bound the power pins: no action runs before.
    bool mReady = false;
};

class DS1286 : public DSGeneric {
public:
    DS1286(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    short Setup(float vcc, float vpp) override;
    void ShutDown() override;
    unsigned long GetFreezeAdr() override { return 11; }
    unsigned char GetFreezeVal() override { return 0x0C; }
    const unsigned char* GetRegData() override { return RegData; }

    static const unsigned char RegData[14];
};

class DS12887 : public DSGeneric {
public:
    DS12887(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    short Setup(float vcc, float vpp) override;
    void ShutDown() override;
    unsigned long GetFreezeAdr() override { return 11; }
    unsigned char GetFreezeVal() override { return 0x80; }
    const unsigned char* GetRegData() override { return RegData; }
    int IgnoreAdr(unsigned long address) override { return address == 12 || address == 13; }

    static const unsigned char RegData[14];
};

class DS1687 : public DS12887 {
public:
    DS1687(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    int IgnoreAdr(unsigned long address) override;
    short ReadArray(unsigned char* buffer) override;
    short VerifyArray(unsigned char* buffer) override;
    short ProgrArray(unsigned char* buffer) override;
    short EraseArray() override;
    short BCheckArray() override;

private:
    enum class Pass { Read, Verify, Program, BlankCheck };
    // Selects bank 0 or 1 through register A: 0, or the bank failure.
    short SelectBank(unsigned char a, bool bank1);
    // Writes register A back and reads it back: 0, or the bank failure.
    short RestoreRegisterA(unsigned char a, short result);
    // The walk's read, verify, program or blank-check pass over both banks.
    short Walk(unsigned char* buffer, Pass pass);
    // One walk address: -1 on a difference, the bank failure on a failed pulse, else 0.
    short Visit(unsigned char* buffer, Pass pass, unsigned long a, unsigned char registerA);
};
