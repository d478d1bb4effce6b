// The interface data record InterfaceDat, the mode switch KH and the hardware error list.
#pragma once

#include <cstdint>

class tQRNBasicIO_LPT;

// Port, port timing, directories, programmer type and hardware API of the programmer link.
struct DAT_TAG {
    uint16_t PortAdr = 0;
    int32_t LoadBattFlag = 0;
    uint16_t PortAdrErrorFlag = 0;
    uint32_t BusyTimeOutCount = 0;
    int16_t LptParamValid = 0;
    int16_t LptDelay = 0;
    int16_t BusyDelay = 0;
    int16_t SafetyMargin = 0;
    const char* AppDir = nullptr;
    const char* HdwDir = nullptr;
    const char* KernelDir = nullptr;
    int16_t QuarnDeviceHdw = 0;
    int16_t HdwApi = 0;

    DAT_TAG() { Reset(); }
    // Programmer type 0, hardware API 1.
    void Reset();
    void SetQuarnDeviceHdw(short type) { QuarnDeviceHdw = type; }
    short GetQuarnDeviceHdw() const { return QuarnDeviceHdw; }
    void SetHdwApi(short api) { HdwApi = api; }
    short GetHdwApi() const { return HdwApi; }
};

extern DAT_TAG InterfaceDat;

// First byte: kernel-driver mode (0 direct port). Second word: the open driver access object.
struct TAG_KH {
    uint8_t KernelMode;
    tQRNBasicIO_LPT* aIO;
};
extern TAG_KH KH;

// Hardware error list: the last codes 2001-2036 since the programmer control emptied it.
inline constexpr int kHdwErrorListSize = 10;
extern int32_t GlobelErrorId[kHdwErrorListSize];
extern int32_t GlobelErrorCount;

// Records a hardware error code; a full list keeps its first nine and overwrites the tenth.
void ErrFkt(int code);
