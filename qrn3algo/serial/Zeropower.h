// Zero-power SRAM modules (battery-backed static RAM in 32-, 34- or 36-pin packages): a plain
// write cycle per byte with a pulse on the write-enable pin, a power sequence with configurable
// waits and an optional power-down level, and the package's mapping of device address bits
// onto the programmer's address lines.
#pragma once

#include <cstdint>

#include "AlgoBaseEp.h"
#include "Algostrc.h"

class Hdw;

class Zeropower : public AlgoBaseEp {
public:
    using Record = Zeropower_CFG_STRUCT;

    Zeropower(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    // A byte-wide record of a package the socket wires (32, 34 or 36 pins) with its
    // write-enable on pin 29 or 33.
    bool RecordFits() const override;
    short Read(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Erase() override;

    // The programmer's address lines for a device address.
    uint32_t AddressLines(uint32_t address) const;
    void SetAdress(uint32_t address);
    void AccessSetup();
    void AfterAccessCleanup();
    short ReadAction(unsigned char* buffer, unsigned short mode);
    short WriteAction(unsigned char* buffer, unsigned short mode);

private:
    Zeropower_CFG_STRUCT* Rec() const { return CfgRecordAs<Zeropower_CFG_STRUCT>(pCfg); }
    uint16_t BlankValue() const { return Rec()->ZpDataWord; }
    uint16_t PinCount() const { return Rec()->ZpWordA; }
    uint16_t WePin() const { return Rec()->ZpWordB; }
    void WritePulse();
    // Writes and then reads back in a power cycle of its own: 0 or -1.
    short WriteThenCheck(unsigned char* buffer, unsigned short writeMode, unsigned short checkMode);

    uint32_t mFixedLines = 0;
    Hdw* mpHdw = nullptr;
    void* mpCfg = nullptr;
};
