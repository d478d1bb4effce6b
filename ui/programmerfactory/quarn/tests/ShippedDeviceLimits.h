#pragma once
// What the shipped-device sweep may not expect back from a device line: the bits and bytes of
// its buffer the device cannot hold (each with its reason), and the lines known to fail it.

#include <cstdint>
#include <string_view>
#include <vector>

namespace shipped {

// The generation a row applies to: both, or the line for the Q3 or the Q4 only.
enum Line : uint8_t { kAnyLine = 0, kQ3 = 1, kQ4 = 2 };

// Buffer bytes [begin, end) of a device line hold only the bits of held: hexadecimal byte masks
// repeated from begin ("FF3F": 14-bit words, low byte first). The data programmed has 0 in the
// other bits (bytes with no held bit keep what the selection left), and a Read gives back the held
// bits as programmed, the bits of own as the fitted chip model holds them, and the rest as reads
// states them (repeated the same way; "" is 0). Every byte is compared after every Read.
struct NotHeld {
    std::string_view device;
    Line line;
    uint32_t begin, end;
    std::string_view held;
    std::string_view reason;
    std::string_view reads = {};
    std::string_view own = {};
};

inline constexpr std::string_view kFuseByte = "one fuse a byte, in bit 0";
inline constexpr std::string_view kPastFuses =
    "the byte past the fuse map (the security fuse's place): the device cannot show its security fuse, a Read gives "
    "the line's empty value (1 for the GAL, ATF and PEEL lines, 0 for the PALCE)";
inline constexpr std::string_view kSecurityShown =
    "the byte past the fuse map: the security fuse as the register-kind part reads it (bit 0 as a fuse; the default "
    "actions leave it out, so it stays not programmed: the empty value)";
inline constexpr std::string_view kWord14 = "14-bit words";
inline constexpr std::string_view kWord12 = "12-bit words";
inline constexpr std::string_view kResetFuseRow =
    "the reset-polarity fuse row behind the data: the default actions leave it out (the loader selects the data "
    "alone); a Read shows the part's fuse, not programmed on a new part (0xFF)";
inline constexpr std::string_view kResetOption =
    "the reset option behind the data: the default actions leave it out (the loader selects the data alone); a Read "
    "shows the part's option";
inline constexpr std::string_view kReadOnlyRegisters =
    "registers C and D are read-only (interrupt flags, valid RAM and time): a Read gives them as the part holds them, "
    "C 0x00 (no flags) and D 0x80 (valid RAM and time)";
inline constexpr std::string_view kDs1687ReadOnly =
    "extended registers that are read-only (model and serial number, CRC, the VRT2 bit, reserved): a Read gives them "
    "as the part holds them";
inline constexpr std::string_view kDs1687Vrt2 =
    "extended control register 4A: bits 7-6 read-only (VRT2 set, INCR clear), bits 5-0 written and read back";
inline constexpr std::string_view kDs1687Reserved =
    "extended registers 0x4C and 0x4D: reserved, they cannot be written and a Read gives them as 0";
inline constexpr std::string_view kEncryptionKey =
    "the encryption key behind the code: it cannot be read back, a Read gives the erased value";
inline constexpr std::string_view kCalibration =
    "the calibration word or area: the default actions leave it out (only its option bit selects it); a Read gives "
    "it as the part holds it";
inline constexpr std::string_view kPicReserved =
    "words 0x2004-0x2006 (reserved, device ID): Program does not write them, a Read gives them as the part holds them";
inline constexpr std::string_view kNoProgramWord14 =
    "no program memory behind these words: a Read gives the erased 14-bit word 0x3FFF";
inline constexpr std::string_view kNoProgramWord12 =
    "no program memory behind these words: a Read gives the erased 12-bit word 0xFFF";
inline constexpr std::string_view kNoProgramWord16 =
    "no program memory behind these words: a Read gives the erased 16-bit word 0xFFFF";
inline constexpr std::string_view kNoProgramByte = "no memory behind these bytes: a Read gives the erased value 0xFF";
inline constexpr std::string_view kNoConfigWord =
    "no memory between the configuration word and the data EEPROM: a Read gives the erased 14-bit word 0x3FFF";
inline constexpr std::string_view kEepromByte = "8-bit data EEPROM, one byte a word";
inline constexpr std::string_view kPic18DeviceId =
    "DEVID1 and DEVID2: read-only, a Read gives them as the part holds them";
inline constexpr std::string_view kSecurityLeftOut =
    "the security fuse behind the fuse map: the default actions leave it out (the loaders select the array alone; "
    "Program logs it as left out); the device cannot show it, a Read gives the line's empty value";
inline constexpr std::string_view kSettingsLeftOut =
    "the security and high-endurance settings behind the memory: the default actions leave them out (Program logs "
    "them as left out); a Read gives them as the part holds them";
inline constexpr std::string_view kSxFuseX =
    "FUSEX: Program takes bit 6 alone from the buffer and keeps the part's other bits, bits 0-3 from its third word, "
    "which Erase writes back too; a Read gives the part's 12 bits";
inline constexpr std::string_view kSxThirdWord =
    "the third configuration word is read-only: a Read gives the part's 12 bits";
inline constexpr std::string_view kLpcLockRegister =
    "register 0xFD01 holds the lock bits in bits 7-6; its bits 5-0 are written and read as 1";
inline constexpr std::string_view kBelowMb90Flash =
    "no memory below the flash: the line's range is 0x70000-0x7FFFF of its 512 KiB buffer; a Read gives the erased "
    "value 0xFF";
inline constexpr std::string_view kBelowMb90F523Flash =
    "no memory below the flash: the device table's regions are 0x60000-0x7FFFF (a Read gives the erased value 0xFF)";
inline constexpr std::string_view kMb91EpromHalf =
    "the EPROM-line walk takes the first half of its range's words, as its layout formulas state; a Read gives the "
    "erased value 0xFF behind them";
inline constexpr std::string_view kPic12IdNibble =
    "ID words: the low 4 bits only (the part's advice; Program writes the low nibble, a Read gives it alone)";
inline constexpr std::string_view kPic12C5xxConfig =
    "configuration word: bits 11-5 unimplemented (MCLRE, CP, WDTE and FOSC in bits 4-0); Program writes them as 0, "
    "a Read gives them as the part holds them (1 on a new part)";
inline constexpr std::string_view kPic12FConfigHigh =
    "configuration word: bits 13-12 the band-gap calibration, which Program keeps from the part (a Read gives them "
    "as the part holds them), bits 11-9 unimplemented (read as 0)";
inline constexpr std::string_view kPic16C5xIdsLeftOut =
    "the ID words behind the program memory: the default actions leave them out (Program logs them as left out); a "
    "Read gives them as the part holds them";
inline constexpr std::string_view kPic18ConfigBits =
    "configuration bytes: the unimplemented bits read as 0 (CONFIG1L, 3L and 4H wholly)";
inline constexpr std::string_view kBootArrayLeftOut =
    "the boot array behind the code memory: the default actions leave it out (the loader selects the main array; "
    "Program logs it as left out); a Read gives it as the part holds it, erased on a new part";

// clang-format off
inline constexpr NotHeld kNotHeld[] = {
    {"PIC12C508A", kAnyLine, 0, 0x3FE, "FF0F", kWord12},
    {"PIC12C508A", kAnyLine, 0x3FE, 0x400, "", kCalibration, "", "FF0F"},
    {"PIC12C508A", kAnyLine, 0x400, 0x408, "0F00", kPic12IdNibble},
    {"PIC12C508A", kAnyLine, 0x408, 0x1FFE, "", kNoProgramWord12, "FF0F"},
    {"PIC12C508A", kAnyLine, 0x1FFE, 0x2000, "1F00", kPic12C5xxConfig, "", "E00F"},
    {"PIC16C54", kAnyLine, 0, 0x400, "FF0F", kWord12},
    {"PIC16C54", kAnyLine, 0x400, 0x408, "", kPic16C5xIdsLeftOut, "", "FF0F"},
    {"PIC16C54", kAnyLine, 0x408, 0x1FFE, "", kNoProgramWord12, "FF0F"},
    {"PIC16C54", kAnyLine, 0x1FFE, 0x2000, "FF0F", kWord12},
    {"SX28AC", kAnyLine, 0, 0x1002, "FF0F", kWord12},
    {"SX28AC", kAnyLine, 0x1002, 0x1004, "4000", kSxFuseX, "", "BF0F"},
    {"SX28AC", kAnyLine, 0x1004, 0x1006, "", kSxThirdWord, "", "FF0F"},
    {"PIC17C44", kAnyLine, 0x4000, 0x1FC00, "", kNoProgramWord16, "FF"},
    {"PIC16C62B", kAnyLine, 0, 0x1000, "FF3F", kWord14},
    {"PIC16C62B", kAnyLine, 0x1000, 0x4000, "", kNoProgramWord14, "FF3F"},
    {"PIC16C62B", kAnyLine, 0x4000, 0x4008, "FF3F", kWord14},
    {"PIC16C62B", kAnyLine, 0x4008, 0x400E, "", kPicReserved, "", "FF3F"},
    {"PIC16C62B", kAnyLine, 0x400E, 0x4010, "FF3F", kWord14},
    {"PIC16F84A", kAnyLine, 0, 0x800, "FF3F", kWord14},
    {"PIC16F84A", kAnyLine, 0x800, 0x4000, "", kNoProgramWord14, "FF3F"},
    {"PIC16F84A", kAnyLine, 0x4000, 0x4008, "FF3F", kWord14},
    {"PIC16F84A", kAnyLine, 0x4008, 0x400E, "", kPicReserved, "", "FF3F"},
    {"PIC16F84A", kAnyLine, 0x400E, 0x4010, "FF3F", kWord14},
    {"PIC16F84A", kAnyLine, 0x4010, 0x4200, "", kNoConfigWord, "FF3F"},
    {"PIC16F84A", kAnyLine, 0x4200, 0x4280, "FF00", kEepromByte},
    {"PIC16C66", kAnyLine, 0, 0x4000, "FF3F", kWord14},
    {"PIC16C66", kAnyLine, 0x4000, 0x4008, "FF3F", kWord14},
    {"PIC16C66", kAnyLine, 0x4008, 0x400E, "", kPicReserved, "", "FF3F"},
    {"PIC16C66", kAnyLine, 0x400E, 0x4010, "FF3F", kWord14},
    {"PIC16C717", kAnyLine, 0, 0x1000, "FF3F", kWord14},
    {"PIC16C717", kAnyLine, 0x1000, 0x4000, "", kNoProgramWord14, "FF3F"},
    {"PIC16C717", kAnyLine, 0x4000, 0x4008, "FF3F", kWord14},
    {"PIC16C717", kAnyLine, 0x4008, 0x400E, "", kPicReserved, "", "FF3F"},
    {"PIC16C717", kAnyLine, 0x400E, 0x4010, "FF3F", kWord14},
    {"PIC16F74", kAnyLine, 0, 0x2000, "FF3F", kWord14},
    {"PIC16F74", kAnyLine, 0x2000, 0x4000, "", kNoProgramWord14, "FF3F"},
    {"PIC16F74", kAnyLine, 0x4000, 0x4008, "FF3F", kWord14},
    {"PIC16F74", kAnyLine, 0x4008, 0x400E, "", kPicReserved, "", "FF3F"},
    {"PIC16F74", kAnyLine, 0x400E, 0x4010, "FF3F", kWord14},
    {"PIC16C433", kAnyLine, 0, 0xFFE, "FF3F", kWord14},
    {"PIC16C433", kAnyLine, 0xFFE, 0x1000, "", kCalibration, "", "FF3F"},
    {"PIC16C433", kAnyLine, 0x1000, 0x4000, "", kNoProgramWord14, "FF3F"},
    {"PIC16C433", kAnyLine, 0x4000, 0x4008, "FF3F", kWord14},
    {"PIC16C433", kAnyLine, 0x4008, 0x400E, "", kPicReserved, "", "FF3F"},
    {"PIC16C433", kAnyLine, 0x400E, 0x4010, "FF3F", kWord14},
    {"PIC16F877A", kAnyLine, 0, 0x4000, "FF3F", kWord14},
    {"PIC16F877A", kAnyLine, 0x4000, 0x4008, "FF3F", kWord14},
    {"PIC16F877A", kAnyLine, 0x4008, 0x400E, "", kPicReserved, "", "FF3F"},
    {"PIC16F877A", kAnyLine, 0x400E, 0x4010, "FF3F", kWord14},
    {"PIC16F877A", kAnyLine, 0x4010, 0x4200, "", kNoConfigWord, "FF3F"},
    {"PIC16F877A", kAnyLine, 0x4200, 0x4400, "FF00", kEepromByte},
    {"PIC16F628A", kAnyLine, 0, 0x1000, "FF3F", kWord14},
    {"PIC16F628A", kAnyLine, 0x1000, 0x4000, "", kNoProgramWord14, "FF3F"},
    {"PIC16F628A", kAnyLine, 0x4000, 0x4008, "FF3F", kWord14},
    {"PIC16F628A", kAnyLine, 0x4008, 0x400E, "", kPicReserved, "", "FF3F"},
    {"PIC16F628A", kAnyLine, 0x400E, 0x4010, "FF3F", kWord14},
    {"PIC16F628A", kAnyLine, 0x4010, 0x4200, "", kNoConfigWord, "FF3F"},
    {"PIC16F628A", kAnyLine, 0x4200, 0x4300, "FF00", kEepromByte},
    {"PIC12C671", kAnyLine, 0, 0x7FE, "FF3F", kWord14},
    {"PIC12C671", kAnyLine, 0x7FE, 0x800, "", kCalibration, "", "FF3F"},
    {"PIC12C671", kAnyLine, 0x800, 0x4000, "", kNoProgramWord14, "FF3F"},
    {"PIC12C671", kAnyLine, 0x4000, 0x4008, "FF3F", kWord14},
    {"PIC12C671", kAnyLine, 0x4008, 0x400E, "", kPicReserved, "", "FF3F"},
    {"PIC12C671", kAnyLine, 0x400E, 0x4010, "FF3F", kWord14},
    {"PIC12F629", kAnyLine, 0, 0x7FE, "FF3F", kWord14},
    {"PIC12F629", kAnyLine, 0x7FE, 0x800, "", kCalibration, "", "FF3F"},
    {"PIC12F629", kAnyLine, 0x800, 0x4000, "", kNoProgramWord14, "FF3F"},
    {"PIC12F629", kAnyLine, 0x4000, 0x4008, "FF3F", kWord14},
    {"PIC12F629", kAnyLine, 0x4008, 0x400E, "", kPicReserved, "", "FF3F"},
    {"PIC12F629", kAnyLine, 0x400E, 0x400F, "FF", kWord14},
    {"PIC12F629", kAnyLine, 0x400F, 0x4010, "01", kPic12FConfigHigh, "", "30"},
    {"PIC12F629", kAnyLine, 0x4010, 0x4200, "", kNoConfigWord, "FF3F"},
    {"PIC12F629", kAnyLine, 0x4200, 0x4300, "FF00", kEepromByte},
    {"PIC14000", kAnyLine, 0, 0x1F80, "FF3F", kWord14},
    {"PIC14000", kAnyLine, 0x1F80, 0x2000, "", kCalibration, "", "FF3F"},
    {"PIC14000", kAnyLine, 0x2000, 0x4000, "", kNoProgramWord14, "FF3F"},
    {"PIC14000", kAnyLine, 0x4000, 0x4008, "FF3F", kWord14},
    {"PIC14000", kAnyLine, 0x4008, 0x400E, "", kPicReserved, "", "FF3F"},
    {"PIC14000", kAnyLine, 0x400E, 0x4010, "FF3F", kWord14},
    {"PIC18F452", kAnyLine, 0x8000, 0x200000, "", kNoProgramByte, "FF"},
    {"PIC18F452", kAnyLine, 0x200008, 0x300000, "", kNoProgramByte, "FF"},
    {"PIC18F452", kAnyLine, 0x300000, 0x30000E, "00270F0F000185000FC00FE00F40", kPic18ConfigBits},
    {"PIC18F452", kAnyLine, 0x30000E, 0x3FFFFE, "", kNoProgramByte, "FF"},
    {"PIC18F452", kAnyLine, 0x3FFFFE, 0x400000, "", kPic18DeviceId, "", "FF"},
    {"PIC18F452", kAnyLine, 0x400000, 0xF00000, "", kNoProgramByte, "FF"},
    {"37LV36", kAnyLine, 0x11B8, 0x11C0, "", kResetFuseRow, "FF"},
    {"XC1736E", kAnyLine, 0x11B8, 0x11C0, "", kResetFuseRow, "FF"},
    {"XC1765E", kAnyLine, 0x2000, 0x2008, "", kResetFuseRow, "FF"},
    {"XC17S05", kAnyLine, 0x1A5C, 0x1A60, "", kResetFuseRow, "FF"},
    {"AT17C65", kAnyLine, 0x2000, 0x2001, "", kResetOption, "00"},
    {"AT17C128", kAnyLine, 0x4000, 0x4001, "", kResetOption, "00"},
    {"DS12887", kAnyLine, 0xC, 0xE, "", kReadOnlyRegisters, "0080"},
    {"DS1687", kAnyLine, 0xC, 0xE, "", kReadOnlyRegisters, "0080"},
    {"DS1687", kAnyLine, 0x80, 0x88, "", kDs1687ReadOnly, "", "FF"},
    {"DS1687", kAnyLine, 0x8A, 0x8B, "3F", kDs1687Vrt2, "80"},
    {"DS1687", kAnyLine, 0x8C, 0x8E, "", kDs1687Reserved, "00"},
    {"DS1687", kAnyLine, 0x8E, 0x90, "", kDs1687ReadOnly, "", "FF"},
    {"T87C5101", kQ4, 0x1000, 0x1040, "", kEncryptionKey, "FF"},
    {"P87LPC762", kAnyLine, 0x800, 0xFCE0, "", kNoProgramByte, "FF"},
    {"P87LPC762", kAnyLine, 0xFD01, 0xFD02, "C0", kLpcLockRegister, "3F"},
    {"GAL16V8", kQ3, 0, 2194, "01", kFuseByte},
    {"GAL16V8", kQ3, 2194, 2195, "", kPastFuses, "01"},
    {"GAL16V8 (Std)", kQ3, 0, 2194, "01", kFuseByte},
    {"GAL16V8 (Std)", kQ3, 2194, 2195, "", kPastFuses, "01"},
    {"GAL20V8", kQ3, 0, 2706, "01", kFuseByte},
    {"GAL20V8", kQ3, 2706, 2707, "", kPastFuses, "01"},
    {"GAL20V8 (Std)", kQ3, 0, 2706, "01", kFuseByte},
    {"GAL20V8 (Std)", kQ3, 2706, 2707, "", kPastFuses, "01"},
    {"ATF16V8", kQ3, 0, 2194, "01", kFuseByte},
    {"ATF16V8", kQ3, 2194, 2195, "", kPastFuses, "01"},
    {"ATF20V8", kQ3, 0, 2706, "01", kFuseByte},
    {"ATF20V8", kQ3, 2706, 2707, "", kPastFuses, "01"},
    {"ATF22V10", kQ3, 0, 5892, "01", kFuseByte},
    {"ATF22V10", kQ3, 5892, 5893, "", kPastFuses, "01"},
    {"GAL6001", kQ3, 0, 8294, "01", kFuseByte},
    {"GAL6001", kQ3, 8294, 8295, "", kPastFuses, "01"},
    {"GAL6002", kQ3, 0, 8294, "01", kFuseByte},
    {"GAL6002", kQ3, 8294, 8295, "", kPastFuses, "01"},
    {"ATF16V8CZ", kQ3, 0, 2194, "01", kFuseByte},
    {"ATF16V8CZ", kQ3, 2194, 2195, "", kPastFuses, "01"},
    {"ATF22V10C", kQ3, 0, 5892, "01", kFuseByte},
    {"ATF22V10C", kQ3, 5892, 5893, "", kPastFuses, "01"},
    {"ATF22V10CZ", kQ3, 0, 5892, "01", kFuseByte},
    {"PALCE16V8", kQ3, 0, 2194, "01", kFuseByte},
    {"PALCE16V8", kQ3, 2194, 2195, "", kSecurityShown, "00"},
    {"PALCE20V8", kQ3, 0, 2706, "01", kFuseByte},
    {"PALCE20V8", kQ3, 2706, 2707, "", kSecurityShown, "00"},
    {"PALCE24V10", kQ3, 0, 3942, "01", kFuseByte},
    {"PALCE24V10", kQ3, 3942, 3943, "", kPastFuses, "00"},
    {"PALCE22V10", kQ3, 0, 5828, "01", kFuseByte},
    {"PALCE22V10", kQ3, 5828, 5829, "", kPastFuses, "00"},
    {"PALCE26V12", kQ3, 0, 7848, "01", kFuseByte},
    {"PALCE26V12", kQ3, 7848, 7849, "", kPastFuses, "00"},
    {"PALCE16V8R", kQ3, 0, 2194, "01", kFuseByte},
    {"PALCE16V8R", kQ3, 2194, 2195, "", kPastFuses, "00"},
    {"GAL22V10", kQ3, 0, 5892, "01", kFuseByte},
    {"GAL22V10", kQ3, 5892, 5893, "", kSecurityLeftOut, "01"},
    {"PALCE20V8R", kQ3, 0, 2706, "01", kFuseByte},
    {"PALCE20V8R", kQ3, 2706, 2707, "", kSecurityLeftOut, "00"},
    {"GAL16LV8 (Q4)", kQ4, 0, 2194, "01", kFuseByte},
    {"GAL16LV8 (Q4)", kQ4, 2194, 2195, "", kPastFuses, "01"},
    {"GAL20LV8 (Q4)", kQ4, 0, 2706, "01", kFuseByte},
    {"GAL20LV8 (Q4)", kQ4, 2706, 2707, "", kPastFuses, "01"},
    {"GAL18V10 (Q4)", kQ4, 0, 3540, "01", kFuseByte},
    {"GAL18V10 (Q4)", kQ4, 3540, 3541, "", kPastFuses, "01"},
    {"GAL22LV10 (Q4)", kQ4, 0, 5892, "01", kFuseByte},
    {"GAL22LV10 (Q4)", kQ4, 5892, 5893, "", kSecurityLeftOut, "01"},
    {"GAL20RA10 (Q4)", kQ4, 0, 3274, "01", kFuseByte},
    {"GAL20RA10 (Q4)", kQ4, 3274, 3275, "", kPastFuses, "01"},
    {"GAL20XV10 (Q4)", kQ4, 0, 1671, "01", kFuseByte},
    {"GAL20XV10 (Q4)", kQ4, 1671, 1672, "", kPastFuses, "01"},
    {"GAL26CV12 (Q4)", kQ4, 0, 6432, "01", kFuseByte},
    {"GAL26CV12 (Q4)", kQ4, 6432, 6433, "", kPastFuses, "01"},
    {"GAL26V12 (Q4)", kQ4, 0, 7912, "01", kFuseByte},
    {"GAL26V12 (Q4)", kQ4, 7912, 7913, "", kPastFuses, "01"},
    {"PEEL18CV8 (Q4)", kQ4, 0, 4166, "01", kFuseByte},
    {"PEEL18CV8 (Q4)", kQ4, 4166, 4167, "", kPastFuses, "01"},
    {"PEEL22CV10 (Q4)", kQ4, 0, 5958, "01", kFuseByte},
    {"PEEL22CV10 (Q4)", kQ4, 5958, 5959, "", kPastFuses, "01"},
    {"PEEL22CV10AP (Q4)", kQ4, 0, 5873, "01", kFuseByte},
    {"PEEL22CV10AP (Q4)", kQ4, 5873, 5874, "", kPastFuses, "01"},
    {"PEEL22CV10A (Q4)", kQ4, 0, 5828, "01", kFuseByte},
    {"PEEL22CV10A (Q4)", kQ4, 5828, 5829, "", kPastFuses, "01"},
    {"PA7024 (Q4)", kQ4, 0, 14088, "01", kFuseByte},
    {"PA7024 (Q4)", kQ4, 14088, 14089, "", kSecurityLeftOut, "01"},
    {"24C65 (security, high endurance)", kAnyLine, 0x2000, 0x2002, "", kSettingsLeftOut, "", "FF"},
    {"W78E516 (boot array)", kAnyLine, 0x10000, 0x11000, "", kBootArrayLeftOut, "FF"},
    {"MB90F562", kAnyLine, 0, 0x70000, "", kBelowMb90Flash, "FF"},
    {"MB91F361 (EPROM line)", kAnyLine, 0x80000, 0x100000, "", kMb91EpromHalf, "FF"},
    {"MB90F523 (universal)", kAnyLine, 0, 0x60000, "", kBelowMb90F523Flash, "FF"},
};
// clang-format on

// Lines whose Program refuses a part that is not blank (the algorithm erases only a part that
// blank checks): the second Program of the same data fails naming that and leaves the part as
// it was; after an Erase the same data programs.
struct BlankBeforeProgram {
    std::string_view device;
    Line line;
};

inline constexpr BlankBeforeProgram kBlankBeforeProgram[] = {
    {"PALCE16V8", kQ3}, {"PALCE20V8", kQ3}, {"PALCE22V10", kQ3}, {"PALCE24V10", kQ3}, {"PALCE26V12", kQ3},
};

// Lines whose round trip is known to fail, with the fault; they still run, and one that passes
// fails the sweep until it is taken off this list.
struct KnownFailing {
    std::string_view device;
    Line line;
    std::string_view reason;
};

// None now (a list, so that it may be empty).
inline const std::vector<KnownFailing> kKnownFailing = {};

} // namespace shipped
