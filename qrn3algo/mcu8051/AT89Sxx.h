// 8051 flash controllers in parallel programming mode, split over three objects: the
// algorithm (actions, walk, messages, errors), a programming interface (power sequence, mode
// words, write pulses, ready wait) and a pin object (one operation per socket line).
#pragma once

#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "CancelSource.h"
#include "McuGeneration.h"
#include "WriteImpulsePin.h"

QRN_MCU_NAMESPACE_BEGIN

// The socket lines of the AT89Sxx adapters; each does nothing here.
class AT89Sxx_HDWInterface : public MCUxHDWInterface {
public:
    explicit AT89Sxx_HDWInterface(McuHdw* hdw);

    void Initialize(HDW_CFG_STRUCT* cfg) override;
    WriteImpulsePin250ns& GetFastWritePin() { return mFastPin; }

    virtual void SetLVpp() {}
    virtual void ResetLVpp() {}
    virtual void SetLVcc() {}
    virtual void ResetLVcc() {}
    virtual void SetRST() {}
    virtual void ResetRST() {}
    virtual void SetP3_7() {}
    virtual void ResetP3_7() {}
    virtual void SetP3_6() {}
    virtual void ResetP3_6() {}
    virtual void SetP3_5() {}
    virtual void ResetP3_5() {}
    virtual void SetP3_3() {}
    virtual void ResetP3_3() {}
    virtual void SetP3_0() {}
    virtual void ResetP3_0() {}
    virtual void SetP2_7() {}
    virtual void ResetP2_7() {}
    virtual void SetP2_6() {}
    virtual void ResetP2_6() {}
    virtual void SetOE() {}
    virtual void ResetOE() {}
    virtual void RunQuarz() {}
    virtual void StopQuarz() {}
    virtual void SetAddr(uint32_t) {}
    virtual void SetSDIN() {}
    virtual void ResetSDIN() {}
    virtual void SetSCK() {}
    virtual void ResetSCK() {}
    virtual void SetEnXTAL1() {}
    virtual void ResetEnXTAL1() {}

private:
    WriteImpulsePin250ns mFastPin;
};

class AT89Sxx_ParallelHDWInterface : public AT89Sxx_HDWInterface {
public:
    using AT89Sxx_HDWInterface::AT89Sxx_HDWInterface;

    void SetLVcc() override;
    void ResetLVcc() override;
    void SetLVpp() override;
    void ResetLVpp() override;
    void SetRST() override;
    void ResetRST() override;
    void SetP3_7() override;
    void ResetP3_7() override;
    void SetP3_6() override;
    void ResetP3_6() override;
    void SetP3_3() override;
    void ResetP3_3() override;
    void SetP2_7() override;
    void ResetP2_7() override;
    void SetP2_6() override;
    void ResetP2_6() override;
    void SetOE() override { SetP2_7(); }
    void ResetOE() override { ResetP2_7(); }
    void RunQuarz() override;
    void StopQuarz() override;
    // Loads the address: nothing for the last one, a count for the next, else the low 16 bits.
    void SetAddr(uint32_t adr) override;

private:
    uint32_t mLastAddr = 0x80000000u;
    uint32_t mAddrOr = 0;
};

class AT89Sxx40P1HDWInterface : public AT89Sxx_ParallelHDWInterface {
public:
    using AT89Sxx_ParallelHDWInterface::AT89Sxx_ParallelHDWInterface;
};

// The socket that enables A12 through its own latch output.
class AT89Sxx40P2HDWInterface : public AT89Sxx40P1HDWInterface {
public:
    using AT89Sxx40P1HDWInterface::AT89Sxx40P1HDWInterface;
    void ConfigLogicPins() override { SetEnA12(); }
    void SetEnA12();
    void ResetEnA12();
};

class AT89Sxx40P1ExtHDWInterface : public AT89Sxx40P1HDWInterface {
public:
    using AT89Sxx40P1HDWInterface::AT89Sxx40P1HDWInterface;
};

class AT89Sxx40P2ExtHDWInterface : public AT89Sxx40P2HDWInterface {
public:
    using AT89Sxx40P2HDWInterface::AT89Sxx40P2HDWInterface;
};

// The serial socket: RST, SDIN, SCK and the crystal enable.
class AT89Sxx_SerialHDWInterface : public AT89Sxx_HDWInterface {
public:
    using AT89Sxx_HDWInterface::AT89Sxx_HDWInterface;
    void SetRST() override;
    void ResetRST() override;
    void SetSDIN() override;
    void ResetSDIN() override;
    void SetSCK() override;
    void ResetSCK() override;
    void SetEnXTAL1() override;
    void ResetEnXTAL1() override;
};

class AT89Sxx40S1HDWInterface : public AT89Sxx_SerialHDWInterface {
public:
    using AT89Sxx_SerialHDWInterface::AT89Sxx_SerialHDWInterface;
};

// The device protocol with no-effect defaults; mError is -1 after a ready time-out.
class AT89Sxx_ProgrInterface : public CancelSource {
public:
    AT89Sxx_ProgrInterface(AT89Sxx_HDWInterface* pins, T87C5101_CFG_STRUCT* cfg) : mpPins(pins), mpCfg(cfg) {}
    virtual ~AT89Sxx_ProgrInterface() = default;

    long GetError() const { return mError; }
    void ResetError() { mError = 0; }

    virtual void SetReadMode() {}
    virtual void SetProgrMode() {}
    virtual void ResetProgrMode() {}
    virtual void SetEraseMode() {}
    virtual void ResetEraseMode() {}
    virtual void VerifyLockBits() {}
    virtual void EraseFBits() {}
    virtual void BCheckLockBits() {}
    virtual void wait_4_Ready() {}
    virtual void ChipErase() {}
    virtual void PowerOn() {}
    virtual void PowerOff() {}
    virtual uint16_t ReadLockBits() { return 0; }
    virtual void ProgrLockBits(uint16_t) {}
    virtual uint32_t ReadSignature() { return 0; }
    virtual uint8_t ReadDataByteEEPROM(uint32_t) { return 0; }
    virtual uint8_t ReadDataByteFLASH(uint32_t) { return 0; }
    virtual void WriteDataByteEEPROM(uint32_t, uint8_t) {}
    virtual void WriteDataByteFLASH(uint32_t, uint8_t) {}
    virtual void WritePageFLASH(uint32_t) {}
    virtual void FinalizeFLASH() {}

protected:
    int16_t mError = 0;
    AT89Sxx_HDWInterface* mpPins;
    T87C5101_CFG_STRUCT* mpCfg;
    uint32_t mLastPage = 0xFFFFFFFFu;
    uint32_t mPageMask = 0;
};

// The parallel protocol.
class AT89Sxx_PPI : public AT89Sxx_ProgrInterface {
public:
    using AT89Sxx_ProgrInterface::AT89Sxx_ProgrInterface;

    void SetReadMode() override;
    void SetProgrMode() override;
    void ResetProgrMode() override;
    void SetEraseMode() override;
    void ResetEraseMode() override;
    void wait_4_Ready() override;
    void ChipErase() override;
    void PowerOn() override;
    void PowerOff() override;
    uint16_t ReadLockBits() override;
    void ProgrLockBits(uint16_t bits) override;
    uint32_t ReadSignature() override;
    uint8_t ReadDataByteFLASH(uint32_t adr) override;
    void WriteDataByteFLASH(uint32_t adr, uint8_t data) override;

    virtual int GetEESAVEBit() { return 0; }
    virtual void ProgrFuseBits(uint16_t) {}
    virtual void EraseFuseBits() {}

    void SetDeviceMode(uint16_t mode);

    static constexpr int kReadyTimeOutMs = 2000;

protected:
    void ShortDelay(unsigned long count);
    void Pulse() { mpPins->GetFastWritePin().Pulse(); }
    // Program and erase mode: the pulse length, the mode, Vpp on, the ready line selected.
    void EnterPulseMode(uint16_t mode);
    void LeavePulseMode();
};

// A page-mode variant that no algorithm creates: the page is written at its last address.
class AT89Sxx_PPI_PAGE : public AT89Sxx_PPI {
public:
    using AT89Sxx_PPI::AT89Sxx_PPI;
    void WriteDataByteFLASH(uint32_t adr, uint8_t data) override;
    void WritePageFLASH(uint32_t adr) override;
};

class AT89Sxx : public MCUAlgo {
public:
    using Record = T87C5101_CFG_STRUCT;

    AT89Sxx(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~AT89Sxx() override;

    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;
    void Setup() override;
    void ShutDown() override;

    virtual void CreateProgrInterface() = 0;
    virtual void ReadLockBits() {}
    virtual void ProgrLockBits() {}
    virtual void VerifyLockBits() {}
    virtual void EraseFBits() {}
    virtual void BCheckLockBits() {}
    virtual void UpdateOptions() {}
    virtual void CheckSignature();
    virtual uint16_t GetLockBitsSelected() { return 0xFFFF; }
    // Whether the selected lock level names lock bits; Program and Verify refuse it otherwise.
    virtual bool LockSelectionValid() { return true; }

    static constexpr uint32_t kOptFlash = 0x1;

protected:
    void CreateHDWInterface(McuHdw* hdw);
    void ReadFLASH(unsigned char* buffer);
    void ProgramFLASH(unsigned char* buffer);
    void VerifyFLASH(unsigned char* buffer);
    void BCheckFLASH();

    bool Good() const { return McuWord == 0; }
    void Fail() { McuWord = static_cast<uint16_t>(-1); }
    void TakeError() { McuWord = static_cast<uint16_t>(mpProgrIf->GetError()); }
    short Result() const { return static_cast<short>(McuWord); }
    // The opening of Read, Program, Verify and BlankCheck; false when no action can run.
    bool Open();
    // The compare walk of Verify (a buffer) and BlankCheck (none).
    void CompareFLASH(unsigned char* buffer);
    // The walk from the set's start again, at its first step.
    void RestartWalk(unsigned short number);
    bool WalkInFlash() { return mWalking && AddrManager.GetDevAddr() <= FlashEnd(); }
    uint32_t FlashEnd() const { return mpCfg->Area.AreaLast; }
    uint32_t& Options() { return mpCfg->Area.McuSelected; }
    uint16_t& LockLevel() { return mpCfg->McuWord2; }

    std::unique_ptr<AT89Sxx_HDWInterface> mpPins;
    T87C5101_CFG_STRUCT* mpCfg = nullptr;
    std::unique_ptr<AT89Sxx_ProgrInterface> mpProgrIf;
    uint32_t mSignature = 0;
    uint16_t mLockBits = 0;
    bool mWalking = false;
    unsigned char* mpBuffer = nullptr;
};

// The three lock bits of the AT89S51 in four levels.
class AT89S51 : public AT89Sxx {
public:
    using AT89Sxx::AT89Sxx;

    void ReadLockBits() override;
    void ProgrLockBits() override;
    void VerifyLockBits() override;
    void BCheckLockBits() override;
    void UpdateOptions() override;
    bool LockSelectionValid() override;

    // The lock bits of a lock level (1 to 4); false for any other level.
    static bool LockMask(uint16_t level, uint16_t& mask);
};

class AT89S51_PPI : public AT89S51 {
public:
    using AT89S51::AT89S51;
    void CreateProgrInterface() override;
};

QRN_MCU_NAMESPACE_END
