// The Q4 algorithm of the Z8 one-time-programmable controllers: a mode entered by clock
// pulses with PGM and ADCLK choosing program memory (16) or the two-byte option area (17),
// an address counter advanced by ADCLK, bytes written by 1 ms pulses until the comparator
// confirms them and an over-program pulse three times as long.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "Q4HDWInterface.h"

namespace q4 {

// PGM on L1 Q51, ADCLK on L1 Q60, CLK on L1 Q61, LVpp on L1 Q70.
class HDWINTERFACE_Z8PExxx : public HDWInterface {
public:
    using HDWInterface::HDWInterface;

    // The base set-up, every socket pin to the logic function, the power pins, 100 ms.
    void Initialize(HDW_CFG_STRUCT* config) override;

    void SetPGM();
    void ResetPGM();
    void SetADCLK();
    void ResetADCLK();
    void SetCLK();
    void ResetCLK();
    void SetLVpp();
    void ResetLVpp();
    void LoadDataReg(unsigned short value);
    unsigned short ReadEpromData();
    // Not 0 when the device's data equal the data register (read-back channel 0).
    unsigned char DataIsEqual();
};

class Zilog : public MCUAlgo {
public:
    using Record = XX_Q4CFG_STRUCT;
    Zilog(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Zilog() override;

    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;

    // 1 with a pin interface (variant 0), a range the counter reaches and good pin texts.
    int Init() override;
    // 0 success, -1 failure or cancel.
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void Setup() override;
    void ShutDown() override;

    void SetDeviceMode(int mode);
    void IncAddr();
    void SetDeviceAddr(long address);
    void ReadArray(unsigned char* buffer);
    void VerifyArray(unsigned char* buffer);
    void BCheckArray();
    void ProgrArray(unsigned char* buffer);
    void ProgrDataByte(unsigned char data);
    void ReadOptionsWord();
    void ProgrOptionsWord();
    void VerifyOptionsWord();
    void BCheckOptionsWord();

    HDWINTERFACE_Z8PExxx* Pins() const { return mpPins.get(); }
    uint16_t OptionsWord() const { return mOptions; }
    uint32_t AddressCounter() const { return mCounter; }

    static constexpr int kModeArray = 16;
    static constexpr int kModeOption = 17;
    static constexpr uint32_t kCounterSize = 1024;

protected:
    bool Failed() const { return McuWord != 0; }
    void Fail() { McuWord = static_cast<uint16_t>(-1); }
    short Result() const { return Failed() ? -1 : 0; }
    uint32_t Flags() const { return mpCfg->SelectedOptions; }
    // Clears the result, initialises the pins, powers up and reads the option area; false
    // when the action cannot go on (after ShutDown where it powered up).
    bool Begin();
    short End();
    void Clocks(int n);
    // PGM with the data drivers on for 4 clocks, then LVpp off and 10 ms.
    void ExitMode();
    // PGM with the data drivers on for 4 clocks and ms milliseconds, then both off.
    void PgmPulse(unsigned long ms);
    // Walks the range from where it stands: per address the step; a cancel fails the walk.
    // firstTaken: the walk already stands on its first address.
    template <class Step>
    void Walk(Step step, bool firstTaken);
    // Compares the walk with buffer, or with the blank value without one.
    void CompareArray(const unsigned char* buffer);
    void OptionMismatch(uint16_t expected);

    XX_Q4CFG_STRUCT* mpCfg;
    std::unique_ptr<HDWINTERFACE_Z8PExxx> mpPins;
    uint16_t mOptions = 0;
    uint32_t mCounter = 0;
    uint32_t mMode = 0;
    bool mArrayPending = true;
    static int sOptionRetries;
};

} // namespace q4
