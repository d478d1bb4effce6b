// Pin interface of the Q4 PEEL algorithms: supplies (VCCP on VCP2, the edit voltage on VCP1),
// the address latch, high address, mode, direction and pulse-polarity lines, and single bytes
// moved in and out of the device with timed strobes. One class per socket wiring gives the pin
// configuration; the PA7024's has its own high-address lines.
#pragma once

#include <cstdint>

#include "GalHdwInterface.h"

class AlgoDataCtrlManager;
class Q4Hdw;
struct Gal4_GAL_CFG_STRUCT;

namespace q4 {

class GAL_ICTHDWInterface {
public:
    explicit GAL_ICTHDWInterface(Q4Hdw* hardware);
    // Powers the socket down when it was initialised.
    virtual ~GAL_ICTHDWInterface();
    GAL_ICTHDWInterface(const GAL_ICTHDWInterface&) = delete;
    GAL_ICTHDWInterface& operator=(const GAL_ICTHDWInterface&) = delete;

    virtual void ConfigLogicPins() = 0;
    virtual unsigned char ReadByte(unsigned short address);
    // One byte written with one strobe: 0, or -1 when the strobe times out.
    virtual int WriteByte(unsigned short address, unsigned char data);
    virtual void SetAdrHigh(unsigned char value);

    void Initialize(const Gal4_GAL_CFG_STRUCT* config);
    bool Initialised() const { return mInitialised != 0; }
    void SetCancelSource(const AlgoDataCtrlManager* manager) { mCancel = manager; }
    void SetVccp(float volts);
    void SetVedit(float volts);
    void SetVcomp(float volts);
    void SetVls(float volts);
    void EnableOeVCCP();
    void DisableOeVCCP();
    void EnableOeVedit();
    void DisableOeVedit();
    void EnableOeGND();
    void DisableOeGND();
    void SetTDdelay(float milliseconds) { mStepMs = milliseconds; }
    void SelectPgmImpPin(unsigned short n);
    void SetPgmImpLOW_Activ();
    void SetPgmImpHIGH_Activ();
    void SetALE_H();
    void SetALE_L();
    void SetDIR();
    void ResetDIR();
    void SetDirComp();
    void SetDirLS();
    void SetEndo();
    void ResetEndo();
    void SetModePins(short pattern);
    void SetOut(unsigned char value);
    unsigned char ReadOut();
    void InitSTRPuls(unsigned long microseconds);
    // One strobe of the loaded width: 0, or -1 when the busy line stays up past 2000 ms or the
    // action is cancelled. Pulses beyond the 16-bit timer are timed by the host.
    int DoSTRPuls();
    void SetReadbackChannel(unsigned char channel);
    bool Busy();

protected:
    void Step();

    uint8_t mInitialised = 0;
    Q4Hdw* pHdw;
    float mStepMs = 0;
    PldStrobe mStrobe;
    const AlgoDataCtrlManager* mCancel = nullptr;
};

class GAL_ICT18CV8HDWInterface final : public GAL_ICTHDWInterface {
public:
    using GAL_ICTHDWInterface::GAL_ICTHDWInterface;
    void ConfigLogicPins() override;
};

class GAL_ICT22CV10HDWInterface final : public GAL_ICTHDWInterface {
public:
    using GAL_ICTHDWInterface::GAL_ICTHDWInterface;
    void ConfigLogicPins() override;
};

class GAL_ICTPA7024HDWInterface final : public GAL_ICTHDWInterface {
public:
    using GAL_ICTHDWInterface::GAL_ICTHDWInterface;
    void ConfigLogicPins() override;
    // Bits 0-3 on L1 Q60, Q61, Q70, Q71; L1 Q51 is left alone.
    void SetAdrHigh(unsigned char value) override;
};

} // namespace q4
