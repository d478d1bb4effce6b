// One-time-programmable and EPROM 8051 controllers on the microcontroller framework:
// P8xCxxx (code memory, encryption array, three lock bits, the 6-clock bit) and MX10FMAXD
// (code memory and three lock bits, bytes gated by chip and output enable). Both program
// with a fixed count of timer pulses per byte and check the code only in Program's verify.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "McuGeneration.h"
#include "WriteImpulsePin.h"

QRN_MCU_NAMESPACE_BEGIN

// The socket lines both pin classes share, each on one programmer latch output, and the
// device address with counting for the next address.
class P8xCxxx_HDWInterface : public MCUxHDWInterface {
public:
    explicit P8xCxxx_HDWInterface(McuHdw* hdw) : MCUxHDWInterface(hdw) {}

    void Initialize(HDW_CFG_STRUCT* cfg) override;
    void SetAddr(unsigned long adr);
    void InvalidateAddr() { mLastAddr = kNoAddr; }

    void SetLVcc();
    void ResetLVcc();
    void SetLVpp();
    void ResetLVpp();
    void SetRST();
    void ResetRST();
    void SetP3_7();
    void ResetP3_7();
    void SetP3_6();
    void ResetP3_6();
    void SetP3_3();
    void ResetP3_3();
    void SetP3_1();
    void ResetP3_1();
    void SetP3_0();
    void ResetP3_0();
    void SetP2_7();
    void ResetP2_7();
    void SetP2_6();
    void ResetP2_6();
    void RunQuarz();
    void StopQuarz();
    void SetEnA15();
    void ResetEnA15();

private:
    static constexpr uint32_t kNoAddr = 0x80000000u;
    uint32_t mLastAddr = kNoAddr;
};

class P87C51RA2HDWInterface : public P8xCxxx_HDWInterface {
public:
    using P8xCxxx_HDWInterface::P8xCxxx_HDWInterface;
};

// The larger parts' socket drives A15 through its own enable.
class P87C51RD2HDWInterface : public P8xCxxx_HDWInterface {
public:
    using P8xCxxx_HDWInterface::P8xCxxx_HDWInterface;
    ~P87C51RD2HDWInterface() override { ResetEnA15(); }
    void ConfigLogicPins() override { SetEnA15(); }
};

class MX10FMAXD_HDWInterface : public P8xCxxx_HDWInterface {
public:
    using P8xCxxx_HDWInterface::P8xCxxx_HDWInterface;
    void SetCE() { SetP3_3(); }
    void ResetCE() { ResetP3_3(); }
    void SetOE() { SetP2_7(); }
    void ResetOE() { ResetP2_7(); }
};

// The frame, passes and lock bits both devices share; the device classes give the pin
// object, the mode words, the signature and the byte cycles.
class OtpMcuAlgo : public MCUAlgo {
public:
    using Record = P8xCxxx_CFG_STRUCT;

    OtpMcuAlgo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~OtpMcuAlgo() override;

    int Init() override;
    short BlankCheck() override;
    // Neither device erases electrically: not supported.
    short Erase() override { return -1; }
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;
    void ShutDown() override;

    using MCUAlgo::Setup;
    void Setup(float vcc, float vpp);

    // Options bits.
    static constexpr uint32_t kOptCode = 0x80000000u, kOptTable = 0x40000000u;
    static constexpr uint32_t kOptLock1 = 0x80, kOptLock2 = 0x40, kOptLock3 = 0x08, kOpt6Clock = 0x1;

protected:
    // Device parts.
    virtual std::unique_ptr<P8xCxxx_HDWInterface> MakePins(uint16_t variant) = 0;
    void PowerOn();
    void PowerOff();
    // The MX10FMAXD keeps P2.6 high while powered.
    virtual bool HoldsP2_6() const { return false; }
    virtual void CheckSignature() = 0;
    virtual uint8_t ReadDataByte(unsigned long adr) = 0;
    virtual void VerifyDataByte(unsigned long adr, bool load, uint8_t byte) = 0;
    virtual void ProgrDataByte(unsigned long adr, uint8_t byte) = 0;
    virtual void ProgrExtras(unsigned char*) {}
    struct Modes {
        uint16_t read, program;
        uint16_t lock[3];
    };
    virtual const Modes& ModeWords() const = 0;
    virtual void SetDeviceMode(uint16_t word) = 0;

    bool Good() const { return McuWord == 0; }
    void Fail() { McuWord = static_cast<uint16_t>(-1); }
    void ShortDelay(unsigned long count);
    void WaitMs(unsigned long ms);
    // Pulses of the record's length, each followed by a short delay 10.
    void Pulses(int count);
    // The identity check's failure: the error block filled, the check off, the action failed.
    void IdentityMismatch(uint32_t expected, uint32_t read);
    // Runs one action: power up, the signature, the first walk step, the steps; power down.
    template <class Steps>
    short RunAction(unsigned char* buffer, Steps steps);
    // The walk from its present step to the device end, while the status is good.
    template <class Body>
    void Pass(Body body);
    void ReadMemory();
    void VerifyMemory();
    void BCheckMemory();
    void ProgrMemory();
    void ProgrLockBits();
    void Mismatch(unsigned long adr, uint32_t expected);
    // The walk from the set's start again, at its first step.
    void RestartWalk(unsigned short number);
    int PulseCount() const { return static_cast<int>(mpCfg->P8xWord2); }

    P8xCxxx_CFG_STRUCT* mpCfg = nullptr;
    unsigned char* mpBuffer = nullptr;
    std::unique_ptr<P8xCxxx_HDWInterface> mpPins;
};

class P8xCxxx : public OtpMcuAlgo {
public:
    using OtpMcuAlgo::OtpMcuAlgo;
    ~P8xCxxx() override;

protected:
    std::unique_ptr<P8xCxxx_HDWInterface> MakePins(uint16_t variant) override;
    void CheckSignature() override;
    uint8_t ReadDataByte(unsigned long adr) override;
    void VerifyDataByte(unsigned long adr, bool load, uint8_t byte) override;
    void ProgrDataByte(unsigned long adr, uint8_t byte) override;
    void ProgrExtras(unsigned char* buffer) override;
    const Modes& ModeWords() const override;
    void SetDeviceMode(uint16_t word) override;

private:
    void ProgrEncrArray(unsigned char* buffer);
    void Progr6Clock();
};

class MX10FMAXD : public OtpMcuAlgo {
public:
    using OtpMcuAlgo::OtpMcuAlgo;
    ~MX10FMAXD() override;

protected:
    std::unique_ptr<P8xCxxx_HDWInterface> MakePins(uint16_t variant) override;
    bool HoldsP2_6() const override { return true; }
    void CheckSignature() override;
    uint8_t ReadDataByte(unsigned long adr) override;
    void VerifyDataByte(unsigned long adr, bool load, uint8_t byte) override;
    void ProgrDataByte(unsigned long adr, uint8_t byte) override;
    const Modes& ModeWords() const override;
    void SetDeviceMode(uint16_t word) override;

private:
    MX10FMAXD_HDWInterface& Pins() const { return static_cast<MX10FMAXD_HDWInterface&>(*mpPins); }
};

QRN_MCU_NAMESPACE_END
