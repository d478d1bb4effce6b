#include "AT17Cxx.h"

#include <string_view>

#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr uint32_t kAreaData = 0x1;
constexpr uint32_t kAreaOption = 0x200;
// The identification that asks for twice the clocks before the option shows.
constexpr uint32_t kDoubleClockIdent = 0x1E7F;
// Page starts tried while the device does not answer, 1 ms apart.
constexpr unsigned kMaxPageStarts = 50;

// The command sequences of the device.
constexpr std::string_view kReadSeq = "R:S<WST_WA68RBL_WPW9RBL_WA8_RBL_WST_WA78>L<WBL_RD8_>E<WBH_WED_>";
constexpr std::string_view kPageStartSeq = "-:S<WST_WA68RBL_WPW9RBL_WA8_RBL_>";
constexpr std::string_view kDataByte = "WD8RRBL_";
constexpr std::string_view kErasedByte = "WFF8RBL_";
constexpr std::string_view kPageEndSeq = "-:S<WED_M10_>";
constexpr std::string_view kOptionSetSeq = "P:S<WST_SA0HSA1HWA68RBL_W3F8RBL_WFF8RBL_WFF8RBL_WED_M10_>";
constexpr std::string_view kOptionClearSeq = "P:S<WST_SA0LSA1HWA68RBL_W3F8RBL_WFF8RBL_WFF8RBL_WED_M10_>";
constexpr std::string_view kIdSeq =
    "R:S<SA0HSA1HV11_SA0LWST_WA68RBL_W008RBL_W008RBL_WST_WA78WBL_RR08WBL_RR18WBH_WED_V10_>";

const TagBatch kProgramBatch[] = {
    {kBatchAlways, AsBatchOperation(&AT17Cxx::VerifyDeviceId), 0},
    {kAreaData, AsBatchOperation(&AT17Cxx::ProgramDataMem), 2},
    {kAreaOption, AsBatchOperation(&AT17Cxx::ProgramResetOption), 2},
    {0, nullptr, 0},
};
const TagBatch kEraseBatch[] = {
    {kBatchAlways, AsBatchOperation(&AT17Cxx::VerifyDeviceId), 0},
    {kBatchAlways, AsBatchOperation(&AT17Cxx::ProgramDataMem), 1},
    {kBatchAlways, AsBatchOperation(&AT17Cxx::ProgramResetOption), 1},
    {0, nullptr, 0},
};
const TagBatch kBlankCheckBatch[] = {
    {kBatchAlways, AsBatchOperation(&AT17Cxx::VerifyDeviceId), 0},
    {kBatchAlways, AsBatchOperation(&AT17Cxx::BlankCheckDataMem), 0},
    {kBatchAlways, AsBatchOperation(&AT17Cxx::ReadResetOption), 4},
    {0, nullptr, 0},
};
const TagBatch kVerifyBatch[] = {
    {kBatchAlways, AsBatchOperation(&AT17Cxx::VerifyDeviceId), 0},
    {kAreaData, AsBatchOperation(&AT17Cxx::VerifyDataMem), 0},
    {kAreaOption, AsBatchOperation(&AT17Cxx::ReadResetOption), 3},
    {0, nullptr, 0},
};
// A read fills the reset option's byte whatever the areas: it is in the range the read fills.
const TagBatch kReadBatch[] = {
    {kBatchAlways, AsBatchOperation(&AT17Cxx::VerifyDeviceId), 0},
    {kAreaData, AsBatchOperation(&AT17Cxx::ReadDataMem), 0},
    {kBatchAlways, AsBatchOperation(&AT17Cxx::ReadResetOption), 0},
    {0, nullptr, 0},
};

void ShortWaits(int n)
{
    for (int i = 0; i < n; ++i)
        ShortT.delay();
}

} // namespace

AT17Cxx::AT17Cxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : St24_25(hdw, devicePara, ui)
{
    pProgramBatch = kProgramBatch;
    pBlankCheckBatch = kBlankCheckBatch;
    pVerifyBatch = kVerifyBatch;
    pReadBatch = kReadBatch;
    pEraseBatch = kEraseBatch;
}

bool AT17Cxx::RecordFits() const
{
    return mpCfg24 != nullptr && mpCfg24->DataWidth == 8 && PageLength() != 0 && mpCfg24->LastAddr < 0xFFFF;
}

int AT17Cxx::Config()
{
    if (AlgoBaseEp::Config() == 0 || mpCfg24 == nullptr)
        return 0;
    // Every object fills its own descriptor: the option byte sits right behind this device's data.
    SetRegion(OptionAddress(), true, 1, kAreaOption);
    return 1;
}

// ---- power and lines ----------------------------------------------------------------------

void AT17Cxx::AccessSetup()
{
    mpHdw->LedBusyOn();
    mpHdw->ResetVcp1_OE();
    mpHdw->ResetVcp2_OE();
    mpHdw->ConfigGndDriverReg(0xC0);
    mpHdw->ConfigVcp1DriverReg(0x10000);
    mpHdw->SetGnd_OE();
    mpHdw->SetVcp2(mpCfg24->Voltage0);
    mpHdw->SetVcp1(mpCfg24->AccessLevel);
    WaitMs(10);
    mpHdw->SetGnd_OE();
    mpHdw->SetSclk();
    mpHdw->ResetE1();
    mpHdw->ResetE0();
    mpHdw->ResetE2();
    mpHdw->ResetOE_ModeWc();
    mpHdw->ResetModeWc();
    mpHdw->ConfigGndDriverReg(0x80);
    mpHdw->ConfigVcp2DriverReg(0x20);
    mpHdw->SetVcp2_OE();
    WaitMs(10);
    mPinState = serpin::CLK;
    mpHdw->SetReadbackChannel(10);
}

void AT17Cxx::AfterAccessCleanup()
{
    mpHdw->ResetVcp2_OE();
    mpHdw->SetOE_ModeWc();
    mpHdw->ResetSclk();
    ShortT.SetDelayCount(1000);
    ShortT.delay();
    mpHdw->ResetVcp1_OE();
    mpHdw->LedReadyOn();
}

void AT17Cxx::ReadSetup() { AccessSetup(); }
void AT17Cxx::ProgramSetup() { AccessSetup(); }
void AT17Cxx::AfterReadSetup() { AfterAccessCleanup(); }
void AT17Cxx::AfterProgramSetup() { AfterAccessCleanup(); }

// The data line: released, or pulled low with the device's ground pin on the ground driver.
void AT17Cxx::SetDI() { mpHdw->ConfigGndDriverReg(0x80); }
void AT17Cxx::ResetDI() { mpHdw->ConfigGndDriverReg(0x4080); }

void AT17Cxx::SendBits(unsigned long value, unsigned from, unsigned to, bool up)
{
    using namespace serpin;
    ShortT.SetDelayCount(1);
    unsigned short w = mPinState;
    unsigned mask = from;
    const auto next = [&] { mask = up ? mask << 1 : mask >> 1; };
    while (up ? mask < to : mask > to) {
        if ((value & mask) != 0) {
            w = static_cast<unsigned short>(w | DI);
            SImpuls(w);
            ShortWaits(20);
        }
        mpHdw->SetSclk();
        ShortT.delay();
        mpHdw->ResetSclk();
        ShortT.delay();
        next();
        if ((value & mask) == 0) {
            w = static_cast<unsigned short>(w & ~DI);
            SImpuls(w);
            ShortT.delay();
        }
    }
    if ((value & mask) != 0) {
        w = static_cast<unsigned short>(w | DI);
        SImpuls(w);
        ShortWaits(20);
    }
    SImpuls(static_cast<unsigned short>(w | CLK));
    ShortT.delay();
    SImpuls(static_cast<unsigned short>(w & ~CLK));
    ShortT.delay();
    w = static_cast<unsigned short>(w & ~(CLK | DI));
    SImpuls(w);
    ShortT.SetDelayCount(20);
    ShortT.delay();
    mPinState = w;
}

void AT17Cxx::WriteDATA_SEQ(unsigned long value, unsigned short firstMask, unsigned short lastMask)
{
    if (firstMask != 0 && lastMask != 0)
        SendBits(value, firstMask, lastMask, false);
}

void AT17Cxx::WriteBackwardDATA_SEQ(unsigned long value, unsigned short topMask, unsigned short firstMask)
{
    if (firstMask != 0 && topMask != 0)
        SendBits(value, firstMask, topMask, true);
}

unsigned short AT17Cxx::ReadDATA_SEQ(unsigned short topMask)
{
    ShortT.SetDelayCount(1);
    SetD0();
    const unsigned short after = mPinState;
    unsigned short result = 0;
    for (unsigned mask = 1; mask != 0 && mask <= topMask; mask <<= 1) {
        ShortWaits(20);
        if (GetD0() != 0)
            result = static_cast<unsigned short>(result | mask);
        mpHdw->SetSclk();
        ShortT.delay();
        mpHdw->ResetSclk();
    }
    mPinState = after;
    ResetD0();
    return result;
}

// ---- batch steps ----------------------------------------------------------------------------

unsigned long AT17Cxx::ReadId()
{
    Sequencor(nullptr, kIdSeq, 0);
    return static_cast<unsigned long>(Register(0) & 0xFF) << 8 | (Register(1) & 0xFF);
}

short AT17Cxx::VerifyDeviceId(unsigned char*, unsigned short)
{
    const unsigned long id = ReadId();
    const bool mismatch = id != DeviceIdent();
    if (mismatch && mReportIdError == 1) {
        ErrorInfo.ErrExpected = DeviceIdent();
        ErrorInfo.ErrRead = static_cast<uint32_t>(id);
        ErrorInfo.ErrKind = 2;
        ErrorInfo.ErrCode = 1;
        mReportIdError = 0;
        return 1;
    }
    // A later mismatch still stops the batch: the action fails without a description.
    ErrorInfo.ErrCode = 0;
    ErrorInfo.ErrKind = 0;
    return mismatch ? 1 : 0;
}

short AT17Cxx::ReadDataMem(unsigned char* buffer, unsigned short)
{
    return Sequencor(buffer, kReadSeq, 0) == 1 ? 0 : 1;
}

short AT17Cxx::VerifyDataMem(unsigned char* buffer, unsigned short)
{
    if (Sequencor(buffer, kReadSeq, 1) != 1)
        return 1;
    SetEpNumber(1);
    return 0;
}

short AT17Cxx::BlankCheckDataMem(unsigned char*, unsigned short)
{
    if (Sequencor(BlankBuffer(), kReadSeq, 1) != 1)
        return 1;
    SetEpNumber(1);
    return 0;
}

bool AT17Cxx::StartPage(unsigned char* buffer)
{
    for (unsigned attempt = 0; attempt < kMaxPageStarts; ++attempt) {
        if (Sequencor(buffer, kPageStartSeq, 0) == 1)
            return true;
        if (Cancel() != 0)
            return false;
        // The device answers nothing while its write cycle runs.
        WaitMs(1);
    }
    return false;
}

short AT17Cxx::ProgramDataMem(unsigned char* buffer, unsigned short mode)
{
    const std::string_view byteSeq = mode == 2 ? kDataByte : kErasedByte;
    bool stopped = SetNextAdr() == 0;
    ProgramSetup();
    bool done = false;
    while (!done && !stopped) {
        if (!StartPage(buffer)) {
            stopped = true;
            break;
        }
        // A page write that does not start on a page boundary ends at the next one: the device's
        // page buffer wraps inside its page.
        unsigned n = PageLength() - GetEpAdr() % PageLength();
        while (n > 0 && !stopped && !done) {
            if (Commander(buffer, reinterpret_cast<const unsigned char*>(byteSeq.data()),
                          static_cast<unsigned char>(byteSeq.size()), 0) == 0) {
                stopped = true;
                break;
            }
            done = SetNextAdr() == 0;
            if (Cancel() != 0)
                stopped = true;
            --n;
        }
        if (!done)
            ShowAdr(2, 0xFFFFFFFFu, 0);
        // The stop commits the page, also one the range ends inside.
        if (!stopped)
            stopped = Sequencor(nullptr, kPageEndSeq, 0) != 1;
        if (Cancel() != 0)
            stopped = true;
    }
    AfterProgramSetup();
    return stopped ? 1 : 0;
}

short AT17Cxx::ProgramResetOption(unsigned char* buffer, unsigned short mode)
{
    const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
    const uint32_t a = OptionAddress();
    const bool inBuffer = buffer != nullptr && buffer != BlankBuffer() && size > 0 && a < static_cast<uint32_t>(size);
    const bool set = mode == 2 && inBuffer && buffer[a] != 0;
    return Sequencor(nullptr, set ? kOptionSetSeq : kOptionClearSeq, 0) == 1 ? 0 : 1;
}

short AT17Cxx::ReadResetOption(unsigned char* buffer, unsigned short mode)
{
    using namespace serpin;
    const uint32_t a = OptionAddress();
    SetBoundary(a, a);
    if (ErrorInfo.BatchSub > a)
        return 0;
    uint64_t clocks = uint64_t{OptionAddress()} * mpCfg24->DataWidth;
    if (DeviceIdent() == kDoubleClockIdent)
        clocks *= 2;
    ReadSetup();
    mpHdw->SetOE_ModeWc();
    mpHdw->SetE0();
    mpHdw->ResetE1();
    mpHdw->SetE2();
    mpHdw->ResetSclk();
    mPinState = static_cast<unsigned short>((mPinState | A0 | A2) & ~(A1 | CLK));
    WaitMs(10);
    mpHdw->ResetE0();
    mPinState = static_cast<unsigned short>(mPinState & ~A0);
    for (uint64_t i = 0; i < clocks; ++i) {
        mpHdw->SetSclk();
        mpHdw->ResetSclk();
    }
    mpHdw->SetReadbackChannel(14);
    const unsigned char v = (mpHdw->Busy() & 0xFF) != 0 ? 0xFF : 0x00;
    const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
    const bool inBuffer = buffer != nullptr && buffer != BlankBuffer() && size > 0 && a < static_cast<uint32_t>(size);
    bool failed = false;
    if (mode == 0) {
        if (inBuffer)
            buffer[a] = v;
    } else if (mode == 3) {
        failed = !inBuffer || (v != 0) != (buffer[a] != 0);
        if (failed)
            RecordCompareError(a, inBuffer ? buffer[a] : 0u, v);
    } else if (mode == 4) {
        failed = v != 0;
        if (failed)
            RecordCompareError(a, 0u, v);
    }
    if (failed)
        ErrorInfo.BatchSub = a + 1;
    ShowAdr(0, a, 0xFFFF);
    AfterReadSetup();
    return failed ? 1 : 0;
}

// ---- actions ----------------------------------------------------------------------------------

short AT17Cxx::Read(unsigned char* buffer)
{
    if (!RecordFits())
        return -1;
    const short r = BatchRun(kReadBatch, buffer);
    if (r == 0)
        FinishEpAction();
    return r == 1 ? static_cast<short>(GetEpNumber()) : r;
}

short AT17Cxx::Verify(unsigned char* buffer)
{
    if (!RecordFits())
        return -1;
    const short r = BatchRun(kVerifyBatch, buffer);
    if (r == 0)
        FinishEpAction();
    return r == 1 ? static_cast<short>(GetEpNumber()) : r;
}

short AT17Cxx::Program(unsigned char* buffer)
{
    if (!RecordFits())
        return -1;
    const unsigned short device = GetEpNumber();
    short r = BatchRun(kProgramBatch, buffer);
    if (r == 0) {
        SetEpNumber(device);
        r = PostVerify(buffer);
        if (r == 0)
            FinishEpAction();
    }
    return r == 1 ? static_cast<short>(GetEpNumber()) : r;
}

short AT17Cxx::BatchWithMask(const TagBatch* table, uint32_t mask)
{
    const uint32_t saved = mpCfg24->SelectedOptions;
    mpCfg24->SelectedOptions = mask;
    const short r = BatchRun(table, nullptr);
    mpCfg24->SelectedOptions = saved;
    return r;
}

short AT17Cxx::BlankCheck()
{
    if (!RecordFits())
        return -1;
    if (BatchWithMask(kBlankCheckBatch, 0xFFFFFFFFu) != 0)
        return -1;
    FinishEpAction();
    return 1;
}

short AT17Cxx::Erase()
{
    if (!RecordFits())
        return -1;
    const unsigned short device = GetEpNumber();
    const short r = BatchWithMask(kEraseBatch, 0x1001);
    if (r == 0) {
        SetEpNumber(device);
        return PostBlankCheck() != 0 ? 0 : -1;
    }
    return r == 1 ? static_cast<short>(GetEpNumber()) : r;
}
