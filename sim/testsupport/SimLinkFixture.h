// Shared set-up of the link tests: a simulated programmer wired to the link, a hardware-file
// directory with simulator images and their checksum file, and a bare hardware object.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "SimLinkWiring.h"
#include "TestTempDir.h"

class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override { Wire(true); }

    // kernel: kernel-driver mode (else direct port access on the simulated port).
    void Wire(bool kernel)
    {
        WireSimLink(sim, kernel);
        GlobelErrorCount = 0;
        for (int32_t& e : GlobelErrorId)
            e = 2000;
    }

    void TearDown() override
    {
        hdw.reset();
        AttachSimProgrammer(nullptr);
        KH.KernelMode = 0;
        if (!dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

    // A hardware-file directory holding the simulator images of the given names and their
    // checksums; returns it with its trailing "/".
    std::string MakeHdwDir(const std::vector<std::string>& names)
    {
        dir = TestTempDir("qrnhdw-");
        WriteHdwDir(dir, names);
        dirText = dir.string() + "/";
        InterfaceDat.HdwDir = dirText.c_str();
        return dirText;
    }

    // Makes the bare hardware object on image 9 and loads "4TEST1.HDW"; the trace is then empty.
    void LoadTestImage()
    {
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW"});
        hdw = std::make_unique<BareHdw>(9);
        ASSERT_EQ(hdw->LoadFPGA(), -1);
        ASSERT_TRUE(sim.Instrument().Configured());
        sim.Instrument().ClearTrace();
        sim.Driver().ClearExecutions();
    }

    // The command bytes the instrument decoded, after running what is queued.
    std::vector<uint8_t> Sent()
    {
        hdw->EndKrnlOperation();
        auto bytes = sim.Instrument().TraceBytes();
        sim.Instrument().ClearTrace();
        return bytes;
    }

    std::vector<quarndrv::CmdPair> Executed() { return sim.Driver().ExecutedPairs(); }
    std::vector<int> Errors() const { return {GlobelErrorId, GlobelErrorId + GlobelErrorCount}; }

    SimProgrammer sim;
    std::unique_ptr<BareHdw> hdw;
    std::filesystem::path dir;
    std::string dirText;
};
