// Argument loader: turns a device's argument text into its configuration
// record by the algorithm number, through one family loader per number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "AlgoData.h"
#include "Algostrc.h"
#include "ArgScanner.h"

class GCLoadArguments;

using ArgLoaderFn = unsigned (GCLoadArguments::*)(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
// Device-table step run after a loader succeeded.
using ArgTableStep = unsigned (*)(TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);

// The loader reads DataWidth from the text; widths below 8 are refused.
inline constexpr uint8_t kArgWidthFromText = 1;

// Identity of the record type a loader stamps, for the dispatch rows.
template <class Rec>
inline constexpr uint32_t kStamps = CfgIdentity<Rec>::ident;

// One row of the dispatch table: the numbers first..last run loader, which stamps the
// record as the type of identity record.
struct ArgLoaderEntry {
    uint16_t first;
    uint16_t last;
    ArgLoaderFn loader;
    ArgTableStep tableStep;
    uint8_t flags;
    uint32_t record;
};

// The dispatch row of number, or null when no loader serves it.
const ArgLoaderEntry* FindArgLoaderEntry(unsigned short number);

// Rows of the memory, PLD, serial, AVR, PIC and SX families.
const ArgLoaderEntry* GetMemLoaderEntries(std::size_t& count);
// Rows of the microcontroller and universal families (LoaderEntriesMcu.cpp).
const ArgLoaderEntry* GetMcuLoaderEntries(std::size_t& count);

// Numbers that no loader serves, as inclusive ranges.
struct ArgNumberRange {
    uint16_t first;
    uint16_t last;
};
std::span<const ArgNumberRange> NumbersWithoutLoader();

class GCLoadArguments {
public:
    GCLoadArguments() = default;
    virtual ~GCLoadArguments() = default;

    // Runs the loader of number; 1 on success, 0 on failure. A failed load
    // leaves the record buffer and ui as they were and sets GetLastError().
    unsigned LoadArguments(unsigned short number, char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);

    // Reads the common head (kinds 1-4); on success cursor is the rest.
    unsigned LoadBaseArguments(unsigned short kind, char*& cursor, char* text, void* target);

    // Why the last load failed ("" after a success).
    const std::string& GetLastError() const { return mLastError; }

    // ---- helpers for the family loaders ----
    // Scans text and accepts exactly want items; else records why not.
    template <class... Dest>
    bool ScanItems(const char* text, const char* format, int want, Dest&&... dests)
    {
        const ScanDest list[] = {ScanDest(dests)..., ScanDest()};
        return ScanExactly(text, format, want, std::span<const ScanDest>(list, sizeof...(Dest)));
    }
    bool ScanExactly(const char* text, const char* format, int want, std::span<const ScanDest> dests);
    void SetLoadError(const std::string& why);
    // Milliseconds, or microseconds when negative, to microseconds.
    static uint32_t TimeToMicros(int32_t t)
    {
        return t >= 0 ? static_cast<uint32_t>(t) * 1000u : 0u - static_cast<uint32_t>(t);
    }
    // The record a loader fills; its stamp comes last, so nothing can be checked yet.
    template <class T>
    static T* Record(TAG_DEVICE_PARA* dev)
    {
        static_assert(sizeof(T) <= kMaxCfgStructSize, "a record fits the record buffer");
        return static_cast<T*>(dev->CfgStruct);
    }
    // The record after its loader stamped it, as a T when the stamp says it is one; else null.
    template <class T>
    static T* StampedRecord(TAG_DEVICE_PARA* dev)
    {
        return dev != nullptr ? CfgRecordAs<T>(dev->CfgStruct) : nullptr;
    }

    // ---- EPROM and flash ----
    unsigned LoadArg_ALGO_M27C1024(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_M27C256B(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_M27C64A(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_M27128A(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_AM27C512(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LaodArg_ALGO_M27C1001(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_NEP(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_M27C5XX_8XX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_W27E(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_XX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_FlStd(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_FlP(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_FlB(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_FlStd328_2(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_FlP32B1(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_FlB32E(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_I28FxxxP(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_MX26C(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_HN28F101(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_SXx8AC(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);

    // ---- PLD ----
    unsigned LoadArg_ALGO_GAL(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_ATF22V10CZ(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_Q4_ALGO_GAL_LV(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PALCE(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PALCE22_26(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_CYPALCE_X(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);

    // ---- serial memories and timekeepers ----
    unsigned LoadArg_ALGO_ST93(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_ST24_25(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_SER24C65(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_ST24_SEQ(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_ST93_SEQ(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_SER_SPI(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_ST24_SEQ2(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_17CXX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_XC17(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_ZEROPOWER(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_59CXX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_AT90SxxS(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);

    // ---- AVR ----
    unsigned LoadArg_ALGO_AT90S1200(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_AT90S2333(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_ATx1(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ATmegaSPI(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_ATmega163(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_AT89_SPI(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_AVR(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_Q4_ALGO_AVR_SPI(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);

    // ---- PIC ----
    unsigned LoadArg_ALGO_PIC12C(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PIC12F(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PIC14000(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PIC16X_17(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PIC16C8x(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PIC16F_Univ(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PIC18XXX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PIC18FXXX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PIC16C54(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PIC16C66x(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PIC16C433(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);

    // ---- microcontroller and universal families (defined with their rows) ----
    unsigned LoadArg_MicCntrl(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_AT89C1051(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_MCU87XTPULSE(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_W78C51(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_MCUP87C5X(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_AT87F51RC(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PH89CxxP(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_PH89C51RX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_P87LPC762(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_P8xCxxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_GMS97C1051(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_Z8PE003(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_mb91f36x(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_Q4_ALGO_Z8(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_Q4_ALGO_8051(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_Q4_ALGO_I8748(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_Q4_ALGO_P89C51Rx2(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_Q4_ALGO_Z86(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_W78Exxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_T89C51xx2(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_AT89C51RC(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_P89C5xB(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_DS89C420(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_IS89C54(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_IS89C51(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_P89C5xX2(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_DSX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_Q4_ALGO_ST62T(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_T89C51(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_T87C5101(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_AT89Sxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_CY7C63xxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_MB90Fxxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_MB91Fxxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_MB90FxxxSer(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_ALGO_Q3UClass(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_Q4_ALGO_UClass(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned LoadArg_Q4_ALGO_PM16(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);

private:
    unsigned Dispatch(unsigned short number, char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned EpromSet(const char* format, char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    enum class AvrSixthItem { None, PageSize, ClockTime };
    unsigned AvrHeadKind1(AvrSixthItem sixth, char* text, TAG_DEVICE_PARA* dev);
    unsigned GalShaped(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned Mx26Loader(bool hnWrite, char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
    unsigned Pic12Loader(uint32_t extraAvail, char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);

    std::string mLastError;
    unsigned short mNumber = 0;
    int mDepth = 0;
};
