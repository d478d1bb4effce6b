// The result line of a job, from the record the control layer hands back.
#include "AlgoData.h"
#include "AlgoWrapCore.h"
#include "gcQuarnJobResult.h"

#include <gtest/gtest.h>

namespace {

TAG_UI_ALGODATA_QRN3 recordOf(ActionOutcome outcome, uint16_t code, uint32_t address = 0, uint32_t expected = 0,
                              uint32_t read = 0)
{
    TAG_UI_ALGODATA_QRN3 r{};
    r.ErrWordC = static_cast<uint32_t>(outcome);
    r.ErrorInfo.ErrCode = code;
    r.ErrorInfo.ErrAddr = address;
    r.ErrorInfo.ErrExpected = expected;
    r.ErrorInfo.ErrRead = read;
    return r;
}

// The same record from a device whose buffer is organised in 16-bit words.
TAG_UI_ALGODATA_QRN3 wordRecordOf(TAG_UI_ALGODATA_QRN3 r, uint16_t unit = kErrUnitBufferByte)
{
    r.BufWidth = 16;
    r.ErrorInfo.ErrUnit = unit;
    return r;
}

TEST(QuarnJobResult, EachEndReadsAsOneLine)
{
    struct Case {
        const char* action;
        TAG_UI_ALGODATA_QRN3 record;
        bool cancelRequested;
        const char* line;
        int level;
    } cases[] = {
        {"Program", recordOf(ActionOutcome::Done, 0), false, "Program OK", 0},
        {"Blank check", recordOf(ActionOutcome::Done, 0), false, "Blank check OK", 0},
        // A compare at address 0 names it, with the data expected and read.
        {"Program", recordOf(ActionOutcome::Failed, 1, 0, 0x0F, 0x00), false,
         "Program failed at 0x00000000: expected 0x0F, read 0x00", 2},
        {"Verify", recordOf(ActionOutcome::Failed, 1, 0x1ABCD, 0xBEEF, 0x1234), false,
         "Verify failed at 0x0001ABCD: expected 0xBEEF, read 0x1234", 2},
        // A message id with a text follows the compare; one without a text adds nothing.
        {"Program", recordOf(ActionOutcome::Failed, 2500, 0x10, 0xFF, 0x7F), false,
         "Program failed at 0x00000010: expected 0xFF, read 0x7F (This device needs a Quarn4 programmer.)", 2},
        {"Program", recordOf(ActionOutcome::Failed, 2373, 0x10, 0xFF, 0x7F), false,
         "Program failed at 0x00000010: expected 0xFF, read 0x7F", 2},
        // A bit that no buffer address holds: its message names it, no address.
        {"Blank check", recordOf(ActionOutcome::Failed, 2596, 0xFFFFFFFF, 0x00, 0x01), false,
         "Blank check failed: expected 0x00, read 0x01 (the security bit is set)", 2},
        {"Read", recordOf(ActionOutcome::Failed, 2022), false, "Read failed: error while buffer execution", 2},
        {"Erase", recordOf(ActionOutcome::Failed, kWrapErrActionFailed), false,
         "Erase failed: the device did not complete the action", 2},
        {"Erase", recordOf(ActionOutcome::Failed, 2373), false, "Erase failed: Message 2373", 2},
        // An action the device's algorithm does not offer says so, and is no success.
        {"Erase", recordOf(ActionOutcome::Failed, kErrActionNotSupported), false,
         "Erase failed: the device does not support this action", 2},
        // The walk's and the signature check's own ids.
        {"Program", recordOf(ActionOutcome::Failed, 2370), false,
         "Program failed: the buffer range lies outside the buffer or reaches no device", 2},
        {"Verify", recordOf(ActionOutcome::Failed, 2371), false,
         "Verify failed: the buffer range is longer than the device", 2},
        {"Read", recordOf(ActionOutcome::Failed, 2372), false, "Read failed: wrong signature", 2},
        // A programmable logic device that is not blank is not programmed over; a refusal that
        // names the first programmed fuse gives it with the text.
        {"Program", recordOf(ActionOutcome::Failed, 2356), false,
         "Program failed: the device is not blank; erase it before programming", 2},
        {"Program", recordOf(ActionOutcome::Failed, 2356, 0x16B5, 0x01, 0x00), false,
         "Program failed at 0x000016B5: expected 0x01, read 0x00 (the device is not blank; erase it before "
         "programming)",
         2},
        // An erase check or lock-bit step that failed, without an address of its own.
        {"Blank check", recordOf(ActionOutcome::Failed, 2317), false,
         "Blank check failed: lock bits or erase check failed", 2},
        {"Program", recordOf(ActionOutcome::Cancelled, kWrapErrCancelled, 0x7AB), true,
         "Program cancelled at 0x000007AB", 1},
        // Cancelled before the action said anything: still cancelled, never finished.
        {"Read", recordOf(ActionOutcome::None, 0, 0x20), true, "Read cancelled at 0x00000020", 1},
        // A word-organised buffer: the word address and whole words, as the data view shows
        // them, from the offset of the word's low byte or from the device's word address; a byte
        // of it is said to be one. A byte-organised buffer's word value keeps its form.
        {"Program", wordRecordOf(recordOf(ActionOutcome::Failed, 1, 6, 0x3F, 0x05)), false,
         "Program failed at word 0x00000003: expected 0x003F, read 0x0005", 2},
        {"Verify", wordRecordOf(recordOf(ActionOutcome::Failed, 1, 0x1ABCD, 0xBEEF, 0x1234), kErrUnitDeviceWord), false,
         "Verify failed at word 0x0001ABCD: expected 0xBEEF, read 0x1234", 2},
        {"Program", wordRecordOf(recordOf(ActionOutcome::Failed, 1, 0x0D, 0x12, 0x34), kErrUnitByte), false,
         "Program failed at byte 0x0000000D: expected 0x12, read 0x34", 2},
        {"Blank check", wordRecordOf(recordOf(ActionOutcome::Failed, 2596, 0xFFFFFFFF, 0x00, 0x01)), false,
         "Blank check failed: expected 0x0000, read 0x0001 (the security bit is set)", 2},
        {"Program", wordRecordOf(recordOf(ActionOutcome::Cancelled, kWrapErrCancelled, 0x7AB)), true,
         "Program cancelled at 0x000007AB", 1},
        {"Program", recordOf(ActionOutcome::Failed, 1, 0x2200, 0xD9E1, 0xD9E3), false,
         "Program failed at 0x00002200: expected 0xD9E1, read 0xD9E3", 2},
        // A job whose action never reported is no success.
        {"Read", recordOf(ActionOutcome::None, 0), false, "Read failed: the device did not complete the action", 2},
    };
    for (const Case& c : cases) {
        const gcQuarnJobResult r = quarnJobResult(c.action, c.record, c.cancelRequested);
        EXPECT_EQ(r.text.toStdString(), c.line);
        EXPECT_EQ(r.level, c.level) << c.line;
    }
}

} // namespace
