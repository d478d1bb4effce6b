// The AVR algorithm on the microcontroller framework: the five actions over FLASH, EEPROM,
// fuse and lock bits and the calibration byte, the supply sequence, the socket's pin
// interface and the walk; the protocol classes (parallel, serial) fill its hooks.
#pragma once

#include <cstdint>
#include <memory>

#include "Algostrc.h"
#include "AvrHdwInterface.h"
#include "AvrOptionMismatch.h"
#include "AvrPasses.h"
#include "McuAlgoBase.h"

QRN_MCU_NAMESPACE_BEGIN

namespace avrmsg {
inline constexpr unsigned short kFlash = 2267;
inline constexpr unsigned short kEeprom = 2268;
inline constexpr unsigned short kProgram = 2343;
inline constexpr unsigned short kVerify = 2346;
inline constexpr unsigned short kBlankCheck = 2349;
inline constexpr unsigned short kSyncLost = 2367;
inline constexpr unsigned short kFuses = 2388;
inline constexpr unsigned short kFuseBits = 2643;
inline constexpr unsigned short kLockBits = 2317;
} // namespace avrmsg

// Option bits shared by the AVR lines.
namespace avropt {
inline constexpr uint32_t kFlash = 0x1;
inline constexpr uint32_t kEeprom = 0x2;
inline constexpr uint32_t kLock1 = 0x4;
inline constexpr uint32_t kEesave = 0x100000;
inline constexpr uint32_t kCalibration = 0x8000000;
} // namespace avropt

class AVR : public MCUAlgo, private AvrMemoryPort {
public:
    // The configuration record this class reads, as the loader of its numbers stamps it.
    using Record = AVR_CFG_STRUCT;

    AVR(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~AVR() override;
    AVR(const AVR&) = delete;
    AVR& operator=(const AVR&) = delete;

    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;

    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void ShutDown() override;

    virtual void PowerOn() {}
    virtual void PowerOff() {}
    virtual void SetMode_ReadFLASH() {}
    virtual void SetMode_WriteFLASH() {}
    virtual void SetMode_ReadEEPROM() {}
    virtual void SetMode_WriteEEPROM() {}
    virtual unsigned char ReadDataByteEEPROM(unsigned long) { return 0; }
    virtual unsigned char ReadDataByteFLASH(unsigned long) { return 0; }
    virtual void WriteDataByteEEPROM(unsigned long, unsigned char) {}
    virtual void WriteDataByteFLASH(unsigned long, unsigned char) {}
    virtual void WritePageFLASH(unsigned long) {}
    // Commits the EEPROM page that holds a (a page already written for a is not written
    // again); nothing in byte mode.
    virtual void WritePageEEPROM(unsigned long) {}
    virtual void ReadLFBits() {}
    virtual void ProgrLFBits() {}
    virtual void VerifyLFBits() {}
    virtual void EraseFBits() {}
    virtual void BCheckLFBits() {}
    virtual void UpdateOptions() {}
    virtual void wait_4_Ready() {}
    virtual void EraseChip() {}
    virtual void CheckSignature() {}
    virtual void ReadCalibrationByte(unsigned char*) {}
    virtual unsigned short GetFuseBitsDefault() { return 0xFFFF; }
    virtual unsigned short GetFuseBitsSelected() { return 0xFFFF; }
    virtual unsigned short GetLockBitsSelected() { return 0xFFFF; }
    virtual void FinalizeFLASH() {}

    using MCUAlgo::Setup;
    void Setup(float vcc, float vpp);
    void CreateHDWInterface(McuHdw* hdw);

    void ReadFLASH(unsigned char* buffer);
    void ReadEEPROM(unsigned char* buffer);
    void ProgramFLASH(unsigned char* buffer);
    void ProgramEEPROM(unsigned char* buffer);
    void VerifyFLASH(unsigned char* buffer);
    void VerifyEEPROM(unsigned char* buffer);
    void BCheckFLASH();
    void BCheckEEPROM();
    void NullLoopFlash();
    void NullLoopEEPROM();

    short GetStatus() const { return Status; }
    uint16_t GetFuseValue() const { return FuseValue; }
    uint16_t GetLockValue() const { return LockValue; }
    uint8_t GetCalibrationByte() const { return CalibrationByte; }
    AVR_HDWInterface* GetPins() const { return pPins.get(); }

    // Address last loaded into the device (parallel mode).
    struct _cacheAddr {
        uint16_t addr = 0;
        uint32_t valid = 0;
        void Init()
        {
            addr = 0;
            valid = 0;
        }
    };

protected:
    using Pass = AvrPass;
    enum class Memory { Flash, Eeprom };
    void MemoryPass(Memory mem, Pass pass, unsigned char* buffer);
    void BeginPass(bool flash, bool write) override;
    uint8_t ReadByte(bool flash, unsigned long a) override;
    void WriteByte(bool flash, unsigned long a, uint8_t d) override;
    void CommitPage(bool flash, unsigned long a) override;
    void FinishFlash() override { FinalizeFLASH(); }
    void FuseStepAfterMemories(void (AVR::*step)());
    short Finish();
    void StartFrame();
    void RewindFinishedWalk();
    uint32_t FlashEnd() const { return pCfg->FlashLastAddr; }
    uint32_t LastAddr() const { return pCfg->LastAddr; }
    uint32_t EepromBase() const { return pCfg->FlashLastAddr + 1; }
    TAG_ALGO_ERRORINFO& Err() { return pStdUiData->ErrorInfo; }
    // Compares a fuse or lock value with the one the options ask for: a difference fills the
    // error block with the fuse step's address and both values (error kind 10) and fails the
    // action. True when they match.
    bool FuseMatches(uint32_t expected, uint32_t read)
    {
        return AvrOptionMatches(Err(), Status, LastAddr(), expected, read);
    }
    bool Cancelled() { return McuCtrlManager.Q4Cancel() != 0; }

    Record* pCfg = nullptr;
    std::unique_ptr<AVR_HDWInterface> pPins;
    int16_t Status = 0;
    _cacheAddr CacheAddr;
    uint8_t CalibrationByte = 0;
    uint32_t LastPageAddr = 0xFFFFFFFF;
    uint32_t PageMask = 0;
    uint16_t FuseValue = 0;
    uint16_t LockValue = 0;
};

QRN_MCU_NAMESPACE_END
