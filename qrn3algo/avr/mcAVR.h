// The second AVR line: the five actions over FLASH, EEPROM, fuse and lock bits and the
// calibration byte, with the programming protocol in an exchangeable strategy (parallel or
// serial, both with page writes) and the fuse and lock translation per device.
#pragma once

#include <cstdint>
#include <memory>

#include "AVR.h"
#include "AvrFuseLayout.h"
#include "mcAVRProgrInterface.h"
#include "McuGeneration.h"

QRN_MCU_NAMESPACE_BEGIN

class mcAlgo : public stdAlgo {
public:
    mcAlgo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : stdAlgo(hdw, devicePara, ui) {}
    void ActionMessage(unsigned short id);

protected:
    uint16_t LastActionMsg = 0;
};

// Device constants of the second line.
struct McAvrDevice {
    const AvrFuseLayout* layout;
    uint16_t eesave;
    uint16_t fuseDefault; // raw fuse bytes an erase writes
    uint16_t fuseReserved;
    uint16_t lockReserved;
};

class mcAVR_Algo : public mcAlgo, private AvrMemoryPort {
public:
    using Record = AVR_CFG_STRUCT;

    mcAVR_Algo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, const McAvrDevice* device = nullptr);
    ~mcAVR_Algo() override;
    mcAVR_Algo(const mcAVR_Algo&) = delete;
    mcAVR_Algo& operator=(const mcAVR_Algo&) = delete;

    using mcAlgo::Program;
    using mcAlgo::Read;
    using mcAlgo::Verify;

    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    virtual unsigned short GetEESAVEBit();
    virtual void EraseFuseBits();
    virtual void UpdateOptions();
    virtual unsigned short fuseBitsDefault();
    virtual unsigned short fuseBitsReserved();
    virtual unsigned short lockBitsReserved();
    virtual unsigned short fuseBitsFromOptions();
    virtual unsigned short lockBitsFromOptions();

    void Setup();
    void ShutDown();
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
    void CheckSignature();
    void ReadConfigBits();
    void ProgrConfigBits();
    void VerifyConfigBits();
    void BCheckConfigBits();
    void SaveCalibrationByte(unsigned char* buffer);

    short GetStatus() const { return Status; }
    uint16_t GetFuseValue() const { return FuseValue; }
    uint16_t GetLockValue() const { return LockValue; }
    mcAVR_ProgrInterface* GetStrategy() const { return pStrategy.get(); }

protected:
    void BeginPass(bool flash, bool write) override;
    uint8_t ReadByte(bool flash, unsigned long a) override;
    void WriteByte(bool flash, unsigned long a, uint8_t d) override;
    void CommitPage(bool flash, unsigned long a) override;
    void FinishFlash() override { pStrategy->FinalizeFLASH(); }
    void Pass(bool flash, AvrPass pass, unsigned char* buffer);
    bool StartFrame();
    short Finish();
    void ConfigStepAfterMemories(void (mcAVR_Algo::*step)());
    TAG_ALGO_ERRORINFO& Err() { return pStdUiData->ErrorInfo; }
    // As AVR::FuseMatches.
    bool FuseMatches(uint32_t expected, uint32_t read)
    {
        return AvrOptionMatches(Err(), Status, pCfg->LastAddr, expected, read);
    }

    uint8_t Powered = 0;
    uint8_t SignatureCheck = 1;
    McuHdw* pHdw;
    short Status = 0;
    std::unique_ptr<AVR_HDWInterface> pPins;
    Record* pCfg = nullptr;
    uint8_t CalibrationByte = 0;
    uint32_t SignatureRead = 0;
    uint16_t FuseValue = 0;
    uint16_t LockValue = 0;
    std::unique_ptr<mcAVR_ProgrInterface> pStrategy;
    const McAvrDevice* pDevice;
};

class ATmega8515_x : public mcAVR_Algo {
public:
    ATmega8515_x(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, bool serial);
};
class ATmega8_x : public mcAVR_Algo {
public:
    ATmega8_x(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, bool serial);
};
class ATmega16_x : public mcAVR_Algo {
public:
    ATmega16_x(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, bool serial);
};

// The leaves create their strategy: parallel or serial, with page writes.
template <class Device, bool Serial>
class McAvrLeaf : public Device {
public:
    McAvrLeaf(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Device(hdw, devicePara, ui, Serial)
    {
        if constexpr (Serial)
            this->pStrategy = std::make_unique<mcAVR_PI_Serial_Page>(this->Status);
        else
            this->pStrategy = std::make_unique<mcAVR_PI_Parallel_Page>(this->Status);
    }
};

class ATmega8515_Parallel : public McAvrLeaf<ATmega8515_x, false> {
public:
    using McAvrLeaf::McAvrLeaf;
};
class ATmega8515_Serial : public McAvrLeaf<ATmega8515_x, true> {
public:
    using McAvrLeaf::McAvrLeaf;
};
class ATmega8_Parallel : public McAvrLeaf<ATmega8_x, false> {
public:
    using McAvrLeaf::McAvrLeaf;
};
class ATmega8_Serial : public McAvrLeaf<ATmega8_x, true> {
public:
    using McAvrLeaf::McAvrLeaf;
};
class ATmega16_Parallel : public McAvrLeaf<ATmega16_x, false> {
public:
    using McAvrLeaf::McAvrLeaf;
};
class ATmega16_Serial : public McAvrLeaf<ATmega16_x, true> {
public:
    using McAvrLeaf::McAvrLeaf;
};

QRN_MCU_NAMESPACE_END
