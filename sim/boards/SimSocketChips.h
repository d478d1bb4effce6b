// Which simulated chip fits a device of a Q3 algorithm number: package pins, the chip model and
// its wiring, as constexpr data, and a blank chip of the device's size built from it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "SimParallelChip.h"

enum class SimChipKind : uint8_t {
    Eprom,         // UV EPROM / OTP
    Prom,          // reads only
    ErasableEprom, // erased by a pulse with the erase voltage on its erase pin
    LevelEprom,    // multiple-time programmable, erased under the held pulse level
    PulseFlash,    // command bytes written with the programming voltage
    PulseWeFlash,  // command bytes written by the programming pulse itself
    EmbeddedFlash, // embedded algorithm (unlock cycles), with or without page writes
    PageEeprom,    // page writes by the programming pulse, only the loaded bytes replaced
    BootFlash,     // status register, boot-block layout, written by the pulse
    BlockFlash,    // status register, four blocks
};

// Where the chip's signature comes from: nowhere, the flash record's identifier word (maker in
// the low byte) or the device code of the pin-list records (maker in the high byte).
enum class SimSignatureFrom : uint8_t { None, FlashId, DeviceCode };

struct SimSocketRow {
    uint16_t number;
    SimChipKind kind;
    SimPackage package;
    SimLine we = simlines::A18;
    int8_t erasePin = 0;
    uint16_t page = 0;                   // page-write part: bytes per page
    int8_t remapFrom = -1, remapTo = -1; // device address bit taken from another line
    SimSignatureFrom signature = SimSignatureFrom::None;
};

// The row of an algorithm number, or none.
const SimSocketRow* FindSocketRow(uint32_t number);

// What the device tells the socket: its algorithm number, size and width, and both identifier
// fields of its configuration record (the row says which one is the signature).
struct SimSocketRequest {
    uint32_t number = 0;
    uint32_t lastAddr = 0; // in words
    int width = 8;
    uint32_t flashId = 0;
    uint32_t deviceCode = 0;
};

// A blank chip for the device, null when no model fits it.
std::unique_ptr<SimParallelChip> MakeSocketChip(const SimSocketRequest& request);

// "8-bit EPROM, 0x8000 words" and the like.
std::string DescribeSocketChip(const SimSocketRow& row, const SimSocketRequest& request);
