// T89C51xx2 flash microcontrollers: 8051-type parts with a hardware security byte (HSB) and
// an extra row of configuration bytes, programmed in parallel mode with a four-bit mode word
// on P3.7, P3.6, P3.3 and P2.6 and timed pulses that the programmer ends on its busy line.
// Q3T89C51xx2 holds the actions; the device classes give the HSB constants and the
// page-form operations of the xB2 parts.
#pragma once

#include <cstdint>
#include <span>

#include "AlgoBaseEp.h"
#include "AlgostrcMcu.h"
#include "Iutils.h"

class Q3T89C51xx2 : public AlgoBaseEp {
public:
    // The configuration record this class reads, as the loader of its number stamps it.
    using Record = T89C51Rx2_CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }
    Q3T89C51xx2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q3T89C51xx2() override = default;

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    // 1 when the record's power-pin lists are good, else 0.
    int Init() override;
    // 1 when code memory, HSB and extra row are empty, else -1.
    short BlankCheck() override;
    // The other actions: 0 for success, -1 for a failure or a cancel.
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    virtual void WriteHSB(unsigned char) {}
    virtual void WriteShadowHSB() {}
    virtual void Disable32KHzOscillator() {}
    virtual void TestPageLoad() {}
    // Writes the HSB with its erased bits set and the size bit fixed.
    virtual void EraseHSB();
    // HSB bits that read 1 on an erased device.
    virtual unsigned char HSBEmptyMask() { return 0x00; }
    // HSB bits left out of the erased and target values.
    virtual unsigned char HSBLockBit() { return 0x00; }
    virtual void SetSizeBit(unsigned char&) {}
    // True when a page or row takes an erase pulse before its program pulse.
    virtual bool EraseImpulseOnProgram() { return false; }
    // Mode word in which the extra-row bytes are loaded.
    virtual unsigned short PGXL() = 0;

    // Device modes (P3.7 P3.6 P3.3 P2.6).
    static constexpr unsigned short kModeIdle = 0;      // also: read the extra row
    static constexpr unsigned short kModeChipErase = 1; // also: HSB write
    static constexpr unsigned short kModeSignature = 2;
    static constexpr unsigned short kModeOscillator = 3;
    static constexpr unsigned short kModePageLoadTest = 4;
    static constexpr unsigned short kModeUnlock = 5;
    static constexpr unsigned short kModeLock = 7; // also: shadow HSB
    static constexpr unsigned short kModeLoad = 8;
    static constexpr unsigned short kModeProgramRow = 9;
    static constexpr unsigned short kModeReadHsb = 10;
    static constexpr unsigned short kModeRowLoadOrHsb = 11;
    static constexpr unsigned short kModeProgramPage = 12;
    static constexpr unsigned short kModeReadCode = 14;

    // Message and action-text ids.
    static constexpr int kMsgSignatureCopy = 2389;
    static constexpr int kMsgRowByte1 = 2257;
    static constexpr int kMsgRowByte0 = 2258;
    static constexpr int kMsgRowByte5 = 2390;
    static constexpr int kMsgHsb = 2391;
    static constexpr int kMsgRowByte4 = 2392;
    static constexpr int kTextWriteRow = 2343;

    uint32_t SignatureRead() const { return mSignature; }
    unsigned char HsbRead() const { return mHsb; }

protected:
    // Values the extra row and the HSB should hold after programming.
    struct Targets {
        unsigned char Hsb;
        unsigned char Byte5;
        unsigned char Byte1;
        unsigned char Byte0;
    };

    void SetDeviceMode(unsigned short mode);
    void Setup();
    void ShutDown();
    void ReadLoop(unsigned char* buffer);
    unsigned char ReadDataByte(uint32_t address);
    void CompareLoop(const unsigned char* buffer);
    void ProgramLoop(unsigned char* buffer);
    void ProgrImpulse();
    void WriteDataByte(uint32_t address, unsigned char data);
    void ReadSignature();
    void CheckSignature();
    void UnLockDevice();
    void LockDevice();
    unsigned char ReadHSB();

    // Short busy delay of count n, and again with the count last set.
    static void Short(unsigned long n);
    static void ShortAgain();
    // Loads the pulse timer for a pulse of us microseconds.
    void Timer(unsigned long us);
    bool Good() const { return mStatus == 0; }
    // Power-up and the commands every pass starts with; checkIdent adds the identity check.
    void Opening(bool checkIdent);
    Targets ComputeTargets();
    // Compares the code memory with buffer, or with BlankValue when buffer is null.
    void CompareWalk(const unsigned char* buffer);
    // Copies the option states of the device into the record.
    void ReadOptions();
    // Loads the signature copy into the extra row (the caller has set the load mode).
    void LoadSignatureCopy();
    // Programs the loaded extra-row bytes and locks; false when a pulse failed.
    bool ProgramRow();

    // The signature copy and bytes 1, 0, 5 and 4 of the extra row, read in mode 0.
    struct RowImage {
        uint32_t SignatureCopy;
        unsigned char Byte1;
        unsigned char Byte0;
        unsigned char Byte5;
        unsigned char Byte4;
    };
    RowImage ReadRow();
    struct RowCheck {
        int Message;
        bool Equal;
    };
    // Runs the checks in order: the first one not equal posts its message and gives false;
    // with postEach every check posts its message before it is tested.
    bool FirstMismatch(std::span<const RowCheck> checks, bool postEach);
    // Ends a failed action after the code memory: walk ended, powered down, -1.
    short FailAction();
    // Ends a successful action: powered down, walk ended, result.
    short Succeed(short result);
    // A record and a hardware object to work on.
    bool Ready() const;
    bool CodeSelected() const;

    T89C51Rx2_CFG_STRUCT* mpCfg;
    Hdw* mpHdw;
    unsigned char mHsb = 0;
    DCInterface mDc;
    int16_t mStatus = 0;
    uint32_t mSignature = 0;
    unsigned char mCheckIdent = 1;
};

// Q3T89C51RD2 (350): HSB written by one pulse, extra-row bytes loaded in mode 11.
class Q3T89C51RD2 : public Q3T89C51xx2 {
public:
    using Q3T89C51xx2::Q3T89C51xx2;
    ~Q3T89C51RD2() override = default;

    unsigned char HSBEmptyMask() override { return 0xE7; }
    unsigned char HSBLockBit() override { return 0x80; }
    unsigned short PGXL() override { return kModeRowLoadOrHsb; }
    void WriteHSB(unsigned char value) override;
};

// Base of the xB2 and xC2 parts: page-form HSB write, a shadow HSB, the 32 kHz oscillator
// command, an erase pulse before each page or row program pulse, and bit 4 of the HSB
// cleared when it is erased.
class Q3T89C51xB2 : public Q3T89C51xx2 {
public:
    Q3T89C51xB2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q3T89C51xB2() override = default;

    unsigned char HSBEmptyMask() override { return 0x00; }
    unsigned char HSBLockBit() override { return 0x00; }
    void SetSizeBit(unsigned char& hsb) override { hsb &= 0xEF; }
    bool EraseImpulseOnProgram() override { return true; }
    unsigned short PGXL() override { return kModeLoad; }
    void WriteHSB(unsigned char value) override;
    void WriteShadowHSB() override;
    void Disable32KHzOscillator() override;
    void TestPageLoad() override;
};
