// Devices of the definition file the program ships, on a simulated Q3.
#include "QuarnFixture.h"

#include <filesystem>

TEST_F(QuarnTest, ShippedEpromsBecomeDevicesWithTheirBuffers)
{
    if (!std::filesystem::exists(QRN_SHIPPED_DEF))
        GTEST_SKIP() << "no shipped definition file yet";
    Connected(1);
    gcDefInterpreter def;
    ASSERT_TRUE(def.loadFile(QRN_SHIPPED_DEF));
    def.getHousingArray();
    def.getBufferLayoutNameArray();
    def.getBufferLayoutArray();
    struct Case {
        const char* name;
        int housing;
        unsigned long used;
    } cases[] = {{"2716", 0, 0x800}, {"27C256", 1, 0x8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gcDefDeviceInfo info;
        ASSERT_TRUE(def.getDeviceInformation(c.name, &info));
        ::testing::internal::CaptureStdout();
        std::unique_ptr<gcDeviceAccess> d(programmer->createDevice(&info, c.housing));
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->getName(), QString(c.name));
        ASSERT_EQ(d->getNumBuffers(), 1u);
        gcDeviceBufferDesc* b = d->getBuffer(0);
        EXPECT_EQ(b->getName(), QString("Memory"));
        EXPECT_EQ(b->getUsedByteSize(), c.used);
        EXPECT_TRUE(b->isVisible());
        const auto* bytes = static_cast<const uint8_t*>(b->getData());
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[c.used - 1], 0xFF);
        auto* q = dynamic_cast<gcQuarnDeviceAccess*>(d.get());
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->getQuarnDeviceAlgoData()->RangeCount, 1u);
        EXPECT_EQ(q->getQuarnDeviceAlgoData()->Generation, 3u);
        EXPECT_EQ(d->createDeviceConfigDialog(nullptr), nullptr);
        EXPECT_TRUE(programmer->canReadDevice(d.get()));
    }
}
