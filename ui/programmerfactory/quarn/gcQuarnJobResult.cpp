#include "gcQuarnJobResult.h"

#include "AlgoData.h"
#include "AlgoWrapCore.h"
#include "QuarnLog.h"

namespace {

constexpr uint32_t kNoAddress = 0xFFFFFFFFu;

QString hexWord(uint32_t value, int digits)
{
    return QString("0x%1").arg(value, digits, 16, QChar('0')).toUpper().replace("0X", "0x");
}

} // namespace

gcQuarnJobResult quarnJobResult(const QString& action, const TAG_UI_ALGODATA_QRN3& record, bool cancelRequested)
{
    const TAG_ALGO_ERRORINFO& error = record.ErrorInfo;
    const auto outcome = static_cast<ActionOutcome>(record.ErrWordC);
    if (outcome == ActionOutcome::Cancelled || (cancelRequested && outcome == ActionOutcome::None))
        return {action + " cancelled at " + hexWord(error.ErrAddr, 8), 1};
    if (outcome == ActionOutcome::Done)
        return {action + " OK", 0};

    const int id = error.ErrCode != 0 ? error.ErrCode : static_cast<int>(kWrapErrActionFailed);
    const QString text = quarnMessageText(id);
    // A compare names the address with the data expected and read; a bit outside the buffer
    // (address 0xFFFFFFFF) is named by its message.
    if (error.ErrCode == 1 || error.ErrExpected != error.ErrRead) {
        // On a word-organised buffer the place and the values read as the data view shows them:
        // the word address and whole words, or a byte said to be one.
        const bool wordBuffer = record.BufWidth == 16;
        const bool byteOfWords = wordBuffer && error.ErrUnit == kErrUnitByte;
        const bool words = wordBuffer && !byteOfWords;
        uint32_t address = error.ErrAddr;
        if (words && error.ErrUnit == kErrUnitBufferByte)
            address /= 2;
        QString at;
        if (error.ErrAddr != kNoAddress)
            at = QString(words ? " at word " : byteOfWords ? " at byte " : " at ") + hexWord(address, 8);
        const int digits = words ? 4 : 2;
        QString line = action + " failed" + at + ": expected " + hexWord(error.ErrExpected, digits) + ", read " +
                       hexWord(error.ErrRead, digits);
        if (!text.isEmpty())
            line += " (" + text + ")";
        return {line, 2};
    }
    return {action + " failed: " + (text.isEmpty() ? QString("Message %1").arg(id) : text), 2};
}
