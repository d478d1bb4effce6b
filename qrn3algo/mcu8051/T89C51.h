// The T89C51 line of 8051-type flash microcontrollers: the socket pin interfaces of the
// parallel and low-pin-count protocols, the common algorithm T89C51 (actions, memory areas,
// XAF area, hardware security byte and configuration bytes), the parallel family with its
// leaves T89C51CC01 and T89C51AC2, and T89C51LPC on the low-pin-count serial link.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "McuGeneration.h"
#include "WriteImpulsePin.h"
#include "mcT89ProgrInterface.h"

QRN_MCU_NAMESPACE_BEGIN

// ---- pin interfaces ---------------------------------------------------------

// Named device lines of the T89C51 sockets; every line does nothing here.
class T89C51_HDWInterface : public MCUxHDWInterface {
public:
    explicit T89C51_HDWInterface(McuHdw* hdw) : MCUxHDWInterface(hdw) {}

    // Supply routing, logic pins, power-pin drivers, then 100 ms to settle.
    void Initialize(HDW_CFG_STRUCT* block) override;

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
    virtual void SetLVpp() {}
    virtual void ResetLVpp() {}
    virtual void SetLVcc() {}
    virtual void ResetLVcc() {}
    virtual void SetAddr(unsigned short) {}
    virtual void InvalidateAddr() {}
    virtual void RunQuarz() {}
    virtual void StopQuarz() {}
    virtual void SetOE() {}
    virtual void ResetOE() {}
    virtual void SetXTAL1() {}
    virtual void ResetXTAL1() {}
    virtual void SetEnTest0() {}
    virtual void ResetEnTest0() {}
    virtual void SetTest0() {}
    virtual void ResetTest0() {}
    virtual void SetEnTest1() {}
    virtual void ResetEnTest1() {}
    virtual void SetTest1() {}
    virtual void ResetTest1() {}
};

// The parallel pin map: port lines on latch bits, P3.5 as address bit 15, and an address
// register that is counted up for the next address and not touched for the same one.
class T89C51Parallel_HDWInterface : public T89C51_HDWInterface {
public:
    explicit T89C51Parallel_HDWInterface(McuHdw* hdw);

    void SetRST() override;
    void ResetRST() override;
    void SetP3_7() override;
    void ResetP3_7() override;
    void SetP3_6() override;
    void ResetP3_6() override;
    void SetP3_5() override { mAddrOr |= 0x8000; }
    void ResetP3_5() override { mAddrOr &= 0x7FFF; }
    void SetP3_3() override;
    void ResetP3_3() override;
    void SetP3_0() override;
    void ResetP3_0() override;
    void SetP2_7() override;
    void ResetP2_7() override;
    void SetP2_6() override;
    void ResetP2_6() override;
    void SetLVpp() override;
    void ResetLVpp() override;
    void SetLVcc() override;
    void ResetLVcc() override;
    void SetAddr(unsigned short address) override;
    void InvalidateAddr() override;
    void RunQuarz() override;
    void StopQuarz() override;
    // Output enable is active while P2.7 is low.
    void SetOE() override { SetP2_7(); }
    void ResetOE() override { ResetP2_7(); }

    virtual void SetP3_1();
    virtual void ResetP3_1();

    uint32_t GetLastAddr() const { return mLastAddr; }
    uint16_t GetAddrOr() const { return mAddrOr; }

protected:
    uint32_t mLastAddr = 0x80000000u;
    uint16_t mAddrOr = 0;
};

class T89C51CC01HDWInterface : public T89C51Parallel_HDWInterface {
public:
    using T89C51Parallel_HDWInterface::T89C51Parallel_HDWInterface;
    void ConfigLogicPins() override {}
};

// The low-pin-count pin map: XTAL1 and the two Test lines with their driver enables.
class T89C51LPCHDWInterface : public T89C51_HDWInterface {
public:
    using T89C51_HDWInterface::T89C51_HDWInterface;

    void SetXTAL1() override;
    void ResetXTAL1() override;
    void SetEnTest0() override;
    void ResetEnTest0() override;
    void SetTest0() override;
    void ResetTest0() override;
    void SetEnTest1() override;
    void ResetEnTest1() override;
    void SetTest1() override;
    void ResetTest1() override;
};

// The T89C51CC02 sockets also drive RST.
class T89C51CC02LPCHDWInterface : public T89C51LPCHDWInterface {
public:
    using T89C51LPCHDWInterface::T89C51LPCHDWInterface;
    void SetRST() override;
    void ResetRST() override;
};

class T89C51CC02LPC24PinHDWInterface : public T89C51CC02LPCHDWInterface {
public:
    using T89C51CC02LPCHDWInterface::T89C51CC02LPCHDWInterface;
    void ConfigLogicPins() override {}
};

class T89C51CC02LPC28PinHDWInterface : public T89C51CC02LPCHDWInterface {
public:
    using T89C51CC02LPCHDWInterface::T89C51CC02LPCHDWInterface;
    void ConfigLogicPins() override {}
};

class T89C51CC02LPC32PinHDWInterface : public T89C51CC02LPCHDWInterface {
public:
    using T89C51CC02LPCHDWInterface::T89C51CC02LPCHDWInterface;
    void ConfigLogicPins() override {}
};

class T89C51CC02LPC24PinTestHDWInterface : public T89C51CC02LPCHDWInterface {
public:
    using T89C51CC02LPCHDWInterface::T89C51CC02LPCHDWInterface;
    void ConfigLogicPins() override {}
};

class T87C5101LPCHDWInterface : public T89C51LPCHDWInterface {
public:
    using T89C51LPCHDWInterface::T89C51LPCHDWInterface;
};

class T87C5101LPC24PinHDWInterface : public T87C5101LPCHDWInterface {
public:
    using T87C5101LPCHDWInterface::T87C5101LPCHDWInterface;
    void ConfigLogicPins() override {}
};

class T87C5101LPC28PinHDWInterface : public T87C5101LPCHDWInterface {
public:
    using T87C5101LPCHDWInterface::T87C5101LPCHDWInterface;
    void ConfigLogicPins() override {}
};

class T87C5103LPCHDWInterface : public T89C51LPCHDWInterface {
public:
    using T89C51LPCHDWInterface::T89C51LPCHDWInterface;
    void ConfigLogicPins() override {}
};

// The pin interface of a PinVariant (0, 1, 101-106, 222); null for any other value.
std::unique_ptr<T89C51_HDWInterface> MakeT89C51Pins(uint16_t pinVariant, McuHdw* hdw);

// ---- record, areas and configuration tables -----------------------------------

// SelectedAreas bits.
inline constexpr uint32_t kT89C51AreaFlash = 0x1;
inline constexpr uint32_t kT89C51AreaEeprom = 0x2;
inline constexpr uint32_t kT89C51AreaBoot = 0x4;
inline constexpr uint32_t kT89C51AreaHsb = 0x8;
inline constexpr uint32_t kT89C51AreaXaf5 = 0x10;
inline constexpr uint32_t kT89C51EraseFlash = 0x1000;
inline constexpr uint32_t kT89C51EraseEeprom = 0x2000;

// Mode words of the memory steps.
inline constexpr uint16_t kT89C51ModeXafRead = 0x0180;
inline constexpr uint16_t kT89C51ModeXafPage = 0x81C0;

// One configuration byte of the XAF area: its XAF index, the XafMask bit that says the
// device has it, its place among the record's seven settings and the message posted when it
// differs.
struct T89C51XafConfigByte {
    uint8_t xafIndex;
    uint32_t maskBit;
    uint8_t recordSlot;
    uint16_t message;
};

// In the order the configuration step checks them (XAF bytes 0 to 6). The record keeps the
// settings in the order Xaf1, Xaf0, Xaf6, Xaf5, Xaf2, Xaf3, Xaf4.
inline constexpr std::array<T89C51XafConfigByte, 7> kT89C51XafConfigBytes{{
    {0, 0x40, 1, 2258},
    {1, 0x20, 0, 2257},
    {2, 0x100, 4, 2614},
    {3, 0x200, 5, 2615},
    {4, 0x400, 6, 2616},
    {5, 0x10, 3, 2390},
    {6, 0x80, 2, 2611},
}};

// XAF bytes that hold a copy of the signature (bits 31-24, 23-16, 15-8, 7-0).
inline constexpr std::array<uint8_t, 4> kT89C51XafSignatureBytes{48, 49, 96, 97};

// One HSB option: its bit in OptionMask and Options, the HSB bit it clears when selected, and
// whether it needs to be offered in OptionMask (the lock bits never do).
struct T89C51HsbOption {
    uint32_t optionBit;
    uint8_t hsbBit;
    bool needsOffer;
};

inline constexpr std::array<T89C51HsbOption, 8> kT89C51HsbOptions{{
    {0x200, 7, true},
    {0x40, 6, true},
    {0x80, 5, true},
    {0x400, 5, true},
    {0x100, 3, true},
    {0x4, 2, false},
    {0x2, 1, false},
    {0x1, 0, false},
}};

// ---- the common algorithm ----------------------------------------------------

class T89C51 : public MCUAlgo {
public:
    // The configuration record this class reads, as the loader of its number stamps it.
    using Record = T89C51_CFG_STRUCT;
    T89C51(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~T89C51() override;

    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;

    int Init() override;
    short Read(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Program(unsigned char* buffer) override;
    short BlankCheck() override;
    short Erase() override;

    // Device access, implemented by the protocol classes.
    virtual void CheckSignature() {}
    virtual uint8_t HSBReserved() { return 0; }
    virtual uint8_t HSBDefault() { return 0xFF; }
    virtual void SetDeviceMode(uint16_t) {}
    virtual uint8_t ReadDataByte(uint32_t) { return 0; }
    virtual void WriteDataByte(uint32_t, uint8_t) {}
    virtual bool VerifyDataByte(uint32_t, uint8_t) { return false; }
    virtual bool VerifyDataByte(uint32_t) { return false; }
    virtual void WritePage() {}
    virtual void Disable32KHzOscillator() {}
    virtual void WriteShadowHSB() {}
    virtual void LockDevice() {}
    virtual void UnLockDevice() {}
    virtual uint8_t ReadHSB() { return 0; }
    virtual void WriteHSB(uint8_t) {}
    virtual uint16_t PGXL() = 0;
    virtual void EraseChip() = 0;
    // Posts a message id, with one parameter when given, through the message manager.
    virtual void PostMessage(int id, std::optional<long> param = std::nullopt);

    void CreateHDWInterface(McuHdw* hdw);

    // Area loops over the walk.
    void ReadFLASH(unsigned char* buffer);
    void ReadEEPROM(unsigned char* buffer);
    void ReadBoot(unsigned char* buffer);
    void VerifyFLASH(unsigned char* buffer);
    void VerifyEEPROM(unsigned char* buffer);
    void VerifyBoot(unsigned char* buffer);
    void BCheckFLASH();
    void BCheckEEPROM();
    void BCheckBoot();
    void ProgramFLASH(unsigned char* buffer);
    void ProgramEEPROM(unsigned char* buffer);
    void ProgramBoot(unsigned char* buffer);

    // Configuration step: XAF area, HSB and configuration bytes.
    void ReadXAF(unsigned char* buffer);
    void WriteXAF();
    void VerifyXAF();
    void WriteXAFDefault();
    void CheckLockBits(unsigned char hsb);
    void ReadConfigData();
    void VerifyConfigData();
    void ProgrConfigData();
    void BCheckConfigData();

    // State after the last action, for callers that look at it.
    T89C51_HDWInterface* Pins() const { return mpPins.get(); }
    uint32_t GetSignature() const { return mSignature; }
    uint8_t GetHsb() const { return mHsb; }
    const std::array<uint8_t, 128>& GetXaf() const { return mXaf; }
    uint32_t GetPageMask() const { return mPageMask; }

protected:
    enum class AreaId { Flash, Eeprom, Boot };
    enum class LoopKind { Read, Verify, Blank, Program };

    bool Failed() const { return McuWord != 0; }
    void Fail() { McuWord = static_cast<uint16_t>(-1); }
    short Result() const { return Failed() ? -1 : 0; }

    // The record's fields under the names this line gives them.
    uint16_t PinVariant() const { return mpCfg->Mcu.AdapterSelect; }
    uint32_t DeviceIdent() const { return mpCfg->Mcu.ExpectedSignature; }
    uint16_t BlankValue() const { return mpCfg->Mcu.BlankValue; }
    uint32_t XafMask() const { return mpCfg->T89Avail; }
    uint32_t SelectedAreas() const { return mpCfg->T89Selected; }
    uint32_t OptionMask() const { return mpCfg->T89ConfigMask; }
    uint32_t& Options() { return mpCfg->T89ConfigSelected; }
    uint8_t& XafDefault(const T89C51XafConfigByte& b) { return mpCfg->ConfigBytes[b.recordSlot][0]; }
    uint8_t& XafValue(const T89C51XafConfigByte& b) { return mpCfg->ConfigBytes[b.recordSlot][1]; }
    uint16_t ModePinMask() const { return mpCfg->T89ConfigWord; }

    // Whether the configuration step handles XAF byte b (byte 5 follows SelectedAreas).
    bool XafBytePresent(const T89C51XafConfigByte& b) const;
    uint8_t HsbTarget();
    // The start of every action but Erase (erase: the shorter opening of Erase); false when a
    // step failed, after ShutDown.
    bool OpenAction(bool erase);
    short CloseAction();
    bool RunAreaSteps(LoopKind kind, unsigned char* buffer);
    void AreaLoop(LoopKind kind, AreaId area, unsigned char* buffer);
    // Skips the configuration step of Verify and BlankCheck when the caller asked to continue
    // past an error beyond the memory; else points the error block one past the memory.
    bool PrepareConfigCheck();
    // Writes a mismatch into the error block and fails the action.
    void ReportMismatch(uint32_t address, uint32_t expected, uint32_t actual);

    std::unique_ptr<T89C51_HDWInterface> mpPins;
    T89C51_CFG_STRUCT* mpCfg;
    uint32_t mSignature = 0;
    uint8_t mHsb = 0;
    uint32_t mPageMask = 0;
    std::array<uint8_t, 128> mXaf{};
};

// ---- the parallel family --------------------------------------------------------

class T89C51Parallel : public T89C51 {
public:
    // The protocol goes through a programming interface of the kind given.
    T89C51Parallel(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui,
                   mcT89_PI_Kind kind = mcT89_PI_Kind::OldRD2);
    ~T89C51Parallel() override;

    // 0 without a programming interface; else the common Init and the interface initialised.
    int Init() override;
    void Setup() override;
    void ShutDown() override;
    void CheckSignature() override;
    void SetDeviceMode(uint16_t word) override { mpPI->SetDeviceMode(word); }
    uint8_t ReadDataByte(uint32_t address) override { return mpPI->ReadDataByte(address); }
    void WriteDataByte(uint32_t address, uint8_t value) override { mpPI->LoadDataByte(address, value); }
    bool VerifyDataByte(uint32_t address, uint8_t value) override { return mpPI->VerifyDataByte(address, value); }
    bool VerifyDataByte(uint32_t address) override { return mpPI->VerifyDataByte(address); }
    void WritePage() override { mpPI->PagePulses(); }
    void LockDevice() override { mpPI->LockDevice(); }
    void UnLockDevice() override { mpPI->UnLockDevice(); }
    uint8_t ReadHSB() override { return mpPI->ReadHSB(); }
    void WriteHSB(uint8_t value) override { mpPI->WriteHSB(value); }
    void Disable32KHzOscillator() override { mpPI->Disable32KHzOscillator(); }
    void WriteShadowHSB() override { mpPI->WriteShadowHSB(mHsb); }
    uint16_t PGXL() override { return mpPI->GetPGXL_Code(); }
    void EraseChip() override;

    void WriteTCode(unsigned char code) { mpPI->WriteTCode(code); }
    mcT89_PI_Parallel* ProgrInterface() const { return mpPI.get(); }

protected:
    std::unique_ptr<mcT89_PI_Parallel> mpPI;
};

// The xx2 devices: the 32 kHz oscillator is switched off and the shadow HSB written at the
// start of every action.
class T89C51Parallel_xx2 : public T89C51Parallel {
public:
    T89C51Parallel_xx2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~T89C51Parallel_xx2() override;
};

// Algorithm 381: pages are given a fixed time instead of a ready wait.
class T89C51CC01 : public T89C51Parallel {
public:
    T89C51CC01(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~T89C51CC01() override;

    uint8_t HSBReserved() override { return 0x38; }
};

// Algorithm 382.
class T89C51AC2 : public T89C51Parallel_xx2 {
public:
    T89C51AC2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~T89C51AC2() override;

    uint8_t HSBReserved() override { return 0x38; }
};

// ---- the low-pin-count serial protocol ---------------------------------------------

// Frames on Test0 clocked by XTAL1, Test1 low marking a command frame; data and acknowledges
// come back on the read-back line.
class T89C51LPC : public T89C51 {
public:
    T89C51LPC(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~T89C51LPC() override;

    void Setup() override;
    void ShutDown() override;
    void CheckSignature() override;
    uint8_t HSBReserved() override { return 0x38; }
    uint8_t HSBDefault() override { return 0xBF; }
    void SetDeviceMode(uint16_t word) override;
    uint8_t ReadDataByte(uint32_t address) override;
    void WriteDataByte(uint32_t address, uint8_t value) override;
    bool VerifyDataByte(uint32_t address, uint8_t value) override;
    bool VerifyDataByte(uint32_t address) override;
    void WritePage() override;
    uint8_t ReadHSB() override;
    void WriteHSB(uint8_t value) override;
    uint16_t PGXL() override { return 0x89C0; }
    void EraseChip() override;

    void PulseXTAL1();
    void ShiftIn(unsigned char value, int command);
    unsigned char ShiftOut();
    void Check4Acknowledge();
    void WritePulse(unsigned long clocks);
    void WritePulseT(unsigned long n);

    uint8_t GetReadCmd() const { return mReadCmd; }
    uint8_t GetLoadCmd() const { return mLoadCmd; }
    uint8_t GetCommitCmd() const { return mCommitCmd; }

protected:
    // A command frame followed by three clocks.
    void SendCommand(unsigned char command);
    // Drives Test0 and Test1 for a frame or strobe, and releases them after it.
    void DriveTestLines();
    void ReleaseTestLines();
    void SlowClock();
    // Posts the link error and fails the action.
    void LinkError();

    uint8_t mReadCmd = 0;
    uint8_t mLoadCmd = 0;
    uint8_t mCommitCmd = 0;
    uint8_t mLastCmd = 0;
};

QRN_MCU_NAMESPACE_END
