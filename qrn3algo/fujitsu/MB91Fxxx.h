// The MB91F flash controllers in their parallel flash-programming mode: a 16-bit flash whose
// even buffer words go to one device region and the odd words to another, segment by segment
// (the device's address manager), programmed in the unlock bypass.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "McuGeneration.h"
#include "WriteImpulsePin.h"

class AlgoDataCtrlManager;

QRN_MCU_NAMESPACE_BEGIN

// One segment of a device's walk: buffer words first..last (offsets from the range's start
// word), the even words from device address even on, the odd ones from odd on.
struct AddrSegment {
    uint32_t first;
    uint32_t last;
    uint32_t even;
    uint32_t odd;
};

// The address walk of the MB91F line: even buffer words of a segment, then its odd words.
class AlgoAddrManager {
public:
    virtual ~AlgoAddrManager() = default;
    virtual int Init(unsigned char width, TAG_UI_ALGODATA_QRN3* ui, AlgoDataCtrlManager* manager) = 0;
    virtual int SetNextAddr() = 0;
    virtual void ResetAddr() = 0;

    unsigned long GetDevAddr() const { return mDevAddr; }
    unsigned long GetBufAddr() const { return mBufAddr; }
    // Posts the address by kind: 0 always, 1 / 2 / 3-4 when its bits 1-3 / 1-7 / 1-11 are 0.
    void ShowAddr(unsigned short kind, unsigned long address);
    void SetSinglNullMode() {}
    // The current buffer word lies inside the range's buffer.
    bool InBuffer() const { return 2ull * mBufAddr + 1 <= mBufEndByte; }

protected:
    // Binds the table to the range; 0 for a width pair the line does not serve or a range whose
    // buffer does not hold the whole layout.
    int InitSegments(unsigned char width, TAG_UI_ALGODATA_QRN3* ui, AlgoDataCtrlManager* manager,
                     std::span<const AddrSegment> segments, uint32_t deviceStep);
    int StepSegments();
    void StartSegment(uint16_t index);

    AlgoDataCtrlManager* pCtrlManager = nullptr;
    uint32_t mDevAddr = 0;
    uint32_t mSegLast = 0;
    uint32_t mBufAddr = 0;
    uint8_t mWidth = 0;
    uint32_t mBufStep = 2;
    uint16_t mPhase = 1;
    AddrSegment mSegments[3]{};
    uint16_t mSegment = 0;
    uint16_t mSegCount = 0;
    uint32_t mDeviceStep = 1;
    uint64_t mBufEndByte = 0;
};

class AlgoAddrManager_F361 : public AlgoAddrManager {
public:
    int Init(unsigned char width, TAG_UI_ALGODATA_QRN3* ui, AlgoDataCtrlManager* manager) override;
    int SetNextAddr() override { return StepSegments(); }
    void ResetAddr() override { StartSegment(0); }
};

class AlgoAddrManager_F376 : public AlgoAddrManager_F361 {
public:
    int Init(unsigned char width, TAG_UI_ALGODATA_QRN3* ui, AlgoDataCtrlManager* manager) override;
};

// MB91F109: byte addresses, two device bytes a buffer word.
class AlgoAddrManager_F109 : public AlgoAddrManager_F361 {
public:
    int Init(unsigned char width, TAG_UI_ALGODATA_QRN3* ui, AlgoDataCtrlManager* manager) override;
};

// The device's control and upper address lines; every line operation does nothing here.
class MB91Fxxx_HDWInterface : public MCUxHDWInterface {
public:
    static constexpr uint32_t kNoAddr = 0x80000000u;

    explicit MB91Fxxx_HDWInterface(McuHdw* hdw) : MCUxHDWInterface(hdw) {}

    void Initialize(HDW_CFG_STRUCT* block) override;
    virtual void SetAddr(unsigned long) {}
    virtual void InvalidateAddr() { mAddr = kNoAddr; }
    virtual void SetA16() {}
    virtual void ResetA16() {}
    virtual void SetA17() {}
    virtual void ResetA17() {}
    virtual void SetOetri() {}
    virtual void ResetOetri() {}
    virtual void SetLVcc() {}
    virtual void ResetLVcc() {}
    virtual void SetRST() {}
    virtual void ResetRST() {}
    virtual void SetOE() {}
    virtual void ResetOE() {}
    virtual void SetCE() {}
    virtual void ResetCE() {}
    virtual void SetMDx() {}
    virtual void ResetMDx() {}
    virtual void Set_LOAD() {}
    virtual void Reset_LOAD() {}
    virtual void Set_CLOCK() {}
    virtual void Reset_CLOCK() {}
    virtual void SetSAO() {}
    virtual void ResetSAO() {}

    uint32_t CachedAddr() const { return mAddr; }

protected:
    uint32_t mAddr = kNoAddr;
};

// MB91F376: the upper address latched into the adapter by SAO, LOAD and CLOCK.
class MB91F376_HDWInterface : public MB91Fxxx_HDWInterface {
public:
    using MB91Fxxx_HDWInterface::MB91Fxxx_HDWInterface;
    void ConfigLogicPins() override {}
    void SetAddr(unsigned long address) override;
    void SetUpperAddr(unsigned long address);
    void SetRST() override;
    void ResetRST() override;
    void SetOE() override;
    void ResetOE() override;
    void SetCE() override;
    void ResetCE() override;
    void SetMDx() override;
    void ResetMDx() override;
    void Set_LOAD() override;
    void Reset_LOAD() override;
    void Set_CLOCK() override;
    void Reset_CLOCK() override;
    void SetSAO() override;
    void ResetSAO() override;
};

// MB91F361: A16 and A17 on their own lines.
class MB91F361_HDWInterface : public MB91Fxxx_HDWInterface {
public:
    using MB91Fxxx_HDWInterface::MB91Fxxx_HDWInterface;
    void ConfigLogicPins() override {}
    void SetAddr(unsigned long address) override;
    void SetUpperAddr(unsigned long address);
    void SetA16() override;
    void ResetA16() override;
    void SetA17() override;
    void ResetA17() override;
    void SetRST() override;
    void ResetRST() override;
    void SetOE() override;
    void ResetOE() override;
    void SetCE() override;
    void ResetCE() override;
    void SetOetri() override;
    void ResetOetri() override;
};

// MB91F109: A16-A19 on their own lines, the mode lines MD0-MD2 and the level-shifted supply.
class MB91F109_HDWInterface : public MB91Fxxx_HDWInterface {
public:
    using MB91Fxxx_HDWInterface::MB91Fxxx_HDWInterface;
    void ConfigLogicPins() override {}
    void SetAddr(unsigned long address) override;
    void SetA16() override;
    void ResetA16() override;
    void SetA17() override;
    void ResetA17() override;
    void SetA18();
    void ResetA18();
    void SetA19();
    void ResetA19();
    void SetRST() override;
    void ResetRST() override;
    void SetOE() override;
    void ResetOE() override;
    void SetCE() override;
    void ResetCE() override;
    void SetMDx() override;
    void ResetMDx() override;
    void SetMD0();
    void ResetMD0();
    void SetMD1();
    void ResetMD1();
    void SetMD2();
    void ResetMD2();
    void SetLVcc() override;
    void ResetLVcc() override;
};

class MB91Fxxx : public MCUAlgo {
public:
    using Record = MB90F_CFG_STRUCT;
    static constexpr uint64_t kReadyTimeOutMs = 60000;

    MB91Fxxx(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~MB91Fxxx() override;

    int Init() override;
    short CheckProcess() override { return 0; }
    unsigned short GetEpMax() override { return 1; }
    unsigned short GetEpNumber() override { return 1; }
    void SetSinglNullMode() override;
    short BlankCheck() override;
    short Erase() override;
    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void ShutDown() override;

    virtual uint16_t ReadDataWord(unsigned long address);
    virtual void VerifyDataWord(unsigned long address, unsigned short value);
    virtual void VerifyDataWord(unsigned long address);
    virtual void ProgrDataWord(unsigned long address, unsigned short value);
    virtual void ProgrMemory(unsigned char* buffer);
    virtual void EraseDevice();

    using MCUAlgo::Setup;
    void Setup(float vcc, float vpp);
    void PowerOn();
    void PowerOff();
    void WriteCommand(unsigned long address, unsigned short value);
    void CheckSignature() {}
    void ReadMemory(unsigned char* buffer);
    void VerifyMemory(unsigned char* buffer);
    void BCheckMemory();
    void wait_for_READY_PollingDataHard(unsigned short value);

    AlgoAddrManager* Walk() const { return mpWalk.get(); }

protected:
    bool Failed() const { return McuWord != 0; }
    void Fail() { McuWord = static_cast<uint16_t>(0xFFFF); }
    void ShortDelay(unsigned long count);
    // Runs op on every word of the walk from where it stands, with cancel and progress.
    template <class Op>
    void WalkWords(unsigned short kind, Op op);
    template <class Steps>
    short Action(int message, Steps steps);
    void Miscompare(uint16_t expected);

    std::unique_ptr<AlgoAddrManager> mpWalk;
    std::unique_ptr<MB91Fxxx_HDWInterface> mpPins;
    Record* mpCfg = nullptr;

private:
    void CreateHDWInterface(McuHdw* hdw);
};

class MB91F376 : public MB91Fxxx {
public:
    MB91F376(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
};

class MB91F361 : public MB91Fxxx {
public:
    MB91F361(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
};

// The MB91F109 on its 8-bit bus: each buffer word is two device bytes, the higher buffer byte at
// the even device address; every byte is programmed with its own command and data polling.
class MB91F109 : public MB91Fxxx {
public:
    MB91F109(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    uint16_t ReadDataWord(unsigned long address) override;
    void VerifyDataWord(unsigned long address, unsigned short value) override;
    void VerifyDataWord(unsigned long address) override;
    void ProgrDataWord(unsigned long address, unsigned short value) override;
    void ProgrMemory(unsigned char* buffer) override;
    void EraseDevice() override;

    void wait_for_READY_PollingDataHard8(unsigned short value);

private:
    // One compare cycle at the address with what the data register holds: a miss fails.
    bool CompareByte(unsigned long address);
    uint8_t ReadByte(unsigned long address);
};

QRN_MCU_NAMESPACE_END
