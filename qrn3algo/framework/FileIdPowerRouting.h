// Socket power routing chosen by the hardware-file id of the loaded image: for each socket
// variant its ground driver mask, which programmable supply carries Vcc (the other carries
// Vpp) and the two driver masks. For an id the table does not list every operation does
// nothing. Shared by the algorithms whose classes serve several socket variants.
#pragma once

#include <cstdint>
#include <span>

class Hdw;

struct FileIdWiring {
    short fileId;
    uint16_t gnd;
    bool vccOnVcp1;
    uint32_t vcc;
    uint32_t vpp;
};

class FileIdPowerRouting {
public:
    FileIdPowerRouting(Hdw* hdw, std::span<const FileIdWiring> table) : pHdw(hdw), Table(table) {}

    // The row of the loaded image, or null.
    const FileIdWiring* Row() const;
    void ConfigGndDriverReg() const;
    // The supply that carries Vcc (vcc true) or Vpp: its driver mask, level and output.
    void ConfigDriverReg(bool vcc) const;
    void SetLevel(bool vcc, float volts) const;
    void SetOutput(bool vcc, bool on) const;

private:
    Hdw* pHdw;
    std::span<const FileIdWiring> Table;
};
