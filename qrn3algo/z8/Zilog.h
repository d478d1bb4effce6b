// Z8 one-time-programmable microcontrollers: the program EPROM and the two-byte option word,
// each reached by a clocked mode entry under Vpp. Addresses are never sent: the algorithm
// keeps a copy of the device's 10-bit address counter and clocks ADCLK up to the wanted
// address. Bytes take up to 25 one-millisecond pulses and an over-programming pulse three
// times as long as the pulses they needed.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgoBaseEp.h"
#include "Algostrc.h"
#include "Iutils.h"
#include "Z8HdwApi.h"

// Device modes of the mode entry.
inline constexpr int kZ8ModeArray = 0x10;
inline constexpr int kZ8ModeOption = 0x11;
// The device's address counter counts 0-1023 and wraps.
inline constexpr uint32_t kZ8CounterSize = 1024;

// Bits of the selected-options word.
inline constexpr uint32_t kZ8SelArray = 0x1;    // program and verify the array
inline constexpr uint32_t kZ8SelOption15 = 0x4; // program option bit 15
inline constexpr uint32_t kZ8SelOption14 = 0x8; // program option bit 14

inline constexpr uint16_t kZ8BlankOptionWord = 0xC000;
inline constexpr uint16_t kZ8NoDeviceOptionWord = 0xFFFF;
inline constexpr int kZ8MaxPulses = 25;

// Message ids.
inline constexpr int kMsgZ8OptionWordError = 2341;
inline constexpr int kMsgZ8OptionWordValues = 2409; // expected, read
inline constexpr int kMsgZ8NoDevice = 2410;

class Zilog : public AlgoBaseEp {
public:
    // The configuration record this class reads, as the loader of its number stamps it.
    using Record = XX_Q3CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }
    Zilog(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Zilog() override;

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    // 1 with a pin object for the record's adapter code and power-pin lists that parse.
    int Init() override;
    // 1 blank, -1 otherwise.
    short BlankCheck() override;
    // 0 success, -1 failure.
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    void Setup();
    void ShutDown();
    void SetDeviceMode(int mode);
    void IncAddr();
    void SetDeviceAddr(long address);
    void ReadArray(unsigned char* buffer);
    void VerifyArray(unsigned char* buffer);
    void BCheckArray();
    void ProgrArray(unsigned char* buffer);
    void ReadOptionsWord();
    void ProgrDataByte(unsigned char data);
    void ProgrOptionsWord();
    void VerifyOptionsWord();
    void BCheckOptionsWord();

protected:
    // Status cleared, drivers configured, device powered and its option word read; false when
    // the action must end at once (Init failed or never ran, or an option word of all ones
    // outside Read).
    bool BeginAction(bool reading);
    // Powers down and turns the status into the action's result.
    short EndAction(short success);
    // SetCLK then ResetCLK, n times.
    void Clocks(int n);
    // PGM with the data drivers on for 4 clocks and `ms` milliseconds, then both off and 4
    // clocks.
    void PgmPulse(unsigned long ms);
    // Compares the walk with the buffer, or with the blank value when buffer is null.
    void CompareArray(const unsigned char* buffer);
    // The address where the user cancelled: posted, and the action fails.
    void StopOnCancel();
    uint32_t Selection() const { return pZCfg ? pZCfg->SelectedOptions : 0; }

    int16_t Status = 0;
    uint16_t OptionWord = 0;
    uint32_t AdrCounter = 0;
    uint32_t DeviceMode = 0;
    DCInterface Power;
    Hdw* pZHdw;
    std::unique_ptr<HDWINTERFACE_Z8PExxx> pPins;
    XX_Q3CFG_STRUCT* pZCfg;
    uint8_t ArrayPending;
    // The last Init succeeded: pin object, countable range and power-pin lists.
    bool InitDone = false;
};
