// The MB90F flash controllers programmed in their serial boot mode on the Q4: the target is
// reset into its boot ROM, a kernel from the device's record is loaded into its RAM and
// started, and the flash sectors are read, checksummed, blank-checked, programmed and erased
// through the kernel's commands.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "MB90FSerialHDWInterface.h"
#include "McuAlgoBase.h"

namespace q4 {

class MB90Fxxxser : public MCUAlgo {
public:
    using Record = MB90F_CFG_STRUCT;
    MB90Fxxxser(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~MB90Fxxxser() override;

    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;

    int Init() override;
    unsigned short GetEpMax() override { return 1; }
    unsigned short GetEpNumber() override { return 1; }
    void SetSinglNullMode() override { AddrManager.SetSinglNullMode(); }
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void Setup() override;
    void ShutDown() override;

    // A connection: reset into the boot ROM and the kernel of image B (mode 1) or A uploaded.
    short EditInit(unsigned char kernelMode);
    void EditExit();
    short UploadKernel(char kernelMode);
    // The sector walk in pass mode 0-5 (read, checksum verify, kernel blank check, program,
    // read-back verify, read-back blank check).
    short ReadVrfBlnkProg(unsigned char* buffer, unsigned char mode);
    short EraseFLASH();
    short ProgSecurity();
    void ReportData(unsigned long address, unsigned long expected, unsigned long read, unsigned short code);

    // Protocol: 0 success, -1 failure.
    short SendBlock(const unsigned char* data, unsigned short n);
    short RecvBlock(unsigned char* data, unsigned short n);
    short BIROM_Check();
    short BIROM_WriteMem(const unsigned char* data, unsigned short address, short length);
    short BIROM_Execute(unsigned short address);
    short BIROM_LoadKernel(const unsigned char* image);
    short DoCmd(unsigned short sendLength, unsigned short receiveLength);
    short CheckComm(unsigned char* blockSize);

    MB90FxxSerialHDWInterface* Pins() const { return mpPins.get(); }
    unsigned char BlockSize() const { return mBlockSize; }
    unsigned char VerifyMode() const { return mVerifyMode; }
    // Checksummed frames (set only by the flags word; no interface is made then).
    bool ChecksumOption() const;

    static constexpr std::size_t kKernelArea = kMbKernelAreaSize;

protected:
    uint32_t Flags() const { return mpCfg->LinkWord[2]; }
    uint32_t Options() const { return mpCfg->MbSelected; }
    unsigned long GetBufAddr() const { return mBufAddr; }
    unsigned long GetDevAddr() const { return mDevAddr; }
    short SetNextAddr();
    void ForceAddrAt(unsigned long address);
    void RestartWalk(unsigned short device);
    // Frame builders in the command buffer: code and a 3-byte wire address, low byte first.
    void PutAddress(std::size_t at, unsigned long address);
    void PutCount(std::size_t at, unsigned long count);
    // A command whose completion comes in a second exchange: 0 with status byte ok.
    short TwoStep(unsigned short send, unsigned short firstReceive, bool statusZero);

    std::unique_ptr<MB90FxxSerialHDWInterface> mpPins;
    MB90F_CFG_STRUCT* mpCfg;
    TAG_UI_ALGODATA_QRN3* mpUi;
    std::array<unsigned char, 65> mCmd{};
    std::array<unsigned char, 67> mReply{};
    unsigned long mBufAddr = 0;
    unsigned long mDevAddr = 0;
    unsigned char mVerifyMode = 1;
    unsigned char mBlankMode = 2;
    uint32_t mProtect = 0;
    unsigned char mBlockSize = 50;
    uint32_t mBase = 0;
    uint32_t mReplyDelayUs = 100;
};

} // namespace q4
