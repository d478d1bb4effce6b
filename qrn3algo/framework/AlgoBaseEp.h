// Base of the byte- and word-wide memory algorithms and of several controller families:
// the address walk fed from the configuration record, the generic read, verify,
// blank-check and program loops, the data-frame helpers and the batch runner.
#pragma once

#include <cstdint>

#include "AlgoBase.h"
#include "Algostrc.h"
#include "Hdw.h"

class AlgoBaseEp;

// One step of a batch table: runs when Mask shares a bit with the record's
// SelectedOptions or is 0xFFFFFFFF; a Mask of 0 ends the table. The operation returns 0
// for success.
using BatchOperation = short (AlgoBaseEp::*)(unsigned char* data, unsigned short argument);
struct TagBatch {
    uint32_t Mask;
    BatchOperation Operation;
    uint16_t Argument;
};
inline constexpr uint32_t kBatchAlways = 0xFFFFFFFFu;

// A family's own member operation as a batch operation.
template <class Family>
constexpr BatchOperation AsBatchOperation(short (Family::*op)(unsigned char*, unsigned short))
{
    return static_cast<BatchOperation>(op);
}

// Option bits of AlgoOptions that AB_ProgramLoop1 reads.
inline constexpr uint16_t kOptSkipErased = 0x0001;
inline constexpr uint16_t kOptOverProgram = 0x0002;
inline constexpr uint16_t kOptOverCountByPulses = 0x0004;
inline constexpr uint16_t kOptOverWidthByPulses = 0x0008;
inline constexpr uint16_t kOptVcp2PerPulse = 0x0040;

// Message ids of this base.
inline constexpr int kMsgVerifyAction = 2346;
inline constexpr int kMsgBlankCheckAction = 2349;
inline constexpr short kMsgWrongSignature = 2372;
// Error code of a loop stopped because a command buffer did not run (the hardware error id).
inline constexpr uint16_t kErrLinkFailed = Hdw::kHdwErrBufferExecution;

// Result of AB_BlankCheckLoop when the user cancelled: neither blank (1) nor not blank (0).
inline constexpr short kBlankCheckCancelled = -1;
// A program pulse whose busy line stays up longer than this has failed.
inline constexpr uint64_t kPulseTimeOutMs = 2000;

class AlgoBaseEp : public AlgoBase {
public:
    struct TagDataFrame {
        uint32_t DevStart;
        uint32_t BufStart;
        uint32_t BufEnd;
    };

    AlgoBaseEp(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~AlgoBaseEp() override = default;

    using AlgoBase::Program;
    using AlgoBase::Read;
    using AlgoBase::Verify;

    short CheckProcess() override;
    unsigned short GetEpMax() override;
    unsigned short GetEpNumber() override;
    unsigned short SetEpNumber(unsigned short n) override;
    void SetSinglNullMode() override;
    short Program(unsigned char*) override { return NotSupported(*GetErrorInfo()); }
    short Verify(unsigned char*) override { return NotSupported(*GetErrorInfo()); }
    short Read(unsigned char*) override { return NotSupported(*GetErrorInfo()); }
    short AB_ReadLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask) override;
    short AB_VerifyLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask) override;
    short AB_BlankCheckLoop(Hdw* hdw, unsigned long mask) override;
    short AB_ProgramLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask) override;
    unsigned long Signature() override;
    short Check_Signature() override;
    short ReadUserIdentification(char* text, short length) override;
    short WriteUserIdentification(char* text, short length) override;
    int SetNextAdr() override;
    unsigned long GetPufferAdr() override { return PufferAdr; }
    unsigned long GetEpAdr() override;
    unsigned long GetEpEndAdr() override;
    short AB_ProgramLoop1(unsigned char* buffer, Hdw* hdw, unsigned long mask) override;
    virtual short Cancel() { return static_cast<short>(Q4Cancel()); }
    // Whether the record is stamped as the type this family reads (the families name theirs);
    // CheckProcess refuses to run on any other.
    virtual bool RecordFits() const { return Cfg() != nullptr; }
    virtual void AfterReadSetup() {}

    int InitFIRST();
    int ForceAdr(unsigned long address);
    void SetEpAdr(unsigned long address);
    void SetPufferAdr(unsigned long address);
    unsigned short GetEpRest() const { return EpSet & 0x0F; }
    void FinishEpAction() { EpSet = 0; }

    unsigned long GetDeviceStart() const;
    unsigned long GetBufferStart() const;
    unsigned long GetBufferEnd() const;
    void SetDeviceStart(unsigned long a);
    void SetBufferStart(unsigned long a);
    void SetBufferEnd(unsigned long a);
    void GetDataFrame(TagDataFrame* frame) const;
    void SetDataFrame(const TagDataFrame* frame);
    void SetBoundary(unsigned long low, unsigned long high);

    // Batch runner.
    short BatchRun(const TagBatch* table, unsigned char* data);
    short BatchExecute(const TagBatch* table, unsigned char* data, short mode);
    short XBatchExecute(const TagBatch* table, unsigned char* data);
    short PostVerify(unsigned char* data);
    short PostBlankCheck();

protected:
    // The record's base part, or null without a record or with one its loader did not stamp.
    BASE_PARAM_STRUCT* Cfg() const { return CfgRecordAs<BASE_PARAM_STRUCT>(pCfg); }
    // The EP family part of the record, or null when the record is not stamped as an EP record
    // (only the EP families call the program loops).
    EP_CFG_STRUCT* EpCfg() const { return CfgRecordAs<EP_CFG_STRUCT>(pCfg); }
    template <class Record>
    bool RecordIs() const
    {
        return CfgRecordAs<Record>(pCfg) != nullptr;
    }
    uint32_t RecordLastAddr() const { return Cfg() ? Cfg()->LastAddr : 0; }
    unsigned RecordDataWidth() const { return Cfg() ? Cfg()->DataWidth : 0; }
    TAG_BUFFER_RANGE* CurrentRange() const;
    // Leaves the current device for the next one of the set.
    void NextDevice();
    // Word of the buffer at the current buffer byte: low byte first, two bytes when wide.
    unsigned short BufferWord(const unsigned char* buffer, bool wide) const;
    // Waits while the program pulse runs; false after kPulseTimeOutMs.
    bool WaitPulseEnd(Hdw* hdw);
    void RecordCompareError(uint32_t address, uint32_t expected, uint32_t read);
    // True, with the error block naming address and kErrLinkFailed, when a command buffer
    // failed since Hdw::LinkFailureCount() read mark.
    bool LinkFailedAt(uint32_t address, uint32_t mark);

    void* pCfg;
    uint32_t BoundaryLow = 0;
    uint32_t BoundaryHigh = 0;
    uint32_t EpAdr = 0;
    uint32_t PufferAdr = 0;
    uint32_t EpStart = 0;
    uint32_t PufferStart = 0;
    uint32_t EpEnd = 0;
    uint32_t PufferEnd = 0;
    uint8_t AdrStep = 0;
    uint8_t LaneStep = 0;
    uint8_t EpSet = 0;
    uint8_t AdrFlags = 0;
    int16_t ProcessCode = 0;

    // Batch tables of the actions and the command table, set by the families that use
    // batches; null otherwise.
    const TagBatch* pProgramBatch = nullptr;
    const TagBatch* pBlankCheckBatch = nullptr;
    const TagBatch* pVerifyBatch = nullptr;
    const TagBatch* pReadBatch = nullptr;
    const TagBatch* pEraseBatch = nullptr;
    const void* pCmdTable = nullptr;
};
