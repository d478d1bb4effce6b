// Programming interface of the T89C51xx2 parallel protocol: puts the device into a mode through
// seven port pins, presents addresses and data, gives the timed program pulses, waits for the
// device and compares bytes with the programmer's comparator. The algorithm decides what to
// read and write; this object knows how. mcT89_ProgrInterface does nothing (readers answer 0,
// comparisons false); mcT89_PI_Parallel is the protocol, with three device variants.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "CancelSource.h"
#include "McuGeneration.h"
#include "WriteImpulsePin.h"

QRN_MCU_NAMESPACE_BEGIN

class T89C51_HDWInterface;

class mcT89_ProgrInterface : public CancelSource {
public:
    // error: the owning algorithm's result word; a ready time-out writes 0xFFFF (-1) into it.
    explicit mcT89_ProgrInterface(uint16_t& error) : mError(error) {}
    mcT89_ProgrInterface(const mcT89_ProgrInterface&) = delete;
    mcT89_ProgrInterface& operator=(const mcT89_ProgrInterface&) = delete;
    virtual ~mcT89_ProgrInterface() = default;

    // Keeps both (not owned) and takes the page mask from the record's page size.
    virtual void Initialize(T89C51_HDWInterface* pins, T89C51_CFG_STRUCT* cfg);
    virtual void PowerOn() {}
    virtual void PowerOff() {}
    virtual void SetMode_ReadFLASH() {}
    virtual void SetMode_WriteFLASH() {}
    virtual void SetMode_VerifyFLASH() {}
    virtual void SetMode_BCheckFLASH() {}
    virtual void SetMode_ReadEEPROM() {}
    virtual void SetMode_WriteEEPROM() {}
    virtual void SetMode_VerifyEEPROM() {}
    virtual void SetMode_BCheckEEPROM() {}
    virtual void SetMode_ReadBOOT() {}
    virtual void SetMode_WriteBOOT() {}
    virtual void SetMode_VerifyBOOT() {}
    virtual void SetMode_BCheckBOOT() {}
    virtual void SetMode_ReadXAF() {}
    virtual void SetMode_WriteXAF() {}
    virtual void SetMode_VerifyXAF() {}
    virtual void SetMode_BCheckXAF() {}
    virtual void LockDevice() {}
    virtual void UnLockDevice() {}
    virtual void WriteDataByte(unsigned long, unsigned char) {}
    virtual void WritePage(unsigned long) {}
    virtual unsigned char ReadDataByte(unsigned long) { return 0; }
    virtual bool VerifyDataByte(unsigned long, unsigned char) { return false; }
    virtual bool VerifyDataByte(unsigned long) { return false; }
    virtual uint32_t ReadSignature() { return 0; }
    virtual unsigned char ReadHSB() { return 0; }
    virtual void WriteHSB(unsigned char) {}
    virtual void ChipErase_User() {}
    virtual void ChipErase_Boot() {}
    virtual void Disable32KHzOscillator() {}
    virtual void WriteShadowHSB(unsigned char) {}

    uint32_t GetPageMask() const { return mPageMask; }
    uint32_t GetLastPageAddr() const { return mLastPageAddr; }

protected:
    uint16_t& mError;
    T89C51_HDWInterface* mpPins = nullptr;
    T89C51_CFG_STRUCT* mpCfg = nullptr;
    uint32_t mLastPageAddr = 0xFFFFFFFFu;
    uint32_t mPageMask = 0;
};

class mcT89_PI_Parallel : public mcT89_ProgrInterface {
public:
    explicit mcT89_PI_Parallel(uint16_t& error) : mcT89_ProgrInterface(error) {}

    // Also binds every program-pulse object to the pin interface.
    void Initialize(T89C51_HDWInterface* pins, T89C51_CFG_STRUCT* cfg) override;
    void PowerOn() override;
    void PowerOff() override;
    void SetMode_ReadFLASH() override { SetDeviceMode(kModeReadFlash); }
    void SetMode_WriteFLASH() override { SetWriteModes(0x8180, 0xC180); }
    void SetMode_VerifyFLASH() override { VerifyMode(kModeReadFlash); }
    void SetMode_BCheckFLASH() override { BlankMode(kModeReadFlash); }
    void SetMode_ReadEEPROM() override { SetDeviceMode(kModeReadEeprom); }
    void SetMode_WriteEEPROM() override { SetWriteModes(0xA080, 0xE080); }
    void SetMode_VerifyEEPROM() override { VerifyMode(kModeReadEeprom); }
    void SetMode_BCheckEEPROM() override { BlankMode(kModeReadEeprom); }
    void SetMode_ReadBOOT() override { SetDeviceMode(kModeReadBoot); }
    void SetMode_WriteBOOT() override { SetWriteModes(0x8080, 0xC080); }
    void SetMode_VerifyBOOT() override { VerifyMode(kModeReadBoot); }
    void SetMode_BCheckBOOT() override { BlankMode(kModeReadBoot); }
    void SetMode_ReadXAF() override { SetDeviceMode(kModeReadXaf); }
    void SetMode_WriteXAF() override { SetWriteModes(GetPGXL_Code(), 0x81C0); }
    void SetMode_VerifyXAF() override { SetDeviceMode(kModeReadXaf); }
    void LockDevice() override;
    void UnLockDevice() override;
    // Loads one byte; the last byte of a page programs the page and goes on loading.
    void WriteDataByte(unsigned long address, unsigned char data) override;
    // Programs the loaded page unless it is the page programmed last.
    void WritePage(unsigned long address) override;
    unsigned char ReadDataByte(unsigned long address) override;
    bool VerifyDataByte(unsigned long address, unsigned char expected) override;
    bool VerifyDataByte(unsigned long address) override;
    uint32_t ReadSignature() override;
    unsigned char ReadHSB() override;
    void WriteHSB(unsigned char value) override;
    void ChipErase_User() override { ChipErase(0x4100, 0x0140); }
    void ChipErase_Boot() override { ChipErase(0x4000, 0x0040); }

    // Mode word of the XAF load.
    virtual uint16_t GetPGXL_Code() const = 0;
    // Polls the ready line (read-back channel 14) for at most 6 s; -1 into the error word after.
    virtual void wait_4_Ready();

    // Drives the mode pins the record's pin mask names and sets the pulse length of write modes.
    void SetDeviceMode(unsigned short mode);
    void WriteTCode(unsigned char code);

    // The load of WriteDataByte without the page program at a page end.
    void LoadDataByte(unsigned long address, unsigned char data);
    // The two program pulses of a page in the page mode already set, then the ready wait.
    void PagePulses();
    void SetPulseLength(unsigned long us) { mPulse.SetImpulseLength(us); }
    uint32_t GetPulseLength() const { return mPulse.GetImpulseLength(); }
    uint16_t GetLoadMode() const { return mLoadMode; }
    uint16_t GetPageMode() const { return mPageMode; }

    static constexpr uint16_t kModeReadFlash = 0xC980;
    static constexpr uint16_t kModeReadEeprom = 0xE880;
    static constexpr uint16_t kModeReadBoot = 0xC880;
    static constexpr uint16_t kModeReadXaf = 0x0180;

protected:
    static void ShortWait(unsigned long us);
    void SetWriteModes(uint16_t load, uint16_t page);
    void VerifyMode(uint16_t readMode);
    void BlankMode(uint16_t readMode);
    void ChipErase(uint16_t codeMode, uint16_t pulseMode);
    // Output enable low for one read of the data lines.
    unsigned char StrobeRead();

    uint16_t mLoadMode = 0;
    uint16_t mPageMode = 0;
    WriteImpulsePin mPulse;
};

// Extra array loaded in mode 0x89C0; no oscillator command or shadow HSB.
class mcT89_PI_Parallel_oldRD2 : public mcT89_PI_Parallel {
public:
    using mcT89_PI_Parallel::mcT89_PI_Parallel;
    uint16_t GetPGXL_Code() const override { return 0x89C0; }
};

// The xx2 parts: 32 kHz oscillator off and a shadow HSB.
class mcT89_PI_Parallel_xx2 : public mcT89_PI_Parallel {
public:
    using mcT89_PI_Parallel::mcT89_PI_Parallel;
    uint16_t GetPGXL_Code() const override { return 0x8180; }
    void Disable32KHzOscillator() override;
    void WriteShadowHSB(unsigned char hsb) override;
};

// Pages get a fixed 48 us instead of a ready wait.
class mcT89_PI_Parallel_CC01 : public mcT89_PI_Parallel {
public:
    using mcT89_PI_Parallel::mcT89_PI_Parallel;
    uint16_t GetPGXL_Code() const override { return 0x8180; }
    void wait_4_Ready() override;
};

enum class mcT89_PI_Kind { OldRD2, xx2, CC01 };
std::unique_ptr<mcT89_PI_Parallel> MakeT89ProgrInterface(mcT89_PI_Kind kind, uint16_t& error);

QRN_MCU_NAMESPACE_END
