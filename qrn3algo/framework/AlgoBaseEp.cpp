#include "AlgoBaseEp.h"

#include <algorithm>

#include "AlgoAddressManager.h"
#include "Hdw.h"
#include "HdwTiming.h"
#include "RecordHandle.h"

AlgoBaseEp::AlgoBaseEp(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBase(hdw, devicePara, ui), pCfg(devicePara ? devicePara->CfgStruct : nullptr)
{
    InitFIRST();
}

TAG_BUFFER_RANGE* AlgoBaseEp::CurrentRange() const
{
    if (pUiData == nullptr || pUiData->ActiveRange >= kBufferRangeCount)
        return nullptr;
    return &pUiData->Range[pUiData->ActiveRange];
}

int AlgoBaseEp::InitFIRST()
{
    AdrStep = LaneStep = EpSet = 0;
    const TAG_BUFFER_RANGE* range = CurrentRange();
    if (pDevicePara == nullptr || Cfg() == nullptr || range == nullptr)
        return 0;
    const DeviceSetLayout l = LayoutFor(Cfg()->DataWidth, pUiData->BufWidth);
    if (l.EpSet == 0)
        return 0;
    AdrStep = l.AdrStep;
    EpSet = l.EpSet;
    LaneStep = l.LaneStep;
    PufferAdr = range->BufStart - AdrStep;
    PufferStart = range->BufStart;
    PufferEnd = range->BufEnd;
    EpAdr = range->DevStart - 1;
    EpStart = range->DevStart;
    EpEnd = Cfg()->LastAddr;
    AdrFlags = 0;
    return 1;
}

void AlgoBaseEp::NextDevice()
{
    EpAdr = EpStart - 1;
    PufferAdr = PufferStart - AdrStep + LaneStep * (EpSet >> 4);
    EpSet = NextDeviceSet(EpSet);
    AdrFlags = 0;
}

int AlgoBaseEp::SetNextAdr()
{
    if ((EpSet & 0x0F) == 0)
        return 0;
    EpAdr += 1;
    PufferAdr += AdrStep;
    AdrFlags |= 1;
    if (PufferAdr > PufferEnd) {
        EpAdr -= 1;
        ShowAdr(0, 0xFFFFFFFFu, 0);
        NextDevice();
        return 0;
    }
    if (EpAdr > RecordLastAddr()) {
        ShowAdr(0, 0xFFFFFFFFu, 0);
        NextDevice();
        return 0;
    }
    return 1;
}

int AlgoBaseEp::ForceAdr(unsigned long address)
{
    if ((EpSet & 0x0F) == 0)
        return 0;
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(address) - static_cast<uint32_t>(GetEpAdr()));
    if (d < 0)
        return 0;
    if (d == 0)
        return 1;
    // A far target must not wrap the buffer address back into the buffer.
    const uint64_t bufferTarget = uint64_t{PufferAdr} + uint64_t{AdrStep} * static_cast<uint32_t>(d);
    const uint64_t deviceTarget = uint64_t{EpAdr} + static_cast<uint32_t>(d);
    AdrFlags |= 1;
    if (bufferTarget > PufferEnd || deviceTarget > RecordLastAddr()) {
        ShowAdr(0, 0xFFFFFFFFu, 0);
        NextDevice();
        return 0;
    }
    EpAdr = static_cast<uint32_t>(deviceTarget);
    PufferAdr = static_cast<uint32_t>(bufferTarget);
    return 1;
}

unsigned long AlgoBaseEp::GetEpAdr() { return (AdrFlags & 1) ? EpAdr : static_cast<uint32_t>(EpAdr + 1); }

void AlgoBaseEp::SetEpAdr(unsigned long address)
{
    EpAdr = static_cast<uint32_t>(address);
    AdrFlags |= 1;
}

void AlgoBaseEp::SetPufferAdr(unsigned long address)
{
    PufferAdr = static_cast<uint32_t>(address);
    AdrFlags |= 1;
}

unsigned short AlgoBaseEp::GetEpNumber() { return DeviceNumber(EpSet); }

unsigned short AlgoBaseEp::GetEpMax() { return DeviceMax(EpSet); }

unsigned short AlgoBaseEp::SetEpNumber(unsigned short n)
{
    if (InitFIRST() == 0)
        return 0;
    unsigned short current = GetEpNumber();
    while (current != n && current != 0) {
        while (SetNextAdr() != 0) {
        }
        current = GetEpNumber();
    }
    return current;
}

void AlgoBaseEp::SetSinglNullMode()
{
    AdrStep = 1;
    LaneStep = 0;
    EpSet = 0x11;
    const BASE_PARAM_STRUCT* cfg = Cfg();
    if (cfg == nullptr) {
        EpSet = 0;
        return;
    }
    PufferStart = cfg->BufStartAddr;
    PufferAdr = cfg->BufStartAddr - 1;
    const uint64_t end = uint64_t{cfg->LastAddr} * (cfg->DataWidth / 8);
    const int32_t bufSize = pUiData ? pUiData->BufSize : 0;
    PufferEnd = bufSize <= 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(end, static_cast<uint64_t>(bufSize) - 1));
    EpStart = cfg->StartAddr;
    EpAdr = cfg->StartAddr - 1;
    EpEnd = cfg->LastAddr;
    AdrFlags = 0;
}

unsigned long AlgoBaseEp::GetEpEndAdr()
{
    const unsigned bytesPerWord = RecordDataWidth() / 8;
    const unsigned short max = GetEpMax();
    const uint32_t last = RecordLastAddr();
    // A width below one byte addresses nothing: no word of the range fits.
    if (bytesPerWord == 0 || max == 0)
        return static_cast<uint32_t>(EpStart - 1);
    const int64_t span = int64_t{PufferEnd} - PufferStart + 1;
    const int64_t words = (span + bytesPerWord - 1) / bytesPerWord;
    const int64_t n = words + 1 - GetEpNumber();
    const uint32_t end = static_cast<uint32_t>((n + max - 1) / max + EpStart - 1);
    if (end <= last)
        return end;
    uint32_t limit = last;
    const auto* area = static_cast<const uint32_t*>(RecordPointer(Cfg()->AreaList));
    for (; area != nullptr && area[0] != 0; area += 3)
        limit = std::max<uint32_t>(limit, (area[0] + area[1]) / bytesPerWord - 1);
    return end == limit ? last : end;
}

short AlgoBaseEp::CheckProcess()
{
    // A record of another type reads as no record.
    if (!RecordFits())
        return kMsgBufferOutsideRange;
    const int32_t bufSize = pUiData ? pUiData->BufSize : 0;
    if (bufSize <= 0 || PufferEnd >= static_cast<uint32_t>(bufSize))
        return kMsgBufferOutsideRange;
    // No device left, or a device narrower than a byte, which the walk cannot address.
    if ((EpSet & 0x0F) == 0 || RecordDataWidth() < 8)
        return kMsgBufferOutsideRange;
    if (GetEpEndAdr() > RecordLastAddr())
        return kMsgRangeBeyondDevice;
    return ProcessCode;
}

unsigned long AlgoBaseEp::GetDeviceStart() const
{
    const TAG_BUFFER_RANGE* r = CurrentRange();
    return r ? r->DevStart : 0;
}

unsigned long AlgoBaseEp::GetBufferStart() const
{
    const TAG_BUFFER_RANGE* r = CurrentRange();
    return r ? r->BufStart : 0;
}

unsigned long AlgoBaseEp::GetBufferEnd() const
{
    const TAG_BUFFER_RANGE* r = CurrentRange();
    return r ? r->BufEnd : 0;
}

void AlgoBaseEp::SetDeviceStart(unsigned long a)
{
    if (TAG_BUFFER_RANGE* r = CurrentRange())
        r->DevStart = static_cast<uint32_t>(a);
}

void AlgoBaseEp::SetBufferStart(unsigned long a)
{
    if (TAG_BUFFER_RANGE* r = CurrentRange())
        r->BufStart = static_cast<uint32_t>(a);
}

void AlgoBaseEp::SetBufferEnd(unsigned long a)
{
    if (TAG_BUFFER_RANGE* r = CurrentRange())
        r->BufEnd = static_cast<uint32_t>(a);
}

void AlgoBaseEp::GetDataFrame(TagDataFrame* frame) const
{
    frame->DevStart = static_cast<uint32_t>(GetDeviceStart());
    frame->BufStart = static_cast<uint32_t>(GetBufferStart());
    frame->BufEnd = static_cast<uint32_t>(GetBufferEnd());
}

void AlgoBaseEp::SetDataFrame(const TagDataFrame* frame)
{
    SetDeviceStart(frame->DevStart);
    SetBufferStart(frame->BufStart);
    SetBufferEnd(frame->BufEnd);
    InitFIRST();
}

void AlgoBaseEp::SetBoundary(unsigned long low, unsigned long high)
{
    BoundaryLow = static_cast<uint32_t>(low);
    BoundaryHigh = static_cast<uint32_t>(high);
}

unsigned long AlgoBaseEp::Signature() { return EpCfg() ? EpCfg()->EpHeadWord : 0; }

short AlgoBaseEp::Check_Signature()
{
    const uint32_t expected = EpCfg() ? EpCfg()->EpHeadWord : 0;
    return static_cast<uint32_t>(Signature()) == expected ? 0 : kMsgWrongSignature;
}

short AlgoBaseEp::ReadUserIdentification(char* text, short length) { return text != nullptr && length != 0 ? 1 : 0; }

short AlgoBaseEp::WriteUserIdentification(char* text, short length) { return text != nullptr && length != 0 ? 1 : 0; }

// ---- generic loops ----------------------------------------------------------------------

unsigned short AlgoBaseEp::BufferWord(const unsigned char* buffer, bool wide) const
{
    unsigned short word = buffer[PufferAdr];
    if (wide)
        word = static_cast<unsigned short>(word | (buffer[PufferAdr + 1] << 8));
    return word;
}

void AlgoBaseEp::RecordCompareError(uint32_t address, uint32_t expected, uint32_t read)
{
    ErrorInfo.ErrAddr = address;
    ErrorInfo.ErrExpected = expected;
    ErrorInfo.ErrRead = read;
    ErrorInfo.ErrCode = 1;
    ErrorInfo.ErrUnit = kErrUnitDeviceWord;
}

bool AlgoBaseEp::LinkFailedAt(uint32_t address, uint32_t mark)
{
    if (Hdw::LinkFailureCount() == mark)
        return false;
    ErrorInfo.ErrAddr = address;
    ErrorInfo.ErrExpected = 0;
    ErrorInfo.ErrRead = 0;
    ErrorInfo.ErrCode = kErrLinkFailed;
    ShowAdr(0, 0xFFFFFFFFu, 0);
    return true;
}

bool AlgoBaseEp::WaitPulseEnd(Hdw* hdw)
{
    StopClock.Start();
    while (hdw->Busy() != 0) {
        if (StopClock.End() > kPulseTimeOutMs || Cancel() != 0)
            return false;
    }
    return true;
}

short AlgoBaseEp::AB_ReadLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask)
{
    const bool wide = RecordDataWidth() > 8;
    const uint32_t failures = Hdw::LinkFailureCount();
    while (SetNextAdr() != 0) {
        const uint32_t address = static_cast<uint32_t>(GetEpAdr());
        hdw->Set_Oel();
        hdw->SetAdress(address | mask);
        hdw->Reset_Oel();
        const unsigned short word = hdw->ReadEpromData();
        // A word that never came from the device leaves the buffer as it was.
        if (LinkFailedAt(address, failures))
            return -1;
        buffer[PufferAdr] = static_cast<unsigned char>(word & 0xFF);
        if (wide)
            buffer[PufferAdr + 1] = static_cast<unsigned char>(word >> 8);
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return static_cast<short>(GetEpNumber());
}

short AlgoBaseEp::AB_VerifyLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask)
{
    const bool wide = RecordDataWidth() > 8;
    const uint32_t failures = Hdw::LinkFailureCount();
    while (SetNextAdr() != 0) {
        const uint32_t address = static_cast<uint32_t>(GetEpAdr());
        hdw->Set_Oel();
        hdw->SetAdress(address | mask);
        hdw->Reset_Oel();
        const unsigned short expected = BufferWord(buffer, wide);
        hdw->LoadDataReg(expected);
        const bool equal = hdw->DataIsEqual() != 0;
        if (LinkFailedAt(address, failures))
            return -1;
        if (!equal) {
            RecordCompareError(address, expected, hdw->ReadEpromData());
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return static_cast<short>(GetEpNumber());
}

short AlgoBaseEp::AB_BlankCheckLoop(Hdw* hdw, unsigned long mask)
{
    const uint32_t failures = Hdw::LinkFailureCount();
    while (SetNextAdr() != 0) {
        const uint32_t address = static_cast<uint32_t>(GetEpAdr());
        hdw->Set_Oel();
        hdw->SetAdress(address | mask);
        hdw->Reset_Oel();
        const bool equal = hdw->DataIsEqual() != 0;
        if (LinkFailedAt(address, failures))
            return 0;
        if (!equal) {
            RecordCompareError(address, EpCfg() ? EpCfg()->BlankValue : 0, hdw->ReadEpromData());
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return 0;
        }
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return kBlankCheckCancelled;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return 1;
}

short AlgoBaseEp::AB_ProgramLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask)
{
    const EP_CFG_STRUCT* cfg = EpCfg();
    if (cfg == nullptr)
        return -1;
    const bool wide = RecordDataWidth() > 8;
    // Every word gets at least one pulse and its compare; the count is as wide as the field.
    const int maxPulses = std::max<int>(cfg->MaxPulses, 1);
    ShortT.SetDelayCount(2);
    while (SetNextAdr() != 0) {
        const uint32_t address = static_cast<uint32_t>(GetEpAdr());
        const unsigned short word = BufferWord(buffer, wide);
        hdw->SetAdress(address | mask);
        hdw->LoadDataReg(word);
        int failed = 0;
        bool equal = false;
        while (failed < maxPulses) {
            hdw->SetEndo();
            ShortT.delay();
            hdw->StartPgmImpuls();
            hdw->SetReadbackChannel(6);
            if (!WaitPulseEnd(hdw)) {
                hdw->ResetEndo();
                ShowAdr(0, 0xFFFFFFFFu, 0);
                return -1;
            }
            ShortT.delay();
            hdw->ResetEndo();
            ShortT.delay();
            hdw->Reset_Oel();
            equal = hdw->DataIsEqual() != 0;
            hdw->Set_Oel();
            if (equal)
                break;
            ++failed;
        }
        if (!equal) {
            // The error block says what the word reads after its last pulse.
            hdw->Reset_Oel();
            RecordCompareError(address, word, hdw->ReadEpromData());
            hdw->Set_Oel();
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        if (failed > 0 && cfg->OverPulseTime != 0) {
            hdw->LoadTimerSerReg(hdw->CalcTimerWert(cfg->OverPulseTime));
            hdw->Set_Oel();
            hdw->SetEndo();
            hdw->SetReadbackChannel(6);
            for (int i = 0; i < failed; ++i) {
                hdw->StartPgmImpuls();
                if (!WaitPulseEnd(hdw)) {
                    hdw->ResetEndo();
                    ShowAdr(0, 0xFFFFFFFFu, 0);
                    return -1;
                }
            }
            hdw->LoadTimerSerReg(hdw->CalcTimerWert(cfg->PulseTime));
            hdw->ResetEndo();
        }
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return static_cast<short>(GetEpNumber());
}
