// Device creation: definition line choice, record loading, the buffers made
// from the layout or the single "Memory" buffer, merges, ranges and release.
#include "QuarnFixture.h"

#include <algorithm>
#include <cstring>

using quarn_test::findLine;
using quarn_test::logLines;

namespace {

bool allBytes(const void* data, size_t n, uint8_t value)
{
    const auto* b = static_cast<const uint8_t*>(data);
    return std::all_of(b, b + n, [value](uint8_t x) { return x == value; });
}

} // namespace

TEST_F(QuarnTest, CreateDeviceNeedsADeviceAndAConnection)
{
    gcQuarnHdwAccess& p = Make();
    EXPECT_EQ(p.createDevice(nullptr, 0), nullptr);
    EXPECT_TRUE(logLines().empty());
    auto info = Device("27C256");
    EXPECT_EQ(p.createDevice(info.get(), 0), nullptr);
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_EQ(logLines()[0].text, QString("Programmer not ready!"));
    EXPECT_EQ(logLines()[0].level, 0);
}

TEST_F(QuarnTest, DeviceWithoutLayoutGetsOneZeroFilledMemoryBuffer)
{
    Connected(1);
    auto d = Create("27C256");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isValid());
    EXPECT_EQ(d->getName(), QString("27C256"));
    ASSERT_EQ(d->getNumBuffers(), 1u);
    gcDeviceBufferDesc* b = d->getBuffer(0);
    EXPECT_EQ(b->getName(), QString("Memory"));
    EXPECT_EQ(b->getOrganize(), gcBufferDesc::org8Bit);
    EXPECT_EQ(b->getByteSize(), 0x400000u);
    EXPECT_EQ(b->getUsedByteSize(), 0x8000u);
    EXPECT_TRUE(b->isMerged());
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(allBytes(b->getData(), 0x400000, 0x00));
    EXPECT_EQ(d->getBufferSize(), 0x400000u);
    EXPECT_EQ(d->getBufferStartAddr(), 0u);
    EXPECT_EQ(d->getBufferData(), b->getData());
    EXPECT_EQ(d->getBuffer(d->getNumBuffers()), nullptr);
    EXPECT_EQ(findLine("Device has Buffer-Layout!"), -1);

    TAG_UI_ALGODATA_QRN3* ui = d->getQuarnDeviceAlgoData();
    EXPECT_EQ(ui->RangeCount, 1u);
    EXPECT_EQ(ui->Range[0].BufferId, b->getId());
    EXPECT_EQ(ui->Range[0].DevEnd, 0x7FFFu);
    EXPECT_EQ(ui->ProgrammerType, 1);
    EXPECT_EQ(ui->BufSize, 0x400000);
    EXPECT_EQ(ui->PrepState, 2);
    EXPECT_EQ(ui->ArgsValid, 1u);
    // A QRN3DEF line runs on the Q3 wrapper.
    EXPECT_EQ(ui->Generation, 3u);
    TAG_DEVICE_PARA* para = d->getQuarnDeviceParam();
    EXPECT_EQ(para->AlgoNumber, 9u);
    EXPECT_NE(para->CfgStruct, nullptr);
    EXPECT_EQ(d->createDeviceConfigDialog(nullptr), nullptr);
}

TEST_F(QuarnTest, LayoutBuffersAreFilledWindowedAndMerged)
{
    Connected(1);
    auto d = Create("27C256 windowed");
    ASSERT_NE(d, nullptr);
    const int layoutLine = findLine("Device has Buffer-Layout!");
    ASSERT_GE(layoutLine, 0);
    EXPECT_EQ(logLines()[layoutLine].level, 0);
    ASSERT_EQ(d->getNumBuffers(), 3u);
    gcDeviceBufferDesc* real = d->getBuffer(0);
    gcDeviceBufferDesc* window = d->getBuffer(1);
    gcDeviceBufferDesc* merged = d->getBuffer(2);
    EXPECT_EQ(real->getName(), QString("Memory"));
    EXPECT_TRUE(allBytes(real->getData(), 0x400000, 0xFF));
    EXPECT_EQ(real->getUsedByteSize(), 0x100u);
    EXPECT_TRUE(window->isVirtual());
    EXPECT_EQ(window->getName(), QString("Window"));
    EXPECT_EQ(window->getPhysicalDependsOn(), real);
    EXPECT_EQ(window->getId(), -1);
    EXPECT_TRUE(merged->isMerged());
    EXPECT_EQ(merged->getId(), real->getId());
    // The algorithm gets the visible real buffers.
    TAG_UI_ALGODATA_QRN3* ui = d->getQuarnDeviceAlgoData();
    EXPECT_GE(ui->RangeCount, 1u);
    EXPECT_EQ(ui->Range[0].BufferId, real->getId());
}

TEST_F(QuarnTest, LayoutsThatEndAsMemoryOrSkipMerges)
{
    Connected(1);
    // A window before any real buffer ends the walk: the device gets "Memory".
    auto first = Create("Window first");
    ASSERT_NE(first, nullptr);
    EXPECT_GE(findLine("Device has Buffer-Layout!"), 0);
    ASSERT_EQ(first->getNumBuffers(), 1u);
    EXPECT_EQ(first->getBuffer(0)->getName(), QString("Memory"));
    EXPECT_EQ(first->getBuffer(0)->getUsedByteSize(), 0x100u);

    // The first real buffer takes no window: no merged copy at all.
    auto late = Create("Late window");
    ASSERT_NE(late, nullptr);
    ASSERT_EQ(late->getNumBuffers(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_TRUE(late->getBuffer(i)->isMerged()) << i;
        EXPECT_TRUE(late->getBuffer(i)->isVisible()) << i;
    }
    EXPECT_EQ(late->getQuarnDeviceAlgoData()->RangeCount, 2u);

    // Four bytes per address: FF FF 00 00.
    auto wide = Create("Wide words");
    ASSERT_NE(wide, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(wide->getBufferData());
    for (unsigned a : {0u, 1u, 0xFFFFFu})
        EXPECT_EQ(std::memcmp(bytes + 4 * a, "\xFF\xFF\x00\x00", 4), 0) << a;

    // Only four ranges exist.
    auto five = Create("Five buffers");
    ASSERT_NE(five, nullptr);
    ASSERT_EQ(five->getNumBuffers(), 5u);
    TAG_UI_ALGODATA_QRN3* ui = five->getQuarnDeviceAlgoData();
    EXPECT_EQ(ui->RangeCount, 4u);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(ui->Range[i].BufferId, five->getBuffer(i)->getId());
}

TEST_F(QuarnTest, LayoutsBeyondTheUsualBufferSizeGetBuffersOfTheirSize)
{
    Connected(1);
    // A buffer of 0xF00100 bytes (data at 0xF00000): every real buffer gets that size, filled to
    // its end, and the algorithms are told so.
    auto big = Create("Big buffer");
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->getNumBuffers(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        gcDeviceBufferDesc* b = big->getBuffer(i);
        EXPECT_EQ(b->getByteSize(), 0xF00100u) << i;
        EXPECT_TRUE(allBytes(b->getData(), b->getByteSize(), 0xFF)) << i;
    }
    EXPECT_EQ(big->getBuffer(0)->getUsedByteSize(), 0xF00100u);
    EXPECT_EQ(big->getBuffer(1)->getUsedByteSize(), 16u);
    EXPECT_EQ(big->getQuarnDeviceAlgoData()->BufSize, 0xF00100);
    for (const auto& line : logLines())
        EXPECT_FALSE(line.text.contains("cut to")) << line.text.toStdString();

    // A layout beyond 64 MiB is cut to 64 MiB, said so, and never used past its block.
    auto huge = Create("Huge buffer");
    ASSERT_NE(huge, nullptr);
    gcDeviceBufferDesc* b = huge->getBuffer(0);
    EXPECT_EQ(b->getByteSize(), 0x4000000u);
    EXPECT_EQ(b->getUsedByteSize(), 0x4000000u);
    EXPECT_EQ(huge->getQuarnDeviceAlgoData()->BufSize, 0x4000000);
    const int cut = findLine("The device's buffer of 268435456 bytes is cut to 67108864 bytes.");
    ASSERT_GE(cut, 0);
    EXPECT_EQ(logLines()[cut].level, 2);
}

TEST_F(QuarnTest, DevicesThatDoNotFitTheProgrammerAreRefused)
{
    struct Case {
        const char* device;
        int type;
        bool q4Box;
        // clang-format off
    } cases[] = {
        {"Q4 only", 1, false},        // no QRN3DEF line
        {"Needs Q4", 1, true},        // a Q4 line on a Q3 programmer
        {"Bad arguments", 1, false},  // the argument text does not load
        {"27C256 windowed", 2, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Connected(c.type);
        logLines().clear();
        quarn_test::messageBoxes().clear();
        EXPECT_EQ(Create(c.device), nullptr);
        const int line = findLine("Unable to select device. (internal problem f.e. with LoadArguments)");
        ASSERT_GE(line, 0);
        EXPECT_EQ(logLines()[line].level, 2);
        EXPECT_EQ(quarn_test::messageBoxes().size(), c.q4Box ? 1u : 0u);
        programmer.reset();
        ResetControl();
    }
}

TEST_F(QuarnTest, QRN4DEFLinesRunOnTheQ4WrapperAndDevicesFollowTheGeneration)
{
    gcQuarnHdwAccess& p = Connected(2);
    auto d = Create("27C256");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getQuarnDeviceAlgoData()->Generation, 4u);
    EXPECT_EQ(d->getQuarnDeviceAlgoData()->ProgrammerType, 2);

    // Reconnected as a Q3, the Q4-only device is no longer valid; its buffers stay.
    auto q4only = Create("Q4 only");
    ASSERT_NE(q4only, nullptr);
    p.stopConnection();
    ResetControl();
    sim.Instrument().SetProgrammerType(1);
    sim.Q4Board().Detach();
    q3board = std::make_unique<SimQ3Board>(sim.Instrument());
    p.setupConnection();
    ASSERT_EQ(p.getType(), 1);
    EXPECT_FALSE(q4only->isValid());
    EXPECT_EQ(q4only->getName(), QString(""));
    EXPECT_EQ(q4only->getNumBuffers(), 1u);
    EXPECT_FALSE(p.canReadDevice(q4only.get()));
    EXPECT_TRUE(p.canReadDevice(d.get()));
}

TEST_F(QuarnTest, DeletingADeviceGivesItsBlocksBack)
{
    gcQuarnHdwAccess& p = Connected(1);
    auto d = Create("27C256 windowed");
    ASSERT_NE(d, nullptr);
    const int id = d->getBuffer(0)->getId();
    ASSERT_NE(p.getBufferData(id), nullptr);
    // The merged copy shares the id: the second release finds nothing.
    d.reset();
    EXPECT_EQ(p.getBufferData(id), nullptr);
}

TEST(QuarnFill, FillWritesEachAddressLowByteFirst)
{
    struct Case {
        gcBufferDesc::organize org;
        unsigned per;
        std::vector<uint8_t> firstAddress;
    } cases[] = {
        {gcBufferDesc::org8Bit, 1, {0xFF}},
        {gcBufferDesc::org16Bit, 2, {0xFF, 0xFF}},
        {gcBufferDesc::org24Bit, 3, {0xFF, 0xFF, 0x00}},
        {gcBufferDesc::org32Bit, 4, {0xFF, 0xFF, 0x00, 0x00}},
        {gcBufferDesc::orgJedec, 4, {0xFF, 0xFF, 0x00, 0x00}},
        {gcBufferDesc::org8BitAlt, 1, {0xFF}},
        {static_cast<gcBufferDesc::organize>(9), 1, {0xFF}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getNumBytesPerAddress(c.org), c.per);
        std::vector<uint8_t> block(4 * c.per + 1, 0xAA);
        doFillWithValue(block.data(), c.org, 1, 2, 0xFFFF);
        EXPECT_EQ(block[0], 0xAA);
        EXPECT_TRUE(std::equal(c.firstAddress.begin(), c.firstAddress.end(), block.begin() + c.per));
        EXPECT_TRUE(std::equal(c.firstAddress.begin(), c.firstAddress.end(), block.begin() + 2 * c.per));
        EXPECT_EQ(block[3 * c.per], 0xAA);
    }
    std::vector<uint8_t> untouched(4, 0xAA);
    doFillWithValue(untouched.data(), gcBufferDesc::org8Bit, 2, 1, 0);
    EXPECT_TRUE(allBytes(untouched.data(), 4, 0xAA));
}
