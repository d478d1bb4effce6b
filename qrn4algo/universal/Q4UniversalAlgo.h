// The table-driven memory algorithm of the Q4 programmer: per-action scripts over an operation
// table, with everything device-specific (socket adapter, supplies, regions, commands, pulses
// and ready-waits) in the device's universal configuration record. Q4UClass and PM16algo are
// this algorithm over their own adapter tables.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgoAddressManager.h"
#include "AlgostrcUni.h"
#include "Qrn4AlgoBase.h"
#include "UC4HDWInterface.h"

namespace q4 {

// Message ids the algorithm posts besides those of its operations.
inline constexpr int kMsgOperationNotFound = 2995;    // a script names no operation of the table
inline constexpr int kMsgNoSignatureForDevice = 2996; // the device code is in no identification list
inline constexpr int kMsgVerifyStart = 2346;
inline constexpr int kMsgBlankCheckStart = 2349;
inline constexpr int kMsgBootBlockNotProgrammed = 2329;
inline constexpr int kMsgSectorNotProgrammed = 2318;
inline constexpr int kMsgBootBlockNotErased = 2331;
inline constexpr int kMsgSectorsNotErased = 2319;
inline constexpr uint16_t kErrStillNotBlank = 2357;

// Program pulses through the algorithm's own adapter, timed in 2-microsecond steps.
class UcPulse {
public:
    void Bind(HDWInterface* pins) { mPins = pins; }
    void SetImpulseLength(unsigned long microseconds);
    uint32_t GetImpulseLength() const { return mLength; }
    // One timer-timed pulse, then its settle wait.
    void Pulse();
    // Pulse output switched by hand for the stored length (in milliseconds).
    void PulseLong();

private:
    HDWInterface* mPins = nullptr;
    uint32_t mLength = 0;
};

using AdapterMaker = std::unique_ptr<UC4HDWInterface> (*)(unsigned short selector, Q4Hdw* hardware);

class Q4UniversalAlgo : public Qrn4AlgoBase {
public:
    Q4UniversalAlgo(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData,
                    Q4UC_FIELDS* record, AdapterMaker makeAdapter);
    ~Q4UniversalAlgo() override;

    using Qrn4AlgoBase::Program;
    using Qrn4AlgoBase::Read;
    using Qrn4AlgoBase::Verify;

    // 0 without record or hardware, for a data width the walk refuses, a region table or page
    // size the algorithm cannot hold, or a selector without adapter.
    int Init() override;
    short CheckProcess() override { return m_Walk.CheckProcess(); }
    unsigned short GetEpMax() override { return m_Walk.GetEpMax(); }
    unsigned short GetEpNumber() override { return m_Walk.GetEpNumber(); }
    unsigned short SetEpNumber(unsigned short n) override { return m_Walk.SetEpNumber(n); }
    void SetSinglNullMode() override { m_Walk.SetSinglNullMode(); }
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    // Action 0 read, 1 program, 2 verify, 3 blank check, 4 erase.
    void ProcessAction(unsigned short action);
    void Setup(unsigned long mode);
    void ShutDown();
    void FinishAction();

    // Bus cycles and pulses.
    unsigned char ReadDataByte(unsigned long a);
    unsigned short ReadDataWord();
    unsigned short ReadDataWord(unsigned long a);
    void WriteDataByte(unsigned long a, unsigned char b);
    void WriteDataWord(unsigned long a, unsigned short w);
    void ProgrImpulse();
    void EraseImpulse();

    // Ready-waits (codes 0-11).
    void wait_for_READY_Null(unsigned long p, unsigned short d);
    void wait_for_READY_Timing(unsigned long p, unsigned short d);
    void wait_for_READY_PollingBit7(unsigned long p, unsigned short d);
    void wait_for_READY_PollingBit7Q5(unsigned long p, unsigned short d);
    void wait_for_READY_PollingBit7Hard(unsigned long p, unsigned short d);
    void wait_for_READY_PollingBit7Hard_CEToggle(unsigned long p, unsigned short d);
    void wait_for_READY_PollingData(unsigned long p, unsigned short d);
    void wait_for_READY_PollingDataHard(unsigned long p, unsigned short d);
    void wait_for_READY_PollingDataHard_CEToggle(unsigned long p, unsigned short d);
    void wait_for_READY_ToggleBit6(unsigned long p, unsigned short d);
    void wait_for_READY_ToggleBit6_CEToggle(unsigned long p, unsigned short d);
    void wait_for_READY_RegStatus(unsigned long p, unsigned short d);

    // Operations of the table.
    void ReadArray();
    void ProgrArray();
    void VerifyArray();
    void EraseArray();
    void BCheckArray();
    void EraseArray_FF();
    void ReadIdentData_90();
    void ReadIdentData() {}
    void SW_Protect();
    void SW_UnProtect();
    void BBL_Protect();
    void ProtectSectorsHV();
    void UnProtectSectorsHV();
    void UnProtectSectorsHV_98406();

    using WaitMethod = void (Q4UniversalAlgo::*)(unsigned long, unsigned short);
    using Operation = void (Q4UniversalAlgo::*)();
    struct OpRow {
        uint16_t code;
        Operation op;
    };

    UC4HDWInterface* GetAdapter() const { return m_pAdapter.get(); }
    short GetResult() const { return m_Result; }
    uint32_t GetProtectMask() const { return m_ProtectMask; }
    uint32_t GetSkipMask() const { return m_SkipMask; }
    bool IsPowered() const { return m_Powered != 0; }

private:
    short RunAction(unsigned short action, unsigned char* buffer);
    TAG_ALGO_ERRORINFO& Err() { return pUiData->ErrorInfo; }
    bool Cancelled() { return CtrlManager.Q4Cancel() != 0; }
    // Polls until ready; false after 60 s of host time or on a cancel.
    template <class Poll>
    bool PollUntilReady(Poll poll);
    // Polls the data pins with chip enable held until ready(value).
    template <class Ready>
    void PollDataWithCeHeld(unsigned long p, Ready ready);
    // Polls the read-back line of the channel (2 bit 7, 0 the comparator) until ready(busy).
    template <class Ready>
    void PollLine(unsigned long p, unsigned char channel, bool toggleCe, Ready ready);
    // Until bit 6 stops toggling between two reads.
    void PollToggleBit(unsigned long p, bool toggleCe);
    void ShortDelay(unsigned long count);
    enum class RegionPlan { Work, Skip, Stop };
    enum class WalkEnd { Finished, Gap, Cancelled, Stopped };
    // The region walk of the read, verify and blank-check operations: beginRegion(i, end) plans
    // each region, work(a, p) handles one address and answers false to stop.
    template <class BeginRegion, class Work>
    WalkEnd WalkRegions(BeginRegion beginRegion, Work work);
    // One comparator read at a: non-zero when the device's data equal the data register.
    unsigned char CompareAt(unsigned long a);
    // Moves the walk to a region's start; false when the walk ended in the gap before it.
    bool WalkToRegion(uint32_t start);
    uint16_t BufferWord(unsigned long p) const;
    uint32_t RegionEnd(int i) const { return m_pCfg->Regions[i].Start + m_pCfg->Regions[i].Last; }
    int RegionCount() const;
    bool ProtectedRegion(int i) const { return (m_ProtectMask >> i) & 1u; }
    void SendCommands(const Q4UCCmdRec& block, bool bytes, bool toOwnAddresses, uint32_t address);
    // The device address of a buffer address of the current range and device.
    unsigned long DeviceAddressOf(unsigned long bufferAddress) const;
    void BlockLockClear();
    void BlockUnlock();
    // The walk back at the start of the device the operation started with.
    void RewindWalk();
    // Adds Vpp pins and waits; the returned mark makes the operation end with RepairVpp and 120 ms.
    void RaiseVpp(unsigned long pins, unsigned long settleMs, bool& highVoltage);
    void ReleaseVpp(bool& highVoltage);
    void ProgramCommands(unsigned long a);
    // 1 when the region is protected and the operation may not touch it: skipped and the walk moved past it.
    bool SkipRegionForProgram(int i, bool& highVoltage, bool& done);
    void EraseRegions();
    void EraseSteppedBlocks();
    bool ProtectPulseByHand() const;
    // A high-voltage pass reading the region's status through the verify pins: true when the byte read is non-zero.
    bool ReadUnderVpp(uint32_t address, unsigned long pins, bool ceLow, bool ceHighAfter);
    // Protects every region first (the unprotect operations need it); false when that failed.
    bool ProtectAllRegions();
    uint32_t FullRegionMask() const;
    bool AnyRegionStillProtected(bool ceLow);
    void FinishUnprotect(bool stillProtected);

    short m_Result = 0;
    Q4Hdw* m_pHdw;
    std::unique_ptr<UC4HDWInterface> m_pAdapter;
    Q4UC_FIELDS* m_pCfg = nullptr;
    AlgoAddressManager m_Walk;
    uint32_t m_ProtectMask = 0;
    uint32_t m_SkipMask = 0;
    uint16_t m_SavedErrCode = 0;
    uint16_t m_SavedErrKind = 0;
    uint16_t m_StartEpNumber = 0;
    unsigned char* m_Buffer = nullptr;
    uint32_t m_ProgramDone = 0;
    uint32_t m_Powered = 0;
    uint32_t m_CheckId = 1;
    UcPulse m_Pulse;
    uint32_t m_SetupAddr = 0;
    const uint16_t* m_Script = nullptr;
    WaitMethod m_EraseWait = &Q4UniversalAlgo::wait_for_READY_Null;
    WaitMethod m_ProgWait = &Q4UniversalAlgo::wait_for_READY_Null;
    AdapterMaker mMakeAdapter;
};

// Algorithm 40001 over the adapters of selectors 1-9, 12, 14, 15.
class Q4UClass : public Q4UniversalAlgo {
public:
    using Record = Q4UC_CFG_STRUCT;
    Q4UClass(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
};

// Algorithm 40502 over the TSOP48 adapters (selectors 10, 11).
class PM16algo : public Q4UniversalAlgo {
public:
    using Record = PM16_CFG_STRUCT;
    PM16algo(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
};

} // namespace q4
