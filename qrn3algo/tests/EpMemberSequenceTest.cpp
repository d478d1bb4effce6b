// The power sequences of the byte-wide EPROM size bases, step by step: a dropped, moved or
// changed step (a margin voltage, a pulse output, a supply switched in the wrong order) shows
// here even where the chip model would still accept the device.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "EpBC.h"

namespace {

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, v == 0 ? "%X" : "0x%X", v);
    return text;
}

std::string Render(const EpStep& s)
{
    using enum EpOp;
    const auto volts = [&s](const char* supply) {
        switch (s.Volt) {
        case EpVolt::Read:
            return std::string(supply) + " read";
        case EpVolt::Verify:
            return std::string(supply) + " verify";
        case EpVolt::Prog1:
        case EpVolt::Prog2:
            return std::string(supply) + " prog";
        case EpVolt::Fixed:
            break;
        }
        char text[24];
        std::snprintf(text, sizeof text, "%s %.1f V", supply, s.Fixed);
        return std::string(text);
    };
    switch (s.Op) {
    case V1:
        return volts("V1");
    case V2:
        return volts("V2");
    case Cfg1:
        return "cfg1(" + Hex(s.Arg) + ")";
    case Cfg2:
        return "cfg2(" + Hex(s.Arg) + ")";
    case On1:
        return "on1";
    case Off1:
        return "off1";
    case On2:
        return "on2";
    case Off2:
        return "off2";
    case Wait:
        return "w " + std::to_string(s.Arg);
    case Adr:
        return "adr " + Hex(s.Arg);
    case Pin:
        return "pin " + std::to_string(s.Arg);
    case High:
        return "high";
    case Low:
        return "low";
    case SetCel:
        return "Set_Cel";
    case ResetCel:
        return "Reset_Cel";
    case SetOel:
        return "Set_Oel";
    case ResetOel:
        return "Reset_Oel";
    case ResetEndo:
        return "ResetEndo";
    case SetA17:
        return "SetA17";
    case SetA18:
        return "SetA18";
    case Gnd:
        return "gnd(" + Hex(s.Arg) + ")";
    case Oetri:
        return "SetOetri";
    case Timer:
        return "timer";
    case LedBusy:
        return "LedBusyOn";
    case LedReady:
        return "LedReadyOn";
    }
    return "?";
}

std::string Render(std::span<const EpStep> steps)
{
    std::string text;
    for (const EpStep& s : steps)
        text += (text.empty() ? "" : "; ") + Render(s);
    return text;
}

struct MemberSequences {
    const EpMember* member;
    const char* programSetup; // after the common first steps
    const char* afterProgramSetup;
    const char* readSetup; // after the common first steps
    const char* afterReadSetup;
    const char* verifySetup;
};

// clang-format off
const MemberSequences kSequences[] = {
    {&kEpBC16,
     "adr 0x2800; Reset_Cel; Reset_Oel; high; pin 3; V1 prog; w 10; cfg1(0x1000); on1; V2 prog; w 10; cfg2(0x40); on2",
     "ResetEndo; V2 read; w 10; V1 read; w 10; off2; off1; Reset_Oel; Reset_Cel; adr 0; LedReadyOn",
     "adr 0x2800; V1 read; w 10; cfg1(0x1000); on1; V2 read; w 10; cfg2(0x40); on2; Reset_Cel; Reset_Oel",
     "off2; off1; adr 0; LedReadyOn",
     "ResetEndo; Reset_Cel; Reset_Oel; V2 verify; w 10; V1 verify; w 10"},
    {&kEpBC32,
     "adr 0x2000; Reset_Cel; Reset_Oel; low; pin 3; V1 prog; w 10; cfg1(0x1000); on1; V2 prog; w 10; cfg2(0x80)",
     "ResetEndo; V2 read; w 10; V1 read; w 10; off1; high; adr 0; LedReadyOn",
     "adr 0x2000; V1 read; w 10; cfg1(0x1000); on1; Reset_Cel; Reset_Oel",
     "off1; adr 0; LedReadyOn",
     "ResetEndo; V2 verify; w 10; V1 verify; w 10; off2; Reset_Oel; high; Reset_Cel"},
    {&kEpBC64,
     "Reset_Cel; Reset_Oel; adr 0x28000; low; pin 1; V1 prog; w 10; cfg1(0x800); on1; V2 prog; w 10; cfg2(0x20000); on2",
     "Set_Oel; ResetEndo; V2 read; w 10; V1 read; w 10; off2; off1; adr 0; Reset_Oel; LedReadyOn",
     "adr 0x28000; V1 read; w 10; cfg1(0x800); on1; V2 read; w 10; cfg2(0x20000); on2; low; pin 1; Reset_Cel; Reset_Oel",
     "off2; off1; adr 0; LedReadyOn",
     "Reset_Oel; Reset_Cel; V2 verify; w 10; V1 verify; w 10; ResetEndo"},
    {&kEpBC128,
     "Reset_Cel; Reset_Oel; adr 0x28000; low; pin 1; V1 prog; w 10; cfg1(0x800); on1; V2 prog; w 10; cfg2(0x20000); on2",
     "Set_Oel; ResetEndo; V2 read; w 10; V1 read; w 10; off2; off1; adr 0; Reset_Oel; LedReadyOn",
     "adr 0x28000; V1 read; w 10; cfg1(0x800); on1; V2 read; w 10; cfg2(0x20000); on2; low; pin 1; Reset_Cel; Reset_Oel",
     "off2; off1; adr 0; LedReadyOn",
     "Reset_Oel; Reset_Cel; V2 verify; w 10; V1 verify; w 10; ResetEndo"},
    {&kEpBC256,
     "Reset_Cel; Reset_Oel; adr 0x28000; low; pin 3; V1 prog; w 10; cfg1(0x800); on1; V2 prog; w 10; cfg2(0x20000); on2",
     "Set_Oel; ResetEndo; V2 read; w 10; V1 read; w 10; off2; off1; adr 0; high; Reset_Oel; LedReadyOn",
     "adr 0x28000; V1 read; w 10; cfg1(0x800); on1; high; Reset_Cel; Reset_Oel",
     "off1; adr 0; LedReadyOn",
     "Reset_Oel; V2 verify; w 10; off2; V1 verify; w 10; ResetEndo; high; Reset_Cel"},
    {&kEpBC512,
     "Reset_Cel; Reset_Oel; SetA17; V1 prog; w 10; cfg1(0x800); on1; low; pin 3; V2 prog; cfg2(0x80); w 30",
     "Set_Oel; ResetEndo; V2 read; w 10; off2; V1 read; w 30; off1; adr 0; high; Reset_Oel; LedReadyOn",
     "SetA17; V1 read; cfg1(0x800); w 10; on1; high; Reset_Cel; Reset_Oel",
     "off1; adr 0; LedReadyOn",
     "V2 verify; w 10; off2; V1 verify; w 10; Reset_Oel; high; Reset_Cel; ResetEndo"},
    {&kEpBC1001,
     "Reset_Cel; Reset_Oel; adr 0x80000; low; pin 2; V1 prog; w 10; cfg1(0x400); on1; V2 prog; w 10; cfg2(0x40000); on2",
     "Reset_Oel; ResetEndo; V2 read; w 10; V1 read; w 10; off2; off1; adr 0; LedReadyOn",
     "adr 0xC0000; V1 read; w 10; cfg1(0x400); on1; V2 read; w 10; cfg2(0x40000); on2; low; pin 2; Reset_Cel; Reset_Oel",
     "off2; off1; adr 0; LedReadyOn",
     "Reset_Oel; Reset_Cel; V2 1.0 V; adr 0; w 20; adr 0xC0000; V2 verify; w 10; V1 verify; w 10; ResetEndo"},
    {&kEpBC2001,
     "Reset_Cel; Reset_Oel; adr 0x80000; low; pin 2; V1 prog; w 10; cfg1(0x400); on1; V2 prog; w 10; cfg2(0x40000); on2",
     "Set_Oel; ResetEndo; V2 read; w 10; V1 read; w 10; off2; off1; adr 0; Reset_Oel; LedReadyOn",
     "adr 0xC0000; V1 read; w 10; cfg1(0x400); on1; V2 read; w 10; cfg2(0x40000); on2; low; pin 2; Reset_Cel; Reset_Oel",
     "off2; off1; adr 0; LedReadyOn",
     "ResetEndo; Set_Oel; Set_Cel; off1; V2 2.1 V; V1 verify; adr 0; w 20; adr 0xC0000; V2 verify; w 10; on1; w 10; Reset_Oel; Reset_Cel"},
    {&kEpBC4001,
     "Reset_Cel; Reset_Oel; adr 0x80000; low; pin 3; V1 prog; w 10; cfg1(0x400); on1; V2 prog; w 10; cfg2(0x40000); on2",
     "Reset_Oel; ResetEndo; V2 read; w 10; V1 read; w 10; off2; off1; adr 0; high; LedReadyOn",
     "adr 0x80000; V1 read; w 10; cfg1(0x400); on1; V2 read; w 10; cfg2(0x40000); on2; high; pin 3; Reset_Cel; Reset_Oel",
     "off2; off1; adr 0; LedReadyOn",
     "ResetEndo; Set_Oel; Set_Cel; high; off1; V2 2.1 V; V1 verify; adr 0; w 20; adr 0x80000; V2 verify; w 10; on1; w 10; Reset_Oel; Reset_Cel"},
    {&kEpBC8001,
     "adr 0; Reset_Cel; Reset_Oel; V1 prog; w 10; cfg1(0x400); on1; low; pin 3; V2 prog; cfg2(0x80); w 10",
     "ResetEndo; V2 read; w 10; off2; V1 read; w 10; off1; adr 0; high; Reset_Oel; Reset_Cel; LedReadyOn",
     "adr 0; V1 read; cfg1(0x400); w 10; on1; high; Reset_Cel; Reset_Oel",
     "off1; adr 0; LedReadyOn",
     "V2 verify; w 10; off2; V1 verify; w 10; Reset_Oel; high; Reset_Cel; ResetEndo"},
};
// clang-format on

} // namespace

TEST(EpMemberSequences, EveryHookRunsItsStepsInOrder)
{
    const std::string programFirst = "LedBusyOn; timer; gnd(0x800); SetOetri; ";
    const std::string readFirst = "LedBusyOn; ResetEndo; gnd(0x800); SetOetri; ";
    for (const MemberSequences& m : kSequences) {
        SCOPED_TRACE(m.member->Name);
        EXPECT_EQ(Render(m.member->ProgramSetup), programFirst + m.programSetup);
        EXPECT_EQ(Render(m.member->AfterProgramSetup), m.afterProgramSetup);
        EXPECT_EQ(Render(m.member->ReadSetup), readFirst + m.readSetup);
        EXPECT_EQ(Render(m.member->AfterReadSetup), m.afterReadSetup);
        EXPECT_EQ(Render(m.member->VerifySetup), m.verifySetup);
        EXPECT_TRUE(m.member->AfterVerify.empty());
    }
}
