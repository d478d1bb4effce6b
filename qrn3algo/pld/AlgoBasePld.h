// Base of every Q3 PLD algorithm: one device with one fuse map (JedecIo.h) in place of the
// address walk, the fuse-map helpers, and the two hooks that convert between the device's rows
// and a fuse map.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgoBase.h"
#include "Algostrc.h"
#include "JedecIo.h"

class Hdw;

// Message ids the PLD families post or record.
namespace galmsg {
inline constexpr uint16_t kEraseBlankCheck = 2353;
inline constexpr uint16_t kVerifyAfterProgram = 2354;
inline constexpr uint16_t kProgramSecurity = 2355;
inline constexpr uint16_t kPesRejected = 2361;
inline constexpr uint16_t kFuseMapOutside = 2328;
inline constexpr uint16_t kSecured = 2596;
} // namespace galmsg

// Results of the PLD actions.
inline constexpr short kGalOk = 0;
inline constexpr short kGalFailed = -1;      // time-out, mismatch, not blank, wrong maker
inline constexpr short kGalWrongType = -2;   // device type code not accepted
inline constexpr short kGalUnknownAlgo = -3; // algorithm code or PES field not known

// Result of the fuse-map searches when a map cannot be allocated (distinct from a fuse number
// and from -1, "none").
inline constexpr long kFuseMapNoMemory = -2;

class AlgoBasePld : public AlgoBase {
public:
    AlgoBasePld(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~AlgoBasePld() override = default;

    using AlgoBase::GetJedec;
    using AlgoBase::Read;
    using AlgoBase::SetJedec;

    // The family's read of the map, then the byte behind the fuses (the security fuse, bit 0 as
    // a fuse): as the device shows it, or not programmed where the device cannot show it.
    short Read() override;

    // Refuses a device whose record is missing, whose fuse count is below the family's or
    // beyond the accessor's range, or whose buffer does not hold the family's fuses.
    int Init() override;
    short CheckProcess() override { return 0; }
    unsigned short GetEpMax() override { return 1; }
    unsigned short GetEpNumber() override { return EpNumber; }
    unsigned short SetEpNumber(unsigned short n) override { return EpNumber = n; }
    void SetSinglNullMode() override { SetEpNumber(1); }
    int SetNextAdr() override { return 0; }
    unsigned long GetPufferAdr() override { return 0; }
    unsigned long GetEpAdr() override { return 0; }
    unsigned long GetEpEndAdr() override { return 0; }

    // The rows last read into map, and map into the rows; nothing here.
    virtual void SetJedec(unsigned char*) {}
    virtual void GetJedec(unsigned char*) {}
    // A fuse map of MapSize() bytes filled with the empty value; null when it cannot be had.
    virtual FuseMapPtr MakeEmptyBuffer();

    // First fuse from first below the fuse count whose bit 0 differs; -1 when all agree.
    long CompareBuffer(const unsigned char* a, const unsigned char* b, unsigned long first) const;
    // First fuse where the rows held differ from expected (recorded in the error block); -1
    // when none; kFuseMapNoMemory without a map to compare in.
    long GetWrongFuseNum(const unsigned char* expected);
    // First fuse where the rows held differ from an empty map; -1 when blank; kFuseMapNoMemory.
    long GetNotEmptyFuse();

    // The record's fuse count (byte 12) and empty value (byte 88).
    uint32_t FuseCount() const;
    unsigned char EmptyValue() const;
    // Fuses the family reaches: its highest fuse number + 1.
    virtual uint32_t FusesNeeded() const { return 1; }
    // The least fuse count a definition line may give the family.
    virtual uint32_t MinFuseCount() const { return FusesNeeded(); }
    // Bytes of every map the algorithm allocates: at least the family's fuses.
    std::size_t MapSize() const;
    // Binds map for an action: the device's buffer (as long as it is) or a map of MapSize().
    int BindMap(unsigned char* map);

protected:
    // Whether the last read saw the security fuse programmed (false: it cannot be seen).
    virtual bool SecurityRead() const { return false; }
    // The first byte behind the family's fuses: the fuse count (a family whose record gives its
    // last fuse has none behind them in its buffer).
    virtual uint32_t FusesEnd() const { return FuseCount(); }
    // The record read as the PLD record type its loader stamped (null when none).
    const BASE_PARAM_STRUCT* PldCfg() const;

    void WaitMs(unsigned long ms);
    // One step of the family's line timing.
    virtual void StepWait() {}
    // The 22V10-type edit mode: entry with the edit pin ramped to vpp and Vcc to vcc, exit
    // from the edit pin at vpp; and the edit pin cycled from low to vpp that clears the
    // security latch.
    void SerialEditEntry(float vcc, float vpp, unsigned long settleMs);
    void SerialEditExit(float vpp);
    void EditPinCycle(float low, float vpp);
    // Ramps VCP1 or VCP2 to v and then sets v itself: a ramp starts at DAC step 41 and so
    // leaves a lower target (the 5 V of a device supply) unset.
    void RampVcp1(float v);
    void RampVcp2(float v);
    // Loads the pulse timer for a pulse of us microseconds. A pulse longer than the timer holds
    // runs as several equal pulses back to back.
    void LoadPulse(uint32_t us);
    // Starts the loaded pulse (all its parts) and waits for its end: false on a time-out or
    // cancel.
    bool PulseAndAwait();
    // Waits while read-back channel 6 shows a running pulse: false after 2000 ms or on cancel.
    bool AwaitPulse();
    bool Cancelled();
    // The selected read-back signal as 0 or 1.
    uint8_t BusyBit();
    // Fails an action whose fuse map access was refused.
    short FailMap();
    // Compares fuse of the bound map with the state read from the device: 0 when equal; else
    // -1 with the fuse, the expected and the read state and code 1 in the error block.
    short VerifyFuse(long fuse, uint8_t read);

    Hdw* pHdw = nullptr;
    unsigned short EpNumber = 1;

private:
    uint16_t PulseParts = 1;
    uint32_t PartUs = 0;
};

inline constexpr uint64_t kPldPulseTimeOutMs = 2000;
