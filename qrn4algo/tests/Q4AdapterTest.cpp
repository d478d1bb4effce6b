// Address and line traces of the socket adapters on the simulated Q4 programmer.
#include "Q4UniversalFixture.h"

#include "TS48Adapters.h"
#include "UC4Adapters.h"

namespace {

class Q4AdapterTest : public Q4UniversalTest {
protected:
    uint32_t Register()
    {
        q4->EndKrnlOperation();
        return sim.Instrument().AddressRegister();
    }
};

} // namespace

TEST_F(Q4AdapterTest, TheBaseSetterLoadsCountsOrSendsNothing)
{
    q4::HDWINTERFACE_Ep8Hdw ep8(q4.get());
    ep8.SetAddr(0);
    EXPECT_EQ(Count(SimEvent::AddressNibble), 4) << "the first address is always loaded";
    EXPECT_FALSE(Line(1, 5, 1));
    ep8.SetAddr(0xFFFF);
    Clear();
    ep8.SetAddr(0x10000);
    EXPECT_EQ(Count(SimEvent::AddressCount), 1);
    EXPECT_EQ(Count(SimEvent::AddressNibble), 0);
    EXPECT_TRUE(Line(1, 5, 1)) << "A16";
    EXPECT_FALSE(Line(1, 6, 0)) << "A17";
    EXPECT_FALSE(Line(1, 7, 0)) << "A19";
    ep8.SetAddr(5);
    Clear();
    ep8.SetAddr(5);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Q4AdapterTest, AdaptersMapDeviceAddressesOntoTheirLines)
{
    q4::HDWINTERFACE_Ep8Hdw_A18xA19 a18(q4.get());
    a18.SetAddr(0x40000);
    EXPECT_TRUE(Line(1, 7, 0)) << "A18 on the line Ep8Hdw uses for A19";
    a18.SetAddr(0x80000);
    EXPECT_FALSE(Line(1, 7, 0)) << "bit 19 reaches no line";

    q4::HDWINTERFACE_X28cHdw x28(q4.get());
    x28.SetAddr(0x4000);
    EXPECT_EQ(Register() & 0xFFFF, 0x8000u);
    x28.SetAddr(0x8000);
    EXPECT_EQ(Register() & 0xFFFF, 0u);

    q4::HDWINTERFACE_X32iHdw x32(q4.get());
    x32.SetAddr(0x8000);
    EXPECT_EQ(x32.GetLastAddr(), 0x40000u);
    EXPECT_EQ(Register() & 0xFFFF, 0u);

    q4::HDWINTERFACE_Ad846P1_A17Hdw ad(q4.get());
    ad.SetAddr(0x20);
    EXPECT_EQ(Register() & 0xFFFF, 0x10u);
    EXPECT_FALSE(Line(2, 6, 0)) << "A-1";
    Clear();
    ad.SetAddr(0x21);
    EXPECT_TRUE(Line(2, 6, 0));
    EXPECT_EQ(Count(SimEvent::AddressNibble) + Count(SimEvent::AddressCount), 0) << "the same word address";
}

TEST_F(Q4AdapterTest, ExtensionRegisterEdgesAndCommandAddresses)
{
    q4::HDWINTERFACE_TS48SA0Hdw ts48(q4.get());
    // The phase starts at 0: the first edge drives XLDE high, the second low again.
    ts48.LoadExtReg();
    EXPECT_TRUE(Line(1, 6, 0));
    ts48.LoadExtReg();
    EXPECT_FALSE(Line(1, 6, 0));
    ts48.SetAddr(7);
    EXPECT_EQ(Register(), 7u);
    EXPECT_TRUE(Line(1, 6, 0));
    Clear();
    ts48.SetAddr(7);
    EXPECT_EQ(Count(SimEvent::AddressNibble), 0) << "the same address is not sent again";
    EXPECT_FALSE(Line(1, 6, 0)) << "but one more XLDE edge";

    q4::HDWINTERFACE_TS40SA0Hdw ts40(q4.get());
    ts40.SetAddr24WER(0x5554);
    Clear();
    ts40.SetAddr24WER(0x5555);
    EXPECT_EQ(Count(SimEvent::AddressCount), 1);
    EXPECT_FALSE(Line(1, 6, 0)) << "XAWA reset for 0x5555";
    Clear();
    ts40.SetAddr24WER(0x5556);
    EXPECT_EQ(Count(SimEvent::AddressCount), 2) << "leaving the command address, then the next address";
}

TEST_F(Q4AdapterTest, SetupWithoutVccDoesNothingButTheA18EnableOfAd846)
{
    q4::HDWINTERFACE_Ep8Hdw2 ep8(q4.get());
    Clear();
    ep8.Setup(0.0f, 12.0f, 0x100, 2);
    EXPECT_TRUE(Sent().empty());
    q4::HDWINTERFACE_Ad846P1_A18Hdw ad(q4.get());
    ad.Setup(0.0f, 12.0f, 0x100, 2);
    EXPECT_TRUE(Line(2, 5, 1)) << "En_A18";
}

TEST_F(Q4AdapterTest, TheTsop48AdapterTakesTheUpperAddressBitsAtEachXldeEdge)
{
    socket->SetAdapter(SimQ4Adapter::Tsop48);
    q4::HDWINTERFACE_TS48SB0Hdw ts48(q4.get());
    const auto seen = [&] {
        q4->EndKrnlOperation();
        return socket->Address();
    };
    ts48.SetAddr(0x3ABCD);
    EXPECT_EQ(seen(), 0x3ABCDu);
    ts48.SetAddr(0x3FFFF);
    ts48.SetAddr(0x40000);
    EXPECT_EQ(Count(SimEvent::AddressCount), 1) << "counted across the 64K boundary";
    EXPECT_EQ(seen(), 0x40000u);
    ts48.SetAddr(0x40000);
    EXPECT_EQ(seen(), 0x40000u) << "the edge without a new address keeps the bits";
    // A load without an edge leaves the extension register as it was.
    ts48.SetAddr24(0x5A5A5);
    EXPECT_EQ(seen(), 0x4A5A5u);
    ts48.LoadExtReg();
    EXPECT_EQ(seen(), 0x5A5A5u);
    // In the direct socket the latch lines are A16-A19 (XLDE, high now, is A17 there) and the
    // register's upper bits do not reach the part.
    socket->SetAdapter(SimQ4Adapter::Dip);
    EXPECT_EQ(seen(), 0x2A5A5u);
}
