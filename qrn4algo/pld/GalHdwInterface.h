// Pin interfaces of the Q4 GAL algorithms: the programming signals of a GAL device (edit
// voltage on VCP1, supply Vccp on VCP2, serial clock and data, P/V, strobe) as operations of
// the Q4 hardware object. One class per socket wiring gives the pin map and the way a row
// address reaches the device (parallel on the data register, or shifted in serially).
#pragma once

#include <cstdint>
#include <span>

#include "UC4HDWInterface.h"

class AlgoDataCtrlManager;
class Q4Hdw;
struct Gal4_GAL_CFG_STRUCT;

namespace q4 {

// The longest pulse the 16-bit strobe timer holds (2 µs steps); longer ones the host times.
inline constexpr unsigned long kGalTimerMaxUs = 131070;
// A strobe whose busy line stays up longer than this fails.
inline constexpr uint64_t kGalStrobeTimeoutMs = 2000;

// The strobe of the PLD sockets: the pulse timer for a pulse it holds, the host beyond (the
// output held at its active level by the polarity line for the pulse's length).
class PldStrobe {
public:
    explicit PldStrobe(Q4Hdw* hardware) : pHdw(hardware) {}
    void Load(unsigned long microseconds);
    // One strobe: 0, or -1 when the busy line stays up past the time-out or on cancel.
    // holdActive and release switch the polarity line for a host-timed pulse.
    int Fire(void (Q4Hdw::*holdActive)(), void (Q4Hdw::*release)(), const AlgoDataCtrlManager* cancel);

private:
    Q4Hdw* pHdw;
    unsigned long mHostUs = 0;
    unsigned long mTimerUs = 0;
};

// Whether the action driving an interface is cancelled (null: never).
bool PldCancelled(const AlgoDataCtrlManager* cancel);
// The socket of an initialised interface powered down: both supplies 0 V, drivers and VCPs off.
void PowerDownPldSocket(Q4Hdw* hardware);
// The supplies an interface starts with: Vccp and the logic level at the record's Vcc, the
// comparator at 2.0 V.
void PowerUpPldSocket(Q4Hdw* hardware, const Gal4_GAL_CFG_STRUCT* record);

class GAL_HDWInterface {
public:
    explicit GAL_HDWInterface(Q4Hdw* hardware);
    // Powers the socket down when it was initialised.
    virtual ~GAL_HDWInterface();
    GAL_HDWInterface(const GAL_HDWInterface&) = delete;
    GAL_HDWInterface& operator=(const GAL_HDWInterface&) = delete;

    virtual void EnRAGout() {}
    virtual void DisRAGout() {}
    virtual void EnableOutPV() {}
    virtual void DisableOutPV() {}
    virtual void SetRag(short) {}
    // Loads the strobe timer; a pulse the timer cannot hold is timed by the host instead.
    virtual void InitSTRPuls(unsigned long microseconds);
    // One strobe of the loaded width: 0, or -1 when the busy line stays up past the time-out
    // or the action is cancelled.
    virtual int DoSTRPuls();
    virtual void ResetPessave() {}
    virtual void ResetArch() {}
    virtual void ResetBe() {}
    virtual void ResetClr() {}
    virtual void ResetAndBe() {}
    virtual void SetArch() {}
    virtual void SetPessave() {}
    virtual void SetBe() {}
    virtual void SetClr() {}
    virtual void SetAndBe() {}
    virtual void ConfigLogicPins() = 0;
    virtual void ConfigLogicPinsMode(short mode) = 0;

    void Initialize(const Gal4_GAL_CFG_STRUCT* record);
    bool Initialised() const { return mInitialised != 0; }
    // Cancel queries of the action driving the interface (null: none).
    void SetCancelSource(const AlgoDataCtrlManager* manager) { mCancel = manager; }

    void SetSclk();
    void ResetSclk();
    void SetSdin();
    void ResetSdin();
    void SetP_V();
    void ResetP_V();
    void ResetLvpp();
    void SetEnlvpp();
    void ResetEnlvpp();
    void SelectSTRImpPin(unsigned short n);
    void SetSTRImpLOW_Activ();
    void SetSTRImpHIGH_Activ();
    void EnableOPUP();
    void DisableOPUP();
    void EnableOP() { EnableOPUP(); }
    void DisableOP() { DisableOPUP(); }
    void EnableUP();
    void DisableUP();
    void EnableEnOutp();
    void DisableEnOutp();
    void SetDIR();
    void ResetDIR();
    void EnableDirComp() { SetDIR(); }
    void EnableDirLs() { ResetDIR(); }
    void SetDISC_VCP1_();
    void ResetDISC_VCP1_();
    void SetDISC_VCP2_();
    void ResetDISC_VCP2_();
    // A 20 ms pulse on the discharge line of the supply each names: Vccp is VCP2, the edit
    // voltage VCP1.
    void DisChargeVCCP();
    void DisChargeVedit();
    void SetVedit(float volts);
    void SetVccp(float volts);
    void SetVcomp(float volts);
    void SetVls(float volts);
    void EnableOeVedit();
    void DisableOeVedit();
    void EnableOeVCCP();
    void DisableOeVCCP();
    void EnableOeGND();
    void DisableOeGND();
    void LedBusyOn();
    void LedReadyOn();
    void SetReadbackChannel(unsigned char channel);
    bool Busy();
    void SetTDdelay(float milliseconds) { mTd = milliseconds; }
    float TDdelay() const { return mTd; }
    // Shifts n bits in (any non-zero byte is a 1), or out on read-back channel 10.
    void CLkDataOut(const unsigned char* bits, short n);
    void CLkDataIn(unsigned char* bits, short n);

protected:
    void WaitTd();
    // The pin map of ConfigLogicPins (mode 2: a new configuration), or some pins (mode 3).
    void SendPins(unsigned short mode, std::span<const PinRun> runs);
    // Serial row address: 6 bits, least significant first.
    void ShiftRowAddress(short row);

    Q4Hdw* pHdw;
    uint8_t mInitialised = 0;
    float mTd = 0;
    PldStrobe mStrobe;
    const AlgoDataCtrlManager* mCancel = nullptr;
};

// 16LV8 and 20LV8: the row address on the data register, clocked in by RagClk.
class GAL_ParallelRowHDWInterface : public GAL_HDWInterface {
public:
    using GAL_HDWInterface::GAL_HDWInterface;
    void EnRAGout() override;
    void DisRAGout() override;
    void EnableOutPV() override;
    void DisableOutPV() override;
    void SetRag(short row) override;
    void SetRagClk() { EnableEnOutp(); }
    void ResetRagClk() { DisableEnOutp(); }
    void ConfigLogicPins() override;
    void ConfigLogicPinsMode(short mode) override;

protected:
    // Pin map and modes 1-5 of the socket wiring.
    virtual std::span<const PinRun> PinMap() const = 0;
    virtual std::span<const PinRun> ModePins(short mode) const = 0;
};

class GAL_16LV8HDWInterface final : public GAL_ParallelRowHDWInterface {
public:
    using GAL_ParallelRowHDWInterface::GAL_ParallelRowHDWInterface;

protected:
    std::span<const PinRun> PinMap() const override;
    std::span<const PinRun> ModePins(short mode) const override;
};

class GAL_20LV8HDWInterface final : public GAL_ParallelRowHDWInterface {
public:
    using GAL_ParallelRowHDWInterface::GAL_ParallelRowHDWInterface;

protected:
    std::span<const PinRun> PinMap() const override;
    std::span<const PinRun> ModePins(short mode) const override;
};

// 18LV10 and the 24/28-pin devices: the row address shifted in, the architecture row and the
// erase functions by their own lines.
class GAL_18LV10HDWInterface : public GAL_HDWInterface {
public:
    using GAL_HDWInterface::GAL_HDWInterface;
    void SetRag(short row) override { ShiftRowAddress(row); }
    void ResetPessave() override;
    void ResetArch() override;
    void ResetBe() override;
    void ResetClr() override;
    void ResetAndBe() override;
    void SetArch() override;
    void SetPessave() override;
    void SetBe() override;
    void SetClr() override;
    void SetAndBe() override;
    void ConfigLogicPins() override;
    // Mode 1 sets the edit-mode pins; the 18LV10 redoes its map for any other mode, the
    // larger sockets change nothing.
    void ConfigLogicPinsMode(short mode) override;

protected:
    virtual std::span<const PinRun> PinMap() const;
    virtual std::span<const PinRun> Mode1Pins() const;
    virtual bool OtherModesRedoMap() const { return true; }
};

class GAL_22LV10HDWInterface : public GAL_18LV10HDWInterface {
public:
    using GAL_18LV10HDWInterface::GAL_18LV10HDWInterface;

protected:
    std::span<const PinRun> PinMap() const override;
    std::span<const PinRun> Mode1Pins() const override;
    bool OtherModesRedoMap() const override { return false; }
};

class GAL_20XV10HDWInterface final : public GAL_22LV10HDWInterface {
public:
    using GAL_22LV10HDWInterface::GAL_22LV10HDWInterface;

protected:
    std::span<const PinRun> PinMap() const override;
    std::span<const PinRun> Mode1Pins() const override;
};

class GAL_20RA10HDWInterface final : public GAL_22LV10HDWInterface {
public:
    using GAL_22LV10HDWInterface::GAL_22LV10HDWInterface;

protected:
    std::span<const PinRun> PinMap() const override;
};

class GAL_26LV12HDWInterface final : public GAL_22LV10HDWInterface {
public:
    using GAL_22LV10HDWInterface::GAL_22LV10HDWInterface;

protected:
    std::span<const PinRun> PinMap() const override;
    std::span<const PinRun> Mode1Pins() const override;
};

// The in-system 22V10: the serial lines of the 18LV10 type (clock, data, Clr as the mode line,
// strobe) reach the device on its own board; no socket pin is configured.
class GAL_isp22V10HDWInterface final : public GAL_18LV10HDWInterface {
public:
    using GAL_18LV10HDWInterface::GAL_18LV10HDWInterface;

protected:
    std::span<const PinRun> PinMap() const override { return {}; }
    std::span<const PinRun> Mode1Pins() const override { return {}; }
};

} // namespace q4
