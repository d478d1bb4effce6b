// Address walk over the current buffer range for a set of devices that share one buffer
// word (two byte-wide devices side by side in a 16-bit buffer, and so on).
#pragma once

#include <cstdint>

#include "AlgoData.h"

class AlgoDataCtrlManager;

// Buffer bytes per device word, device set and lane step for a device width and a buffer
// width; all 0 for a pair that is not supported.
struct DeviceSetLayout {
    uint8_t AdrStep;
    uint8_t EpSet;
    uint8_t LaneStep;
};
DeviceSetLayout LayoutFor(unsigned dataWidth, unsigned bufWidth);

// The device-set byte: high nibble the current device (from 1), low nibble the devices
// left including it; a low nibble of 0 ends the walk.
inline uint8_t NextDeviceSet(uint8_t epSet)
{
    return static_cast<uint8_t>((((epSet & 0xF0) + 0x10) & 0xF0) | ((epSet & 0x0F) - 1));
}
inline unsigned short DeviceNumber(uint8_t epSet)
{
    return (epSet & 0x0F) == 0 ? 0 : static_cast<unsigned short>(epSet >> 4);
}
inline unsigned short DeviceMax(uint8_t epSet)
{
    return static_cast<unsigned short>((epSet >> 4) + (epSet & 0x0F) - 1);
}

// Message ids of the walk checks.
inline constexpr short kMsgBufferOutsideRange = 2370;
inline constexpr short kMsgRangeBeyondDevice = 2371;

class AlgoAddressManager {
public:
    AlgoAddressManager() = default;
    virtual ~AlgoAddressManager() = default;
    virtual int SetNextAdr();
    virtual unsigned long GetEpAdr();
    virtual unsigned long ShowAdr(unsigned short granularity, unsigned long address);

    int Init(unsigned char dataWidth, unsigned long lastAddr, TAG_UI_ALGODATA_QRN3* ui, AlgoDataCtrlManager* manager);
    int Init();
    int ForceAdr(unsigned long address);
    unsigned long GetPufferAdr() const { return static_cast<uint32_t>(PufferAdr); }
    void SetEpAdr(unsigned long address);
    void SetPufferAdr(unsigned long address);
    unsigned short GetEpNumber() const;
    unsigned short GetEpMax() const;
    unsigned short GetEpRest() const { return EpSet & 0x0F; }
    unsigned short SetEpNumber(unsigned short n);
    void SetSinglNullMode();
    void FinishEpAction() { EpSet = 0; }
    unsigned long GetEpEndAdr() const;
    short CheckProcess();
    void SetProcessCode(short code) { ProcessCode = code; }

protected:
    // Leaves the current device: rewinds to the start in the next device's lane.
    void NextDevice();
    // AdrStep, EpSet and LaneStep from the widths; false for an unsupported pair.
    bool SetLayout();
    const TAG_BUFFER_RANGE* CurrentRange() const;

    AlgoDataCtrlManager* pCtrlManager = nullptr;
    TAG_UI_ALGODATA_QRN3* pUiData = nullptr;
    uint8_t DataWidth = 0;
    int32_t LastAddr = 0;
    int32_t EpAdr = 0;
    int32_t PufferAdr = 0;
    int32_t EpStart = 0;
    int32_t PufferStart = 0;
    int32_t EpEndCopy = 0;
    int32_t PufferEnd = 0;
    uint8_t AdrStep = 0;
    uint8_t EpSet = 0;
    uint8_t LaneStep = 0;
    uint8_t AdrFlags = 0;
    int16_t ProcessCode = 0;
};

// The walk as the microcontroller families call it.
class AlgoAddressManagerEx : public AlgoAddressManager {
public:
    int SetNextAddr() { return SetNextAdr(); }
    unsigned long GetDevAddr() { return GetEpAdr(); }
    unsigned long GetBufAddr() const { return GetPufferAdr(); }
    unsigned long ShowAddr(unsigned short granularity, unsigned long address) { return ShowAdr(granularity, address); }
    int ForceAddrAt(unsigned long address);
};
