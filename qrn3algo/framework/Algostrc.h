// Configuration records: every record type, its identity and stored size, and
// AlgoStrC, which stamps a record's header from its static type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "AlgostrcBase.h"
#include "AlgostrcMcu.h"
#include "AlgostrcMem.h"
#include "AlgostrcUni.h"

typedef int BOOL;

inline constexpr std::size_t kCfgIdentityCount = 48; // entry 0 names no type

// Stored size by identity number (entry 0 is 40 and names no type; 47 is the
// PM16 record, which the original set of 46 left without an identity).
// clang-format off
inline constexpr uint16_t CfgStructSizeTable[kCfgIdentityCount] = {
    40,                                             // 0: no type
    84,   100,  104,  108,  128,  116,  104,  276,  // 1-8
    200,  416,  392,  212,  208,  220,  284,  88,   // 9-16
    112,  204,  220,  508,  188,  228,  116,  104,  // 17-24
    128,  1660, 232,  2676, 2844, 204,  2940, 2984, // 25-32
    2812, 2804, 2800, 1704, 2796, 332,  288,  280,  // 33-40
    5620, 236,  256,  296,  104,  320,              // 41-46
    1704,                                           // 47: PM16
};
// clang-format on

inline constexpr uint16_t kMaxCfgStructSize = 5620;

constexpr uint16_t LargestStoredCfgSize()
{
    uint16_t largest = 0;
    for (uint16_t size : CfgStructSizeTable)
        largest = size > largest ? size : largest;
    return largest;
}
static_assert(LargestStoredCfgSize() == kMaxCfgStructSize);

// Identity of a record type; types without a row have none.
template <class T>
struct CfgIdentity {
    static constexpr bool known = false;
};

// Record type of an identity number.
template <uint32_t Ident>
struct CfgTypeOf;

#define QRN_CFG_IDENTITY(Type, IdentNo, StoredSize) \
    template <> \
    struct CfgIdentity<Type> { \
        static constexpr bool known = true; \
        static constexpr uint32_t ident = IdentNo; \
        static constexpr uint16_t size = StoredSize; \
    }; \
    template <> \
    struct CfgTypeOf<IdentNo> { \
        using type = Type; \
    }; \
    static_assert(sizeof(Type) == (StoredSize), #Type); \
    static_assert(CfgStructSizeTable[IdentNo] == (StoredSize), #Type); \
    static_assert((StoredSize) <= kMaxCfgStructSize, #Type);

QRN_CFG_IDENTITY(BASE_PARAM_STRUCT, 1, 84)
QRN_CFG_IDENTITY(GalBC_CFG_STRUCT, 2, 100)
QRN_CFG_IDENTITY(EP_CFG_STRUCT, 3, 104)
QRN_CFG_IDENTITY(EP2_CFG_STRUCT, 4, 108)
QRN_CFG_IDENTITY(EP3_CFG_STRUCT, 5, 128)
QRN_CFG_IDENTITY(PIC16C5X_CFG_STRUCT, 6, 116)
QRN_CFG_IDENTITY(PALCE_CFG_STRUCT, 7, 104)
QRN_CFG_IDENTITY(I_BaseClass2_CFG_STRUCT, 8, 276)
QRN_CFG_IDENTITY(I_BaseClass_CFG_STRUCT, 9, 200)
QRN_CFG_IDENTITY(AVR_CFG_STRUCT, 10, 416)
QRN_CFG_IDENTITY(P8xCxxx_CFG_STRUCT, 11, 392)
QRN_CFG_IDENTITY(PH89CxxP_CFG_STRUCT, 12, 212)
QRN_CFG_IDENTITY(I28FxxxP_CFG_STRUCT, 13, 208)
QRN_CFG_IDENTITY(MX26CxxxP_CFG_STRUCT, 14, 220)
QRN_CFG_IDENTITY(PH89C51RX_CFG_STRUCT, 15, 284)
QRN_CFG_IDENTITY(CyPalce_CFG_STRUCT, 16, 88)
QRN_CFG_IDENTITY(MicCntrl_CFG_STRUCT, 17, 112)
QRN_CFG_IDENTITY(St93_CFG_STRUCT, 18, 204)
QRN_CFG_IDENTITY(St24_25_CFG_STRUCT, 19, 220)
QRN_CFG_IDENTITY(St24_25_Seq_CFG_STRUCT, 20, 508)
QRN_CFG_IDENTITY(FlBC_CFG_STRUCT, 21, 188)
QRN_CFG_IDENTITY(Pic16C6x_CFG_STRUCT, 22, 228)
QRN_CFG_IDENTITY(Ser37LVxx_CFG_STRUCT, 23, 116)
QRN_CFG_IDENTITY(Zeropower_CFG_STRUCT, 24, 104)
QRN_CFG_IDENTITY(SXx8AC_CFG_STRUCT, 25, 128)
QRN_CFG_IDENTITY(UC_CFG_STRUCT, 26, 1660)
QRN_CFG_IDENTITY(Pic16C8x_CFG_STRUCT, 27, 232)
QRN_CFG_IDENTITY(XX_CFG_STRUCT, 28, 2676)
QRN_CFG_IDENTITY(XX_Q4CFG_STRUCT, 29, 2844)
QRN_CFG_IDENTITY(PHILIPS_CFG_STRUCT, 30, 204)
QRN_CFG_IDENTITY(ST62Txx_Q3CFG_STRUCT, 31, 2940)
QRN_CFG_IDENTITY(ST62Txx_Q4CFG_STRUCT, 32, 2984)
QRN_CFG_IDENTITY(W78Exxx_CFG_STRUCT, 33, 2812)
QRN_CFG_IDENTITY(T89C51Rx2_CFG_STRUCT, 34, 2804)
QRN_CFG_IDENTITY(AT89C51RC_CFG_STRUCT, 35, 2800)
QRN_CFG_IDENTITY(Q4UC_CFG_STRUCT, 36, 1704)
QRN_CFG_IDENTITY(XX_Q3CFG_STRUCT, 37, 2796)
QRN_CFG_IDENTITY(T89C51_CFG_STRUCT, 38, 332)
QRN_CFG_IDENTITY(T87C5101_CFG_STRUCT, 39, 288)
QRN_CFG_IDENTITY(CY7C63xxx_CFG_STRUCT, 40, 280)
QRN_CFG_IDENTITY(MB90F_CFG_STRUCT, 41, 5620)
QRN_CFG_IDENTITY(Ser24C65_CFG_STRUCT, 42, 236)
QRN_CFG_IDENTITY(Pic18xxx_CFG_STRUCT, 43, 256)
QRN_CFG_IDENTITY(Pic18Fxxx_CFG_STRUCT, 44, 296)
QRN_CFG_IDENTITY(Gal4_GAL_CFG_STRUCT, 45, 104)
QRN_CFG_IDENTITY(Pic16F_Univ_CFG_STRUCT, 46, 320)
// Not in the original set of 46: gives the PM16 record a stamp of its own so
// that its algorithm can load.
QRN_CFG_IDENTITY(PM16_CFG_STRUCT, 47, 1704)

#undef QRN_CFG_IDENTITY

namespace cfg_detail {
// Entry i: a record stamped with identity i can be read as a T (i names T or a type derived
// from it). Entry 0, the unstamped record, never can.
template <class T, std::size_t... I>
constexpr std::array<bool, kCfgIdentityCount> ReadableAs(std::index_sequence<I...>)
{
    return {false, std::is_base_of_v<T, typename CfgTypeOf<I + 1>::type>...};
}

template <std::size_t... I>
constexpr std::array<std::array<bool, kCfgIdentityCount>, kCfgIdentityCount>
ReadableTable(std::index_sequence<I...> seq)
{
    return {std::array<bool, kCfgIdentityCount>{}, ReadableAs<typename CfgTypeOf<I + 1>::type>(seq)...};
}

inline constexpr auto kReadable = ReadableTable(std::make_index_sequence<kCfgIdentityCount - 1>());
} // namespace cfg_detail

// True when a record stamped with ident can be read as a T: the stamp names T or a type
// derived from T. An unstamped record (0) or an unknown stamp is none.
template <class T>
constexpr bool CfgRecordIs(uint32_t ident)
{
    constexpr auto readable = cfg_detail::ReadableAs<T>(std::make_index_sequence<kCfgIdentityCount - 1>());
    return ident < readable.size() && readable[ident];
}

// The same by identity numbers: a record stamped stamped can be read as the type of asIdent.
constexpr bool CfgIdentReadableAs(uint32_t stamped, uint32_t asIdent)
{
    return stamped < kCfgIdentityCount && asIdent < kCfgIdentityCount && cfg_detail::kReadable[asIdent][stamped];
}

// The record as a T when its stamp says it is one (or a type derived from T); null for no
// record, an unstamped record or a record of another type.
template <class T>
T* CfgRecordAs(void* record)
{
    if (record == nullptr || !CfgRecordIs<T>(static_cast<const ALGO_STRUCT_IDENT*>(record)->Ident))
        return nullptr;
    return static_cast<T*>(record);
}

// Size of the record buffer that holds any record (5620).
unsigned int GetMaxCfgStructSize();

// Stamps the header of one record from its static type T.
template <class T>
class AlgoStrC {
public:
    AlgoStrC() = default;
    explicit AlgoStrC(T* record) : strc(record) {}

    // Writes Ident and Size of T into the record; 0 when T has no identity
    // or there is no record.
    BOOL SetIdent()
    {
        if constexpr (CfgIdentity<T>::known) {
            if (strc == nullptr)
                return 0;
            strc->Ident = CfgIdentity<T>::ident;
            strc->Size = CfgIdentity<T>::size;
            return 1;
        } else {
            return 0;
        }
    }

    // The largest stored size of the table.
    static unsigned short GetMaxStrcSize();

    T* strc = nullptr;
};

unsigned short GetMaxStoredCfgSize();

template <class T>
unsigned short AlgoStrC<T>::GetMaxStrcSize()
{
    return GetMaxStoredCfgSize();
}
