// Serial memory algorithm tests: the EPROM test set-up with the serial adapters' images, a
// serial hardware object and a serial chip model in the bottom eight places of the socket.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "EpromAlgoFixture.h"
#include "SerialHdw.h"
#include "gcdfhexmotorola.h"

class SerialAlgoTest : public EpromAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "SERIAL93.HDW", "SERIAL24.HDW", "SERIAL84.HDW"});
    }

    void TearDown() override
    {
        algo.reset();
        socket->Insert(nullptr);
        chip.reset();
        EpromAlgoTest::TearDown();
    }

    template <class HdwClass>
    void SerialHardware(short fileId)
    {
        hdwObj = std::make_unique<HdwClass>(fileId);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    }

    template <class Chip>
    Chip& Insert(std::unique_ptr<Chip> c)
    {
        Chip& ref = *c;
        chip = std::move(c);
        InsertChip(*chip);
        return ref;
    }

    // With cancel set before they start, Program and Read of the number fail and leave the
    // supplies off.
    void ExpectCancelledActions(uint32_t number)
    {
        ctrl.CancelFlag = 1;
        EXPECT_EQ(Make(number).Program(), -1);
        EXPECT_EQ(Make(number).Read(), -1);
        EXPECT_FALSE(SuppliesOn());
        ctrl.CancelFlag = 0;
    }

    // Programs the pattern over the walk's first bytes, checks the chip's cells (cell(a) is the
    // chip's byte at a), verifies, reads back, erases and blank-checks; the supplies end off.
    template <class Cell>
    void ExpectRoundTrip(uint32_t number, uint32_t first, uint32_t bytes, Cell cell)
    {
        const auto pattern = Pattern(first + bytes);
        std::copy(pattern.begin(), pattern.end(), buffer.begin());
        EXPECT_EQ(Make(number).Program(), 0);
        for (uint32_t a = first; a < first + bytes; ++a)
            ASSERT_EQ(cell(a), pattern[a]) << a;
        EXPECT_EQ(Make(number).Verify(), 0);
        EXPECT_EQ(Make(number).BlankCheck(), -1);
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(Make(number).Read(), 0);
        EXPECT_TRUE(std::equal(pattern.begin() + first, pattern.end(), buffer.begin() + first));
        EXPECT_EQ(Make(number).Erase(), 0);
        EXPECT_EQ(cell(first), 0xFF);
        EXPECT_EQ(cell(first + bytes - 1), 0xFF);
        EXPECT_EQ(Make(number).BlankCheck(), 1);
        EXPECT_FALSE(SuppliesOn());
    }

    // An image srec_cat (a declared test dependency: a missing tool fails the test) generates
    // from text, read into the buffer's first bytes through the S-record reader, which must
    // agree with the binary file srec_cat writes of the same image; returns that image.
    std::vector<uint8_t> SrecCatImage(uint32_t bytes, const std::string& text)
    {
        const auto srec = dir / "image.srec";
        const auto bin = dir / "image.bin";
        char end[16];
        std::snprintf(end, sizeof end, "0x%X", bytes);
        const std::string gen = std::string(QRN_SREC_CAT) + " -generate 0 " + end + " -repeat-string '" + text + "'";
        EXPECT_EQ(std::system((gen + " -o '" + srec.string() + "' > /dev/null 2>&1").c_str()), 0) << gen;
        EXPECT_EQ(std::system((gen + " -o '" + bin.string() + "' -binary > /dev/null 2>&1").c_str()), 0) << gen;
        std::ifstream in(bin, std::ios::binary);
        std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(image.size(), bytes);
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        EXPECT_TRUE(gcDFHexMotorola().doReadFile(srec.string(), buffer.data(), 0, bytes - 1, 0));
        EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
        return image;
    }

    // The srec_cat image programmed over the walk's bytes from first, found in the cells and
    // read back.
    template <class Cell>
    void ExpectImageRoundTrip(uint32_t number, uint32_t first, uint32_t bytes, const std::string& text, Cell cell)
    {
        const std::vector<uint8_t> image = SrecCatImage(first + bytes, text);
        ASSERT_EQ(Make(number).Program(), 0);
        for (uint32_t a = first; a < first + bytes; ++a)
            ASSERT_EQ(cell(a), image[a]) << a;
        std::fill(buffer.begin(), buffer.end(), 0);
        ASSERT_EQ(Make(number).Read(), 0);
        EXPECT_TRUE(std::equal(image.begin() + first, image.end(), buffer.begin() + first));
    }

    std::unique_ptr<SimChip> chip;
};
