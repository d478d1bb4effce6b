// Fixture of the universal algorithm's tests: the simulated Q3 programmer, a universal record
// with the usual flash scripts, and helpers that fill scripts and command lists.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "EpFlashHdw.h"
#include "EpromAlgoFixture.h"
#include "Q3UClass.h"
#include "SimFlashChip.h"

using Script = std::initializer_list<uint16_t>;

inline void SetScript(uint16_t (&list)[kStepListSize], Script steps)
{
    std::fill(std::begin(list), std::end(list), 0);
    std::copy(steps.begin(), steps.end(), list);
}

inline void SetCommands(UCCmdRec& rec, std::initializer_list<std::pair<uint32_t, uint16_t>> writes)
{
    rec.Count = static_cast<uint16_t>(writes.size());
    unsigned k = 0;
    for (const auto& w : writes) {
        rec.Addr[k] = w.first;
        rec.Data[k] = w.second;
        ++k;
    }
}

// A 32-pin embedded-algorithm flash in the socket's bottom rows: Vcc on socket pin 36, ground on 20.
inline constexpr SimPackage kFlashPackage{32, 32, 0, 0};
// A 28-pin EPROM: Vcc on socket pin 34, Vpp on 7, ground on 20.
inline constexpr SimPackage kEpromPackage{28, 28, 1, 0};

class UniversalTest : public EpromAlgoTest {
protected:
    // A universal record of the socket variant, 8 bits, the pins of the package and the usual
    // flash scripts and unlock set at 0x5555/0x2AAA.
    UC_CFG_STRUCT* FlashRecord(uint32_t lastAddr)
    {
        auto* c = Record<UC_CFG_STRUCT>(8, lastAddr);
        c->HdwApiVariant = 6;
        c->DriverSelect = 0;
        std::strcpy(c->GndPins, "20");
        std::strcpy(c->VccPins, "36");
        c->VppPins[0] = '\0';
        for (UCVoltagePair& p : c->VoltagePair)
            p = {5.0f, 0.0f};
        c->RegionCount = 1;
        c->Regions[0] = {0, 0, lastAddr};
        SetCommands(c->CmdRec[0], {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}});
        SetCommands(c->CmdRec[2],
                    {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x10}});
        SetCommands(c->CmdRec[7], {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x90}});
        c->IdByteCount = 2;
        c->IdAddr[0] = 0;
        c->IdAddr[1] = 1;
        c->IdResetCmd = 0xF0;
        c->CmdPulse = 2;
        c->PgmPulsePin = 1;
        c->ProgramWait = 2;
        c->EraseWait = 2;
        c->ErasedValue = 0xFF;
        c->ProgramTries = 1;
        c->EraseTries = 1;
        c->DeviceCode = 0x1FD5;
        c->SelectedOptions = 1;
        c->AvailOptions = 1;
        SetScript(c->ActionScript.Read, {0x1000, 0x3012, 0x3001, 0x2000});
        SetScript(c->ActionScript.Program, {0x1002, 0x3012, 0x3002, 0x2000, 0x1000, 0x3003, 0x2000});
        SetScript(c->ActionScript.Erase, {0x1001, 0x3012, 0x3004, 0x2000, 0x1000, 0x3005, 0x2000});
        SetScript(c->ActionScript.Verify, {0x1000, 0x3003, 0x2000});
        SetScript(c->ActionScript.BlankCheck, {0x1000, 0x3005, 0x2000});
        return c;
    }

    std::unique_ptr<SimFlashChip> FlashChip(uint32_t words, SimFlashOptions o = {})
    {
        o.style = SimFlashStyle::Embedded;
        o.pulseIsWe = true;
        o.chipEraseNs = 50'000'000;
        auto chip = std::make_unique<SimFlashChip>(words, 8, kFlashPackage, o);
        chip->SetSignature(0x1F, 0xD5);
        return chip;
    }

    // The usual 32K flash in the socket, its record and a 256-byte buffer.
    struct Standard {
        std::unique_ptr<SimFlashChip> chip;
        UC_CFG_STRUCT* c;
    };
    Standard StandardFlash()
    {
        Flash8();
        auto chip = FlashChip(0x8000);
        InsertChip(*chip);
        UC_CFG_STRUCT* c = FlashRecord(0x7FFF);
        SetBuffer(0x100, 8);
        return {std::move(chip), c};
    }

    Q3UClass& MakeUc()
    {
        Q3UClass& uc = static_cast<Q3UClass&>(Make(6661));
        EXPECT_EQ(uc.Init(), 1);
        return uc;
    }

    void Flash8() { UseHardware<Ep8Hdw>(); }

    // The socket's hardware object, with its image loaded.
    template <class H>
    void UseHardware()
    {
        hdwObj = std::make_unique<H>(2);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
        sim.SetQuiet(true);
    }

    // A 28-pin EPROM in the socket and its record: its supply pins, no program or erase list.
    UC_CFG_STRUCT* EpromRecord(SimChip& chip)
    {
        Hardware(8);
        sim.SetQuiet(true);
        InsertChip(chip);
        UC_CFG_STRUCT* c = FlashRecord(0x7FFF);
        std::strcpy(c->VccPins, "34");
        std::strcpy(c->VppPins, "07");
        c->CmdRec[0].Count = 0;
        c->CmdRec[2].Count = 0;
        return c;
    }

    // The 40-pin controller socket: ground on pin 20, Vcc on 40, read at 5 V.
    UC_CFG_STRUCT* ControllerRecord(uint32_t lastAddr, uint16_t wiring)
    {
        UC_CFG_STRUCT* c = FlashRecord(lastAddr);
        c->HdwApiVariant = wiring;
        std::strcpy(c->GndPins, "20");
        std::strcpy(c->VccPins, "40");
        c->VoltagePair[0] = {5.0f, 0.0f};
        return c;
    }

    // The five scripts, in the order the actions are named here.
    static void SetScripts(UC_CFG_STRUCT* c, Script read, Script program, Script erase, Script verify, Script blank)
    {
        SetScript(c->ActionScript.Read, read);
        SetScript(c->ActionScript.Program, program);
        SetScript(c->ActionScript.Erase, erase);
        SetScript(c->ActionScript.Verify, verify);
        SetScript(c->ActionScript.BlankCheck, blank);
    }

    // Mode strings of the nine command blocks, with their command lists emptied.
    static void SetModeStrings(UC_CFG_STRUCT* c, const std::array<const char*, kUcCmdRecCount>& modes)
    {
        for (unsigned k = 0; k < kUcCmdRecCount; ++k) {
            std::memset(&c->CmdRec[k], 0, sizeof c->CmdRec[k]);
            std::strncpy(c->CmdRec[k].Pattern, modes[k], sizeof c->CmdRec[k].Pattern - 1);
        }
    }

    // A buffer of `bytes` over the device addresses from `start`, holding a test pattern.
    void SetWindow(uint32_t start, uint32_t bytes)
    {
        SetBuffer(bytes, 8);
        ui.Range[0].DevStart = start;
        FillPattern(bytes);
    }

    // After a program: verify and read back pass and the blank check fails.
    void VerifyAndReadBack()
    {
        EXPECT_EQ(MakeUc().Verify(), 0);
        const std::vector<uint8_t> written = buffer;
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(MakeUc().Read(), 0);
        EXPECT_EQ(buffer, written);
        EXPECT_EQ(MakeUc().BlankCheck(), -1);
    }

    // VerifyAndReadBack, then the erase brings the part's erase count to `erases` and the blank
    // check passes; the socket ends unpowered.
    void VerifyReadEraseBlank(const SimFlashChip& chip, int erases)
    {
        VerifyAndReadBack();
        EXPECT_EQ(MakeUc().Erase(), 0);
        EXPECT_EQ(chip.Erases(), erases);
        EXPECT_EQ(MakeUc().BlankCheck(), 1);
        EXPECT_FALSE(SuppliesOn());
    }

    void FillPattern(size_t n)
    {
        const std::vector<uint8_t> p = Pattern(n);
        std::copy(p.begin(), p.end(), buffer.begin());
    }
};
