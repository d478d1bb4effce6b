#include "MB90Fxxxser.h"

#include <algorithm>
#include <vector>

#include "Algostrc.h"
#include "EepromCrc.h"
#include "HdwTiming.h"
#include "Q4Hdw.h"

namespace q4 {

namespace {

// Flags word of the serial settings.
constexpr uint32_t kFlagTargetVcc = 0x80;
constexpr uint32_t kFlagChecksums = 0x100;
constexpr uint32_t kFlagReadBack = 0x200;
// Options word in use.
constexpr uint32_t kOptMain = 0x1;
constexpr uint32_t kOptSecurity = 0x2;
constexpr uint32_t kOptVerify = 0x100000;
constexpr uint32_t kOptBlankAfterErase = 0x200000;
constexpr uint32_t kOptEraseFirst = 0x400000;
// Supported options: the device has a security flag.
constexpr uint32_t kHasSecurity = 0x2;
constexpr unsigned long kSecurityAddress = 0xFE0001;

constexpr unsigned char kBootCheck = 0x18;
constexpr unsigned char kBootCheckAnswer = 0x11;
constexpr unsigned char kBootWrite = 0x00;
constexpr unsigned char kBootWriteAck = 0x01;
constexpr unsigned char kBootExecute = 0x40;
constexpr int kBootCheckAttempts = 5;
constexpr int kBootFrameMax = 199;
constexpr short kModeBoot = 0x14;

constexpr unsigned char kCmdCheck = 0xFE;
constexpr unsigned char kCmdRead = 0xF2;
constexpr unsigned char kCmdChecksum = 0xF0;
constexpr unsigned char kCmdBlank = 0xEC;
constexpr unsigned char kCmdProgram = 0xED;
constexpr unsigned char kCmdSectorErase = 0xEE;
constexpr unsigned char kCmdChipErase = 0xEF;
constexpr unsigned char kBlockMax = 50;
constexpr unsigned char kKernelBlockMax = 128;

constexpr int kMsgConnectTarget = 61232;
constexpr int kMsgConnectVcc = 61233;
constexpr int kMsgPortFailed = 61231;
constexpr int kMsgUpload = 61227;
constexpr int kMsgNoBootRom = 61229;
constexpr int kMsgUploadFailed = 61226;
constexpr int kMsgUploaded = 61228;
constexpr int kMsgReplyChecksum = 61230;
constexpr int kMsgRead = 2342;
constexpr int kMsgVerify = 2346;
constexpr int kMsgBlank = 2353;
constexpr int kMsgErase = 2348;
constexpr int kMsgBlankAfterErase = 2537;
constexpr int kMsgProgram = 2538;
constexpr int kMsgSecurity = 2402;
constexpr int kMsgStepDone = 2411;

} // namespace

MB90Fxxxser::MB90Fxxxser(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : MCUAlgo(hdw, devicePara, ui), mpCfg(nullptr), mpUi(nullptr)
{
    if (devicePara != nullptr && ui != nullptr) {
        mpCfg = CfgRecordAs<Record>(devicePara->CfgStruct);
        mpUi = ui;
        if (mpCfg != nullptr)
            mProtect = mpCfg->ProtectState;
    }
}

MB90Fxxxser::~MB90Fxxxser() { ShutDownIfPowered(); }

bool MB90Fxxxser::ChecksumOption() const { return mpCfg != nullptr && (Flags() & kFlagChecksums) != 0; }

int MB90Fxxxser::Init()
{
    if (mpCfg == nullptr || pHdw == nullptr)
        return 0;
    if (BindWalk(mpCfg->DataWidth, mpCfg->LastAddr) == 0)
        return 0;
    // A sector table longer than the record holds is refused.
    if (mpCfg->SectorCount > kMbSectorMax)
        return 0;
    mpPins.reset();
    if ((Flags() & kFlagChecksums) == 0)
        mpPins = std::make_unique<MB90FxxSerialHDWInterface>(pHdw);
    if (!mpPins)
        return 0;
    mpPins->SetCancelCheck([this] { return McuCtrlManager.Q4Cancel() != 0; });
    const bool readBack = (Flags() & kFlagReadBack) != 0;
    mVerifyMode = readBack ? 4 : 1;
    mBlankMode = readBack ? 5 : 2;
    mBlockSize = kBlockMax;
    mpPins->SetInterBytedelay(100);
    mReplyDelayUs = 100;
    mpPins->Initialize(mpCfg);
    mpPins->ResetCrtl1();
    mpPins->ResetCrtl2();
    mpPins->ResetCrtl3();
    mBase = mpUi->SelectWord;
    return 1;
}

void MB90Fxxxser::Setup()
{
    mpPins->LedBusyOn();
    mpPins->SetVccp(mpCfg->Voltage0);
    SetupDone = 1;
}

void MB90Fxxxser::ShutDown()
{
    if (SetupDone == 0)
        return;
    SetupDone = 0;
    EditExit();
    mpPins->LedReadyOn();
    mpPins->SetVccp(5.0f);
    mpPins->ResetSclk();
    cpu.delay(100);
    pHdw->EndKrnlOperation();
}

// ---- connection ---------------------------------------------------------------------

short MB90Fxxxser::EditInit(unsigned char kernelMode)
{
    mpPins->EnableOeGND();
    if ((Flags() & kFlagTargetVcc) != 0) {
        mpPins->ConfigLogicPinsVCCenable();
        mpPins->EnableOeVCCP();
        McuCtrlManager.Q4ShowMessage(kMsgConnectVcc);
    } else {
        McuCtrlManager.Q4ShowMessage(kMsgConnectTarget);
    }
    mpPins->InitReset(Flags());
    mpPins->InitWDTtimer(Flags());
    if (mpPins->InitSerPort(Flags()) == -1) {
        McuCtrlManager.Q4ShowMessage(kMsgPortFailed);
        return -1;
    }
    mReplyDelayUs = 20;
    cpu.delay(200);
    mpPins->DoReset(kModeBoot);
    cpu.delay(100);
    McuCtrlManager.Q4ShowMessage(kMsgUpload);
    const short r = UploadKernel(static_cast<char>(kernelMode));
    McuCtrlManager.Q4ShowMessage(r == -1 ? kMsgUploadFailed : kMsgUploaded);
    return r;
}

short MB90Fxxxser::UploadKernel(char kernelMode)
{
    if (BIROM_Check() != 0) {
        McuCtrlManager.Q4ShowMessage(kMsgNoBootRom);
        return -1;
    }
    mpPins->ResetComm();
    if (BIROM_Check() != 0) {
        McuCtrlManager.Q4ShowMessage(kMsgNoBootRom);
        return -1;
    }
    mpPins->ResetComm();
    const short loaded = BIROM_LoadKernel(kernelMode == 1 ? mpCfg->KernelArea2 : mpCfg->KernelArea1);
    if (loaded != 0)
        return loaded;
    if (BIROM_Check() != 0)
        return -1;
    BIROM_Execute(mpCfg->KernelStart);
    mReplyDelayUs = 0;
    if (mpPins->InitKernCom(Flags()) == -1) {
        McuCtrlManager.Q4ShowMessage(kMsgPortFailed);
        return -1;
    }
    cpu.delay(100);
    unsigned char first = 0, second = 0;
    if (CheckComm(&first) != 0 || CheckComm(&second) != 0)
        return -1;
    mBlockSize = std::min(second, kBlockMax);
    return 0;
}

void MB90Fxxxser::EditExit()
{
    mpPins->SetModePins(0);
    mpPins->DisableReset();
    mpPins->DisableOeVCCP();
    mpPins->DisableOeGND();
    mpPins->DisSerCLK();
    mpPins->ResetSclk();
    mpPins->ResetSdin();
    mpPins->SetRead();
    mpPins->DisSerStart();
    mpPins->DisableWDTtimer();
    mpPins->ConfigLogicPins();
}

// ---- boot ROM and kernel frames ---------------------------------------------------------

short MB90Fxxxser::SendBlock(const unsigned char* data, unsigned short n)
{
    return mpPins->CLkDataOut(data, static_cast<short>(n), 1);
}

short MB90Fxxxser::RecvBlock(unsigned char* data, unsigned short n)
{
    return mpPins->CLkDataIn(data, static_cast<short>(n), 0);
}

short MB90Fxxxser::BIROM_Check()
{
    const unsigned char command = kBootCheck;
    for (int attempt = 0; attempt < kBootCheckAttempts; ++attempt) {
        if (SendBlock(&command, 1) != 0)
            continue;
        cpu.udelay(mReplyDelayUs);
        unsigned char answer = 0;
        if (RecvBlock(&answer, 1) == 0 && answer == kBootCheckAnswer)
            return 0;
    }
    return -1;
}

short MB90Fxxxser::BIROM_WriteMem(const unsigned char* data, unsigned short address, short length)
{
    if (length < 0 || length + 7 > kBootFrameMax)
        return -1;
    const auto n = static_cast<std::size_t>(length);
    std::array<unsigned char, kBootFrameMax> frame{};
    frame[0] = kBootWrite;
    frame[1] = static_cast<unsigned char>(address >> 8);
    frame[2] = static_cast<unsigned char>(address);
    frame[3] = static_cast<unsigned char>(n >> 8);
    frame[4] = static_cast<unsigned char>(n);
    std::copy(data, data + n, frame.begin() + 5);
    unsigned sum = 0;
    for (std::size_t i = 0; i < 5 + n; ++i)
        sum += frame[i];
    frame[5 + n] = static_cast<unsigned char>(sum);
    const short sent = SendBlock(frame.data(), static_cast<unsigned short>(n + 6));
    if (sent != 0)
        return sent;
    cpu.udelay(mReplyDelayUs);
    unsigned char ack = 0;
    return RecvBlock(&ack, 1) == 0 && ack == kBootWriteAck ? 0 : -1;
}

short MB90Fxxxser::BIROM_Execute(unsigned short address)
{
    const unsigned char frame[] = {kBootExecute, static_cast<unsigned char>(address >> 8),
                                   static_cast<unsigned char>(address), 0, 0};
    const short sent = SendBlock(frame, sizeof frame);
    cpu.udelay(mReplyDelayUs);
    return sent;
}

short MB90Fxxxser::BIROM_LoadKernel(const unsigned char* image)
{
    std::size_t offset = 0;
    while (offset < kKernelArea && image[offset] != 0) {
        const std::size_t length = image[offset];
        // A record must lie inside the image area, header included.
        if (offset + length > kKernelArea)
            return -1;
        const auto address = static_cast<unsigned short>(image[offset + 1] << 8 | image[offset + 2]);
        const short written = length < 3 ? BIROM_WriteMem(nullptr, address, static_cast<short>(length) - 3)
                                         : BIROM_WriteMem(image + offset + 3, address, static_cast<short>(length - 3));
        if (written != 0)
            return written;
        offset += length;
    }
    return 0;
}

short MB90Fxxxser::DoCmd(unsigned short sendLength, unsigned short receiveLength)
{
    const bool checksums = ChecksumOption();
    if (sendLength + (checksums ? 3u : 0u) > mCmd.size() || receiveLength + 2u > mReply.size())
        return -1;
    short result = 0;
    if (sendLength != 0) {
        if (checksums) {
            const uint32_t crc = T_CRC24().Update_CRC24(mCmd.data(), sendLength);
            for (int i = 0; i < 3; ++i)
                mCmd[sendLength + i] = static_cast<unsigned char>(crc >> (8 * i));
            sendLength = static_cast<unsigned short>(sendLength + 3);
        }
        result = SendBlock(mCmd.data(), sendLength);
    }
    if (result == -1)
        return -1;
    if (receiveLength != 0) {
        // The kernel echoes the command code first.
        if (RecvBlock(mReply.data(), receiveLength) != 0 || mReply[0] != mCmd[0])
            return -1;
        if (receiveLength > 1 && checksums) {
            const uint32_t crc = T_CRC16x().Update_CRC16x(mReply.data(), receiveLength);
            if (RecvBlock(mReply.data() + receiveLength, 2) != 0 ||
                crc != static_cast<uint32_t>(mReply[receiveLength] | mReply[receiveLength + 1] << 8)) {
                McuCtrlManager.Q4ShowMessage(kMsgReplyChecksum);
                return -1;
            }
        }
    }
    return result;
}

short MB90Fxxxser::CheckComm(unsigned char* blockSize)
{
    mCmd[0] = kCmdCheck;
    const short result = DoCmd(1, 2);
    const unsigned char size = mReply[1];
    if (size == 0 || size > kKernelBlockMax)
        return -1;
    if (result == 0)
        *blockSize = size;
    return result;
}

void MB90Fxxxser::PutAddress(std::size_t at, unsigned long address)
{
    for (int i = 0; i < 3; ++i)
        mCmd[at + i] = static_cast<unsigned char>(address >> (8 * i));
}

void MB90Fxxxser::PutCount(std::size_t at, unsigned long count)
{
    mCmd[at] = static_cast<unsigned char>(count);
    mCmd[at + 1] = static_cast<unsigned char>(count >> 8);
}

short MB90Fxxxser::TwoStep(unsigned short send, unsigned short firstReceive, bool statusZero)
{
    const short first = DoCmd(send, firstReceive);
    if (first != 0)
        return first;
    if (DoCmd(0, 2) != 0)
        return -1;
    return !statusZero || mReply[1] == 0 ? 0 : -1;
}

// ---- address counters ---------------------------------------------------------------

short MB90Fxxxser::SetNextAddr()
{
    ++mBufAddr;
    ++mDevAddr;
    AddrManager.SetNextAddr();
    return 0;
}

void MB90Fxxxser::ForceAddrAt(unsigned long address)
{
    mBufAddr = mDevAddr = address;
    AddrManager.ForceAddrAt(address);
}

void MB90Fxxxser::RestartWalk(unsigned short device)
{
    AddrManager.Init();
    SetEpNumber(device);
    SetNextAddr();
    ForceAddrAt(mpCfg->AreaStart);
}

void MB90Fxxxser::ReportData(unsigned long address, unsigned long expected, unsigned long read, unsigned short code)
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrAddr = static_cast<uint32_t>(address);
    e->ErrExpected = static_cast<uint32_t>(expected);
    e->ErrRead = static_cast<uint32_t>(read);
    e->ErrCode = code;
}

// ---- the sector walk --------------------------------------------------------------------

short MB90Fxxxser::ReadVrfBlnkProg(unsigned char* buffer, unsigned char mode)
{
    const bool needsBuffer = mode != 2 && mode != 5;
    if (needsBuffer && buffer == nullptr)
        return -1;
    const auto bufSize = static_cast<unsigned long>(std::max<int32_t>(mpUi->BufSize, 0));
    // Every sector a pass touches must lie inside the buffer.
    if (buffer != nullptr)
        for (unsigned i = 0; i < mpCfg->SectorCount; ++i)
            if ((mProtect & (1u << i)) == 0 && mpCfg->SectorMap[i].Last >= bufSize)
                return -1;
    // The security byte is handled on a copy where the pass only takes data from the buffer;
    // only a read writes the caller's buffer.
    std::vector<unsigned char> copy;
    unsigned char* work = buffer;
    const unsigned long securityAt = kSecurityAddress - mBase;
    const bool security =
        buffer != nullptr && (mpCfg->MbAvail & kHasSecurity) != 0 && mBase <= kSecurityAddress && securityAt < bufSize;
    if (security) {
        if (mode != 0) {
            copy.assign(buffer, buffer + bufSize);
            work = copy.data();
        }
        work[securityAt] &= 0xFE;
    }
    T_CRC16 crc;
    short result = 0;
    unsigned long last = 0;
    const uint16_t blank = mpCfg->Mcu.BlankValue;
    SetNextAddr();
    for (unsigned i = 0; i < mpCfg->SectorCount && result == 0; ++i) {
        if ((mProtect & (1u << i)) != 0)
            continue;
        const unsigned long start = mpCfg->SectorMap[i].First, end = mpCfg->SectorMap[i].Last;
        ForceAddrAt(start);
        const unsigned long length = end - start + 1;
        unsigned long block = std::min<unsigned long>(length, mBlockSize);
        for (;;) {
            if (McuCtrlManager.Q4Cancel() != 0) {
                result = -1;
                break;
            }
            const unsigned long wire = mBase + GetDevAddr();
            block = std::min(block, end - GetDevAddr() + 1);
            bool sectorDone = false;
            if (mode == 0 || mode == 4 || mode == 5) {
                mCmd[0] = kCmdRead;
                PutAddress(1, wire);
                PutCount(4, block);
                if (DoCmd(6, static_cast<unsigned short>(block + 1)) != 0) {
                    result = -1;
                    break;
                }
                for (unsigned long j = 0; j < block && result != -1; ++j) {
                    AddrManager.ShowAddr(1, 0xFFFFFFFFu);
                    const unsigned long b = GetBufAddr();
                    const unsigned char r = mReply[1 + j];
                    if (mode == 0) {
                        work[b] = r;
                    } else if (mode == 4 && r != work[b]) {
                        ReportData(b, work[b], r, 1);
                        result = -1;
                    } else if (mode == 5 && r != blank) {
                        ReportData(b, blank, r, 1);
                        result = -1;
                    }
                    if (GetDevAddr() >= end) {
                        sectorDone = true;
                        break;
                    }
                    SetNextAddr();
                }
            } else if (mode == 1) {
                AddrManager.ShowAddr(1, 0xFFFFFFFFu);
                const unsigned long b = GetBufAddr();
                crc.ResetCrc();
                const uint32_t sum = crc.Update_CRC16(work + b, length - 1) & 0xFFFF;
                mCmd[0] = kCmdChecksum;
                PutAddress(1, wire);
                PutCount(4, length - 1);
                if (DoCmd(6, 0) != 0 || DoCmd(0, 3) != 0 || static_cast<uint32_t>(mReply[1] | mReply[2] << 8) != sum)
                    result = -1;
                sectorDone = true;
            } else if (mode == 2) {
                mCmd[0] = kCmdBlank;
                PutAddress(1, wire & ~1ul);
                PutAddress(4, (mBase + end) & ~1ul);
                const unsigned long b = GetBufAddr();
                if (DoCmd(7, 1) != 0 || DoCmd(0, 2) != 0) {
                    result = -1;
                } else if (mReply[1] == 0) {
                    ReportData(b, blank, 0, 1);
                    result = -1;
                }
                sectorDone = true;
            } else if (mode == 3) {
                mCmd[0] = kCmdProgram;
                PutAddress(1, wire);
                PutCount(4, block);
                bool needed = false;
                for (unsigned long j = 0; j < block; ++j) {
                    AddrManager.ShowAddr(1, 0xFFFFFFFFu);
                    const unsigned char byte = work[GetBufAddr()];
                    mCmd[6 + j] = byte;
                    needed = needed || byte != blank;
                    if (GetDevAddr() > end)
                        break;
                    SetNextAddr();
                }
                if (needed && TwoStep(static_cast<unsigned short>(block + 6), 0, true) != 0)
                    result = -1;
            } else {
                result = -1;
            }
            // The counter stands on the next byte still to do.
            if (sectorDone || GetDevAddr() > end || result != 0)
                break;
        }
        last = GetDevAddr();
    }
    AddrManager.ShowAddr(0, last);
    if (security && (Options() & kOptSecurity) != 0)
        work[securityAt] |= 0x01;
    return result;
}

short MB90Fxxxser::EraseFLASH()
{
    SetNextAddr();
    if (mProtect != 0) {
        for (unsigned i = 0; i < mpCfg->SectorCount; ++i) {
            if ((mProtect & (1u << i)) != 0)
                continue;
            mCmd[0] = kCmdSectorErase;
            PutAddress(1, mBase + mpCfg->SectorMap[i].First);
            if (const short r = TwoStep(4, 1, true); r != 0)
                return r;
        }
        return 0;
    }
    mCmd[0] = kCmdChipErase;
    PutAddress(1, mBase + (mpCfg->SectorCount != 0 ? mpCfg->SectorMap[0].First : 0));
    return TwoStep(4, 1, true);
}

short MB90Fxxxser::ProgSecurity()
{
    mCmd[0] = kCmdProgram;
    PutAddress(1, kSecurityAddress);
    PutCount(4, 1);
    mCmd[6] = 0x01;
    return DoCmd(7, 0) == 0 && DoCmd(0, 2) == 0 && mReply[1] == 0 ? 0 : -1;
}

// ---- actions -----------------------------------------------------------------------

short MB90Fxxxser::Read(unsigned char* buffer)
{
    // Without the interface of a successful Init nothing may touch the socket.
    if (!mpPins || buffer == nullptr)
        return -1;
    Setup();
    short r = 0;
    SetNextAddr();
    if ((Options() & kOptMain) != 0) {
        r = EditInit(0);
        if (r == 0) {
            McuCtrlManager.Q4ShowMessage(kMsgRead);
            r = ReadVrfBlnkProg(buffer, 0);
        }
        EditExit();
    }
    ShutDown();
    return r == 0 ? 0 : -1;
}

short MB90Fxxxser::Verify(unsigned char* buffer)
{
    if (!mpPins || buffer == nullptr)
        return -1;
    Setup();
    short r = 0;
    if ((Options() & kOptMain) != 0) {
        r = EditInit(mVerifyMode);
        if (r == 0) {
            McuCtrlManager.Q4ShowMessage(kMsgVerify);
            r = ReadVrfBlnkProg(buffer, mVerifyMode);
        }
        EditExit();
    }
    ShutDown();
    return r == 0 ? 0 : -1;
}

short MB90Fxxxser::BlankCheck()
{
    if (!mpPins)
        return -1;
    Setup();
    SetNextAddr();
    short r = EditInit(2);
    if (r == 0) {
        McuCtrlManager.Q4ShowMessage(kMsgBlank);
        r = ReadVrfBlnkProg(nullptr, mBlankMode);
    }
    EditExit();
    ShutDown();
    return r == 0 ? 0 : -1;
}

short MB90Fxxxser::Erase()
{
    if (!mpPins)
        return -1;
    Setup();
    short r = EditInit(3);
    if (r == 0) {
        McuCtrlManager.Q4ShowMessage(kMsgErase);
        r = EraseFLASH();
        if (r == 0)
            McuCtrlManager.Q4ShowMessage(kMsgStepDone);
    }
    if (r == 0 && (Options() & kOptBlankAfterErase) != 0) {
        McuCtrlManager.Q4ShowMessage(kMsgBlankAfterErase);
        r = ReadVrfBlnkProg(nullptr, mBlankMode);
    }
    EditExit();
    ShutDown();
    return r == 0 ? 0 : -1;
}

short MB90Fxxxser::Program(unsigned char* buffer)
{
    if (!mpPins || buffer == nullptr)
        return -1;
    const unsigned short device = 1;
    Setup();
    SetNextAddr();
    short r = EditInit(3);
    ForceAddrAt(mpCfg->AreaStart);
    const auto stepDone = [&] {
        if (r == 0)
            McuCtrlManager.Q4ShowMessage(kMsgStepDone);
    };
    if (r == 0 && (Options() & kOptEraseFirst) != 0) {
        McuCtrlManager.Q4ShowMessage(kMsgErase);
        r = EraseFLASH();
        stepDone();
        if (r == 0 && (Options() & kOptBlankAfterErase) != 0) {
            RestartWalk(device);
            McuCtrlManager.Q4ShowMessage(kMsgBlankAfterErase);
            r = ReadVrfBlnkProg(nullptr, mBlankMode);
            stepDone();
        }
    }
    if (r == 0 && (Options() & kOptMain) != 0) {
        RestartWalk(device);
        McuCtrlManager.Q4ShowMessage(kMsgProgram);
        r = ReadVrfBlnkProg(buffer, 3);
        stepDone();
    }
    const bool kernelVerify = (Options() & kOptVerify) != 0 && mVerifyMode == 1;
    if (r == 0 && (Options() & kOptVerify) != 0 && (Options() & kOptMain) != 0) {
        RestartWalk(device);
        if (mVerifyMode == 1) {
            EditExit();
            r = EditInit(1);
        }
        if (r == 0) {
            ActionMessage(kMsgVerify);
            r = ReadVrfBlnkProg(buffer, mVerifyMode);
            stepDone();
        }
    }
    if (r == 0 && (Options() & kOptSecurity) != 0) {
        ActionMessage(kMsgSecurity);
        if (kernelVerify) {
            EditExit();
            r = EditInit(3);
        }
        if (r == 0)
            r = ProgSecurity();
    }
    RestartWalk(device);
    EditExit();
    ShutDown();
    return r == 0 ? 0 : -1;
}

} // namespace q4
