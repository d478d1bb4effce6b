// Byte-wide flash of the 28F command type on the microcontroller framework: the M5M28F101 and
// the M37753's flash. Bytes are programmed with a program command and up to 25 program-verify
// tries; an erase programs every byte to 0 and then erases with erase-verify, up to 1000 times.
// The two devices differ in three points, which their classes set: the identifier check of the
// first action, the wait after power-up and the timing-critical window around the erase pair.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "McuGeneration.h"
#include "WriteImpulsePin.h"

QRN_MCU_NAMESPACE_BEGIN

// A16 on its line (A17-A19 are not wired), chip and output enable, the level-shifted supplies.
class Flash28FHDWInterface : public MCUxHDWInterface {
public:
    explicit Flash28FHDWInterface(McuHdw* hdw) : MCUxHDWInterface(hdw) {}

    void Initialize(HDW_CFG_STRUCT* block) override;
    void ConfigLogicPins() override {}

    void ResetAddr();
    void SetAddr(unsigned long address);
    void SetA16();
    void ResetA16();
    void SetA17() {}
    void ResetA17() {}
    void SetA18() {}
    void ResetA18() {}
    void SetA19() {}
    void ResetA19() {}
    void SetCE();
    void ResetCE();
    void SetOE();
    void ResetOE();
    void SetLVcc();
    void ResetLVcc();
    void SetLVpp();
    void ResetLVpp();

private:
    uint32_t mAddr = 0;
};

class flashM5M28F101_HDWInterface : public Flash28FHDWInterface {
public:
    using Flash28FHDWInterface::Flash28FHDWInterface;
};

class mcM37753_HDWInterface : public Flash28FHDWInterface {
public:
    using Flash28FHDWInterface::Flash28FHDWInterface;
};

// What the two devices do alike.
class Flash28FMcuAlgo : public MCUAlgo {
public:
    using Record = MB90F_CFG_STRUCT;

    ~Flash28FMcuAlgo() override;

    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void Setup() override;
    void ShutDown() override;

    void CheckSignature();
    void ReadFLASH(unsigned char* buffer);
    void VerifyFLASH(unsigned char* buffer);
    void BCheckFLASH();
    void ProgrFLASH(unsigned char* buffer);
    void EraseFLASH();
    uint16_t ReadDataByte(unsigned long address);
    bool VerifyDataByte(unsigned long address);
    bool VerifyDataByte(unsigned long address, unsigned short value);
    void WriteDataByte(unsigned long address, unsigned short data);

    bool SignatureCheckPending() const { return McuFlag != 0; }

protected:
    struct Differences {
        bool checkSignature;       // the first action compares the identifier
        unsigned long setupWaitMs; // after power-up
        bool eraseInWindow;        // the two erase writes in a timing-critical section
    };
    Flash28FMcuAlgo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, Differences differences);
    virtual std::unique_ptr<Flash28FHDWInterface> CreateHDWInterface(McuHdw* hdw) = 0;

private:
    bool Failed() const { return McuWord != 0; }
    void Fail() { McuWord = static_cast<uint16_t>(0xFFFF); }
    void ShortDelay(unsigned long count);
    void WriteCycle(unsigned short value);
    // A compare cycle at the address with what the data register holds.
    bool Sample(unsigned long address);
    bool InRange();
    template <class Op>
    void Walk(Op op);
    void Mismatch(unsigned char expected, uint16_t read);
    template <class Steps>
    short Action(Steps steps);

    Differences mDiff;
    std::unique_ptr<Flash28FHDWInterface> mpPins;
    Record* mpCfg = nullptr;
    WriteImpulsePin mWritePin;
};

class flashM5M28F101_Algo : public Flash28FMcuAlgo {
public:
    flashM5M28F101_Algo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

protected:
    std::unique_ptr<Flash28FHDWInterface> CreateHDWInterface(McuHdw* hdw) override;
};

class mcM37753_Algo : public Flash28FMcuAlgo {
public:
    mcM37753_Algo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

protected:
    std::unique_ptr<Flash28FHDWInterface> CreateHDWInterface(McuHdw* hdw) override;
};

QRN_MCU_NAMESPACE_END
