// Wiring of the link to a simulated programmer, without a test framework: a hardware object
// with nothing device-specific, the link's attachment and a hardware-file directory with
// simulator images and their checksum file. The link tests' fixture and the benchmarks use it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GenericInterfaceHdw.h"
#include "HdwFileData.h"
#include "InterfaceDat.h"
#include "PortIo.h"
#include "SimImages.h"
#include "SimLink.h"
#include "SimProgrammer.h"

// A hardware object with nothing device-specific.
class BareHdw : public GenericInterfaceHdw {
public:
    explicit BareHdw(short fileId = 9) : GenericInterfaceHdw(fileId) {}
    unsigned char FpgaTest(unsigned short, unsigned short*) override { return 0; }
    void SetVcp1(float) override {}
    void SetVcp2(float) override {}
    void LoadBattOn() override {}
    void LoadBattOff() override {}
    short MeasureBusySpeed() override { return 0; }
    unsigned char ReadQuarnHdw() override { return 0; }
    short GetDataWidth() override { return 16; }
    int CalibDac() override { return 0; }
    float ScanVsupply() override { return 0.0f; }
    float ScanVBatt() override { return 0.0f; }
    short GetHdwClassType() override { return 0; }
};

inline void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Attaches the simulated programmer to the link with a fresh interface record (port 0x378, no
// hardware-file directory); kernel: kernel-driver mode, else direct port access.
inline void WireSimLink(SimProgrammer& sim, bool kernel)
{
    AttachSimProgrammer(&sim);
    KH.KernelMode = kernel ? 1 : 0;
    InterfaceDat = DAT_TAG();
    InterfaceDat.PortAdr = 0x378;
    InterfaceDat.HdwDir = nullptr;
}

// Writes the simulator images of the given names and their checksum file into dir.
inline void WriteHdwDir(const std::filesystem::path& dir, const std::vector<std::string>& names)
{
    std::filesystem::create_directories(dir);
    std::ofstream crc(dir / kHdwCrcFileName);
    for (const std::string& n : names) {
        const auto image = MakeSimImage(n, SimImageDataWidth(n));
        WriteFile(dir / n, image);
        char line[64];
        std::snprintf(line, sizeof line, "%s %04X\n", n.c_str(), HdwCrc(image));
        crc << line;
    }
}
