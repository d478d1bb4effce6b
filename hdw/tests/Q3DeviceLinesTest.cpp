// Every programmer line of the Q3 device hardware classes as a table (operation -> latch
// output), checked on the bytes and latch levels of the simulated instrument, on the original
// Q3 back-end and on the emulation on the Q4.
#include <gtest/gtest.h>

#include <functional>

#include "AvrFujitsuHdw.h"
#include "EpFlashHdw.h"
#include "McuHdw.h"
#include "PicHdw.h"
#include "PldHdw.h"
#include "Q3HdwFixture.h"
#include "SerialHdw.h"
#include "TestHdw.h"

namespace {

using Factory = std::function<std::unique_ptr<Hdw>(short)>;
using Op = std::function<void(Hdw&)>;

struct LineRow {
    const char* name;
    Factory make;
    Op on;  // drives the output to 1
    Op off; // drives it back to 0
    int latch, cell, output;
};

template <class C>
std::unique_ptr<Hdw> MakeAs(short fileId)
{
    return std::make_unique<C>(fileId);
}

#define LINE(C, On, Off, k, c, o) \
    LineRow \
    { \
#C "::" #On, &MakeAs < C>, \
            [](Hdw & h) { static_cast<C&>(h).On(); }, [](Hdw & h) { static_cast<C&>(h).Off(); }, k, c, o \
    }
#define PAIR(C, Name, k, c, o) LINE(C, Set##Name, Reset##Name, k, c, o)

// clang-format off
const LineRow kLines[] = {
    // Ep16And8Hdw and Ep8Hdw
    PAIR(Ep8Hdw, Endo, 1, 0, 0), PAIR(Ep8Hdw, Aco_Ld, 1, 0, 1), LINE(Ep8Hdw, Set_Oel, Reset_Oel, 1, 2, 0),
    LINE(Ep8Hdw, Set_Cel, Reset_Cel, 1, 2, 1), PAIR(Ep8Hdw, M0, 1, 1, 0), PAIR(Ep8Hdw, M1, 1, 1, 1),
    PAIR(Ep8Hdw, Pgminv, 1, 3, 1), PAIR(Ep8Hdw, Spim0, 1, 4, 0), PAIR(Ep8Hdw, Spim1, 1, 4, 1),
    PAIR(Ep8Hdw, A16, 1, 5, 1), PAIR(Ep8Hdw, A17, 1, 6, 0), PAIR(Ep8Hdw, A18, 1, 6, 1), PAIR(Ep8Hdw, A19, 1, 7, 0),
    PAIR(Ep8Hdw, Oetri, 1, 7, 1), LINE(Ep8Hdw, ResetPin36, FloatPin36, 2, 5, 0), PAIR(Ep16Hdw, Oetri, 1, 7, 1),
    // EPROM and flash
    LINE(Ep513Hdw, Set_WE, Reset_WE, 2, 3, 1), PAIR(Fl28F002Hdw, Lvpp, 2, 5, 0), PAIR(Fl28F002Hdw, OE, 2, 4, 0),
    PAIR(Fl28F002Hdw, WE, 2, 4, 1), LINE(Flash8Hdw, Set_WEA15, Reset_WEA15, 2, 3, 1),
    LINE(Flash8Hdw, Set_WEA11, Reset_WEA11, 2, 4, 0), LINE(Flash8Hdw, Set_WEA14, Reset_WEA14, 2, 4, 1),
    PAIR(AM29F400Hdw, En_A18, 2, 5, 1), PAIR(AM29F400Hdw, BYTE, 2, 6, 1), PAIR(AM29F400Hdw, A_1, 2, 6, 0),
    PAIR(AM29F400Hdw, Rst, 1, 7, 1),
    // GAL, ATF, Cypress
    PAIR(Gal16v8Hdw, Sdin, 1, 2, 1), LINE(Gal16v8Hdw, DisableOut, EnableOut, 1, 0, 1), PAIR(Gal16v8Hdw, Sclk, 1, 2, 0),
    PAIR(Gal16v8Hdw, P_V, 1, 5, 1), PAIR(Gal16v8Hdw, Enlvpp, 1, 6, 1), PAIR(Gal16v8Hdw, Lvpp, 1, 6, 0),
    PAIR(Gal16v8Hdw, RAG0, 2, 3, 1), PAIR(Gal16v8Hdw, RAG1, 2, 4, 0), PAIR(Gal16v8Hdw, RAG2, 2, 4, 1),
    PAIR(Gal16v8Hdw, RAG3, 2, 5, 0), PAIR(Gal16v8Hdw, RAG4, 2, 5, 1), PAIR(Gal16v8Hdw, RAG5, 2, 6, 0),
    PAIR(Gal16v8Hdw, RagClk, 1, 7, 0), PAIR(Gal16v8Hdw, EnOpUp, 2, 6, 1), PAIR(Gal22v10Hdw, Pessave, 1, 0, 0),
    PAIR(Gal22v10Hdw, Clr, 1, 0, 1), PAIR(Gal22v10Hdw, Be, 1, 7, 1), PAIR(Gal22v10Hdw, Arch, 2, 3, 1),
    PAIR(Gal22v10Hdw, AndBe, 2, 4, 0), PAIR(Gal6000Hdw, EnPessave, 2, 6, 0), PAIR(Gal6000Hdw, OP, 1, 7, 0),
    PAIR(Gal6000Hdw, OR, 2, 4, 1), PAIR(Gal6000Hdw, AND, 2, 4, 0), PAIR(Gal6000Hdw, RAG5, 2, 6, 0),
    PAIR(Atf22v10Hdw, Be, 1, 7, 1), PAIR(Atf16v8Hdw, RagClk, 1, 7, 0), PAIR(Cyp16v8Hdw, Sdin, 1, 2, 1),
    // PALCE
    PAIR(Pce16v8Hdw, Clk, 1, 0, 0), PAIR(Pce16v8Hdw, Sdin, 1, 0, 1), PAIR(Pce16v8Hdw, Mode4, 1, 6, 0),
    PAIR(Pce16v8Hdw, Mode5, 1, 6, 1), PAIR(Pce16v8Hdw, Mode6, 1, 7, 0), PAIR(Pce16v8Hdw, Mode7, 1, 7, 1),
    LINE(Pce16v8Hdw, DisableOut, EnableOut, 2, 3, 1), PAIR(Pce16v8Hdw, Vppl, 2, 4, 0),
    PAIR(Pce22v10Hdw, Clk, 1, 0, 0), PAIR(Pce22v10Hdw, Sdin, 1, 0, 1), PAIR(Pce22v10Hdw, P_V, 2, 4, 1),
    PAIR(Pce22v10Hdw, Be, 2, 4, 0), PAIR(Pce22v10Hdw, Enlvpps, 1, 2, 0), PAIR(Pce22v10Hdw, Edt, 1, 5, 1),
    PAIR(Pce22v10Hdw, Vp, 1, 6, 0), PAIR(Pce22v10Hdw, CsrPrld, 1, 6, 1), PAIR(Pce22v10Hdw, Rsr, 2, 3, 1),
    PAIR(Pce22v10Hdw, Bp, 2, 5, 0), PAIR(Pce24v10Hdw, Mode4, 1, 6, 0), PAIR(Pce24v10Hdw, Mode5, 1, 6, 1),
    PAIR(Pce24v10Hdw, Mode6, 1, 7, 0), PAIR(Pce24v10Hdw, Mode8, 1, 7, 1), LINE(Pce24v10Hdw, SetMode7, ResetMode8, 1, 7, 1),
    LINE(Pce24v10Hdw, SetMode8, ResetMode7, 1, 7, 1), PAIR(Pce24v10Hdw, Vppl, 2, 3, 1), PAIR(Pce24v10Hdw, Lvcc, 2, 4, 0),
    PAIR(Pce24v10Hdw, Bp, 2, 5, 0), PAIR(Pce26v12Hdw, Lvcc, 1, 7, 1),
    // 8051 family
    PAIR(Mcu87C5xHdw, Lvpp, 1, 7, 0), PAIR(Mcu87C5xHdw, Enx1, 2, 3, 1), PAIR(Mcu87C5xHdw, Enx2, 2, 4, 0),
    PAIR(Mcu87C5xHdw, Xtal1, 2, 4, 1), PAIR(Mcu87C5xHdw, Xtal2, 2, 5, 0), PAIR(Mcu87C5xHdw, Slx1, 2, 5, 1),
    PAIR(Mcu87C5xHdw, Slx2, 2, 6, 0), PAIR(Mcu87C5xHdw, P2_6, 1, 2, 0), PAIR(Mcu87C5xHdw, P2_7, 1, 2, 1),
    PAIR(Mcu87C5xHdw, P3_6, 1, 5, 1), PAIR(Mcu87C5xHdw, P3_7, 1, 6, 0), PAIR(Mcu87C5xHdw, EnLvpp, 1, 6, 1),
    PAIR(Mcu87C5xHdw, P3_3, 1, 7, 1), PAIR(M87C575Hdw, Psen, 2, 6, 1), PAIR(M87C748Hdw, Lvpp, 1, 5, 1),
    PAIR(M87C748Hdw, EnLvpp, 1, 6, 0), PAIR(M87C748Hdw, Asel, 1, 2, 0), PAIR(M87C748Hdw, EnMcuClk, 1, 2, 1),
    PAIR(M87C748Hdw, Mode_M1, 1, 7, 0), PAIR(M87C748Hdw, Sel_Mode_Clk, 1, 6, 1), PAIR(Mcu89C51RCHdw, Slx1, 2, 5, 1),
    PAIR(W78C5XHdw, P3_7, 1, 6, 0), PAIR(W78C5XHdw, P3_3, 1, 7, 1), PAIR(W78C5XHdw, P3_0, 1, 2, 0),
    PAIR(W78C5XHdw, P3_1, 1, 2, 1), PAIR(W78C5XHdw, P3_2, 1, 5, 1), PAIR(W78C5XHdw, EN_PSEN_RST, 2, 6, 1),
    LINE(Mcu89C53xHdw, Set_Oel, Reset_Oel, 1, 2, 1), LINE(Mcu89C53xHdw, Set_Cel, Reset_Cel, 1, 7, 1),
    PAIR(Mcu89C53xHdw, Lvpp, 1, 7, 0), PAIR(Mcu89C53xHdw, P2_6, 1, 2, 0), PAIR(Mcu89C53xHdw, P2_7, 1, 2, 1),
    PAIR(Mcu89C53xHdw, P3_6, 1, 5, 1), PAIR(Mcu89C53xHdw, P3_7, 1, 6, 0), PAIR(Mcu89C53xHdw, P3_3, 1, 7, 1),
    PAIR(Mcu89C53xHdw, P3_0, 2, 5, 0), PAIR(Mcu89C53xHdw, P3_1, 2, 6, 1), PAIR(Mcu89C53xHdw, Rst, 1, 6, 1),
    PAIR(SST89C5xHdw, P3_6, 1, 5, 1), PAIR(SST89C5xHdw, Psen, 1, 7, 1), PAIR(SST89C5xHdw, Rst, 2, 5, 0),
    LINE(C505Hdw, Set_Oel, Reset_Oel, 1, 7, 1), PAIR(C505Hdw, Lvpp, 1, 7, 0), PAIR(C505Hdw, Enx1, 2, 3, 1),
    PAIR(C505Hdw, Enx2, 2, 4, 0), PAIR(C505Hdw, Xtal1, 2, 4, 1), PAIR(C505Hdw, Xtal2, 2, 5, 0),
    PAIR(C505Hdw, Slx1, 2, 5, 1), PAIR(C505Hdw, Slx2, 2, 6, 0), PAIR(C505Hdw, EnLvpp, 1, 6, 1),
    PAIR(C505Hdw, Rst, 1, 2, 1), PAIR(C505Hdw, PSEL, 1, 2, 0), PAIR(C505Hdw, MSEL0, 1, 5, 1),
    PAIR(C505Hdw, MSEL1, 1, 6, 0), PAIR(C505Hdw, ALE, 2, 6, 1), PAIR(At89C10xHdw, Xtal1, 1, 7, 1),
    PAIR(At89C10xHdw, P3_7, 1, 7, 0), PAIR(At89C10xHdw, RstVpp, 1, 0, 1), PAIR(At89C10xHdw, EnRstVpp, 1, 2, 0),
    PAIR(At89C10xHdw, P3_3, 1, 5, 1), PAIR(At89C10xHdw, P3_4, 1, 6, 0), PAIR(At89C10xHdw, P3_5, 1, 6, 1),
    PAIR(At89C10xHdw, En_P3_4, 2, 3, 1), PAIR(At89C10xHdw, En_Xtal1, 2, 4, 0), PAIR(At89C10xHdw, En_Lvcc, 2, 4, 1),
    PAIR(At89C10xHdw, Lvcc, 2, 5, 0), PAIR(P87LPC762Hdw, Sclk, 1, 6, 1), PAIR(P87LPC762Hdw, Rst, 2, 5, 1),
    PAIR(P87LPC762Hdw, EnRst, 2, 5, 0), PAIR(P87LPC762Hdw, EnSDataIn, 1, 7, 0), PAIR(P87LPC762Hdw, SDataIn, 1, 7, 1),
    PAIR(P87LPC762Hdw, EnSclk, 1, 6, 0),
    // PIC and SX
    PAIR(Pic1Hdw, PIC_ClkIn, 1, 2, 0), PAIR(Pic1Hdw, PIC_Rtcc, 1, 2, 1), PAIR(Pic2Hdw, PIC_Rtcc, 1, 2, 1),
    PAIR(Sx18ACHdw, PIC_ClkIn, 1, 2, 0), PAIR(Sx28ACHdw, PIC_Rtcc, 1, 2, 1), PAIR(Pic3Hdw, Mclr, 1, 5, 1),
    PAIR(Pic3Hdw, Rb6, 1, 6, 1), PAIR(Pic3Hdw, Rb7, 1, 7, 0), PAIR(PIC17CXXHdw, Mclr, 2, 3, 1),
    PAIR(PIC17CXXHdw, EN_RA1, 1, 2, 1), PAIR(PIC17CXXHdw, RA0, 1, 5, 1), PAIR(PIC17CXXHdw, RA1, 1, 6, 0),
    PAIR(PIC17CXXHdw, RA2, 1, 6, 1), PAIR(PIC17CXXHdw, RA3, 1, 7, 0), PAIR(PIC17CXXHdw, RA4, 1, 7, 1),
    PAIR(PIC17CXXHdw, TEST, 2, 4, 0),
    // serial memories
    PAIR(Serial24Hdw, Sclk, 1, 2, 0), PAIR(Serial24Hdw, E0, 1, 0, 0), PAIR(Serial24Hdw, E1, 1, 0, 1),
    PAIR(Serial24Hdw, E2, 1, 2, 1), PAIR(Serial24Hdw, ModeWc, 1, 3, 1), PAIR(Serial24Hdw, OE_ModeWc, 1, 4, 0),
    PAIR(Serial24Hdw, OE_Sdout, 1, 6, 0), PAIR(Serial25Hdw, Sdin, 1, 2, 1), PAIR(Serial25Hdw, Sclk, 1, 2, 0),
    PAIR(Serial25Hdw, Cs, 1, 0, 0), PAIR(Serial25Hdw, Pre, 1, 0, 1), PAIR(Serial25Hdw, W, 1, 3, 1),
    PAIR(Serial25Hdw, Pre_En, 1, 4, 0), PAIR(Serial93Hdw, Sdin, 1, 2, 1), PAIR(Serial93Hdw, Cs, 1, 0, 0),
    PAIR(Serial93Hdw, Pre, 1, 0, 1), PAIR(Serial93Hdw, W, 1, 3, 1), PAIR(Serial93Hdw, Pre_En, 1, 4, 0),
    // test, battery timer, driver test
    PAIR(Scanp1Hdw, Out1, 1, 2, 0), PAIR(Scanp1Hdw, Out2, 1, 2, 1), PAIR(Scanp1Hdw, Out3, 1, 3, 1),
    PAIR(TestOutHdw, Lout, 1, 5, 1), LINE(BattimerHdw, SetEnReset, ResetL1_Q20, 1, 2, 0),
    // AVR, Fujitsu
    PAIR(ATmegaHdw, Xtal1, 1, 0, 1), PAIR(ATmegaHdw, Lvcc, 1, 2, 0), PAIR(ATmegaHdw, OE, 1, 5, 1),
    PAIR(ATmegaHdw, RST, 1, 2, 1), PAIR(ATmegaHdw, X0, 1, 6, 0), PAIR(ATmegaHdw, X1, 1, 6, 1),
    PAIR(ATmegaHdw, BS1, 1, 7, 0), PAIR(ATmegaHdw, BS2, 1, 7, 1), PAIR(ATmegaHdw, PAGEL, 2, 4, 0),
    PAIR(At90sxxHdw, Sclk, 1, 2, 0), PAIR(At90sxxHdw, Xtal1, 1, 4, 1), PAIR(At90sxxHdw, Xtal1_L, 1, 4, 0),
    PAIR(At90sxxHdw, En_Sdout_L, 1, 5, 1), PAIR(At90sxxHdw, Sdout_L, 1, 6, 0), PAIR(At90sxxHdw, En_Sclk, 1, 0, 1),
    PAIR(At90sxxHdw, Pre, 1, 0, 1), PAIR(At90sxxHdw, Pre_En, 1, 4, 0), PAIR(MB90F523Hdw, Rst, 1, 7, 1),
    PAIR(MB90F523Hdw, MD0, 2, 5, 0), PAIR(MB90F523Hdw, MD1, 2, 5, 1), PAIR(MB90F523Hdw, MD2, 2, 6, 0),
    PAIR(MB90F562Hdw, MD2, 2, 6, 0), PAIR(MB91F361Hdw, Rst, 2, 3, 1),
    // the voltage back-end's output enables, through any Q3 object
    PAIR(Hdw, Vcp1_OE, 2, 1, 0), PAIR(Hdw, Vcp2_OE, 2, 2, 0), PAIR(Hdw, Gnd_OE, 2, 3, 0),
    PAIR(Hdw, DacCs, 2, 0, 0), PAIR(Hdw, Vcp1_ST, 2, 0, 1),
};
// clang-format on

// Operations that a class turns into nothing.
struct SilentRow {
    const char* name;
    Factory make;
    Op op;
};
#define SILENT(C, Op_) \
    SilentRow \
    { \
#C "::" #Op_, &MakeAs < C>, [](Hdw & h) { static_cast<C&>(h).Op_(); } \
    }
const SilentRow kSilent[] = {
    SILENT(Mcu89C53xHdw, SetOetri), SILENT(Mcu89C53xHdw, SetA16), SILENT(Mcu89C53xHdw, SetA17),
    SILENT(Mcu89C53xHdw, SetA18),   SILENT(Mcu89C53xHdw, SetA19), SILENT(Mcu89C53xHdw, ResetPin36),
    SILENT(SST89C5xHdw, Set_Cel),   SILENT(SST89C5xHdw, SetA19),  SILENT(C505Hdw, Set_Cel),
    SILENT(Ep8Hdw, SetSclk),        SILENT(Ep16Hdw, ResetPin36),  SILENT(C164CIHdw, SetRst),
    SILENT(Pce22v10Hdw, SetMode4),  SILENT(Gal16v8Hdw, SetClk),   SILENT(Serial24Hdw, SetCs),
};

} // namespace

class Q3DeviceLinesTest : public Q3HdwTest, public testing::WithParamInterface<short> {
protected:
    void SetUp() override
    {
        Q3HdwTest::SetUp();
        Start(GetParam());
    }
};

TEST_P(Q3DeviceLinesTest, EachLineDrivesItsLatchOutput)
{
    for (const LineRow& row : kLines) {
        SCOPED_TRACE(row.name);
        auto h = row.make(2);
        Sent();
        row.on(*h);
        const Bytes on = Sent();
        ASSERT_FALSE(on.empty());
        EXPECT_EQ(on.back(), LatchByte(row.latch, row.cell, row.output));
        EXPECT_TRUE(on.size() == 1 || (on.size() == 2 && on[0] == 0x71));
        EXPECT_TRUE(Latch(row.latch, row.cell, row.output));
        row.off(*h);
        EXPECT_EQ(Sent(), Bytes{static_cast<uint8_t>(0x20 * (row.latch - 1) + row.cell)});
        EXPECT_FALSE(Latch(row.latch, row.cell, row.output));
    }
}

TEST_P(Q3DeviceLinesTest, OperationsWithoutALineSendNothing)
{
    for (const SilentRow& row : kSilent) {
        SCOPED_TRACE(row.name);
        auto h = row.make(2);
        row.op(*h);
        EXPECT_EQ(Sent(), Bytes{});
    }
}

TEST_P(Q3DeviceLinesTest, SupplyStrobesFollowTheBackEnd)
{
    // Original Q3: one strobe line per driver register; the Q4 has one CPD01 strobe.
    const bool q4 = GetParam() == 1;
    struct Case {
        const char* name;
        Op on, off;
        int cell, output;
    };
    const Case cases[] = {
        {"Vcp2_ST", [](Hdw& h) { h.SetVcp2_ST(); }, [](Hdw& h) { h.ResetVcp2_ST(); }, q4 ? 0 : 1, 1},
        {"Gnd_ST", [](Hdw& h) { h.SetGnd_ST(); }, [](Hdw& h) { h.ResetGnd_ST(); }, q4 ? 0 : 2, 1},
        {"Vcp1Sclk", [](Hdw& h) { h.SelectDacclk(); }, [](Hdw& h) { h.SelectVcp1Sclk(); }, 7, 1},
    };
    Hdw h(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.on(h);
        Sent();
        EXPECT_TRUE(Latch(2, c.cell, c.output));
        c.off(h);
        Sent();
        EXPECT_FALSE(Latch(2, c.cell, c.output));
    }
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, Q3DeviceLinesTest, testing::Values<short>(0, 1),
                         [](const testing::TestParamInfo<short>& p) {
                             return p.param == 0 ? std::string("OriginalQ3") : std::string("EmulationOnQ4");
                         });
