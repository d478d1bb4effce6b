// Base of every Q3 PLD algorithm: one device with one fuse map (JedecIo.h) in place of the
// address walk, the fuse-map helpers, and the two hooks that convert between the device's rows
// and a fuse map.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgoBase.h"
#include "Algostrc.h"
#include "JedecIo.h"

// Result of the fuse-map searches when a map cannot be allocated (distinct from a fuse number
// and from -1, "none").
inline constexpr long kFuseMapNoMemory = -2;

class AlgoBasePld : public AlgoBase {
public:
    AlgoBasePld(Hdw *hdw, TAG_DEVICE_PARA *devicePara, TAG_UI_ALGODATA_QRN3 *ui);
    ~AlgoBasePld() override = default;

    using AlgoBase::GetJedec;
    using AlgoBase::SetJedec;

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
    virtual void SetJedec(unsigned char *) {}
    virtual void GetJedec(unsigned char *) {}
    // A fuse map of MapSize() bytes filled with the empty value; null when it cannot be had.
    virtual FuseMapPtr MakeEmptyBuffer();

    // First fuse from first below the fuse count whose bit 0 differs; -1 when all agree.
    long CompareBuffer(const unsigned char *a, const unsigned char *b, unsigned long first) const;
    // First fuse where the rows held differ from expected (recorded in the error block); -1
    // when none; kFuseMapNoMemory without a map to compare in.
    long GetWrongFuseNum(const unsigned char *expected);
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
    int BindMap(unsigned char *map);

protected:
    // The record read as the PLD record type its loader stamped (null when none).
    const BASE_PARAM_STRUCT *PldCfg() const;

    unsigned short EpNumber = 1;
};
