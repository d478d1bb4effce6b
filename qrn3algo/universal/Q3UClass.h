// The table-driven universal algorithm of the Q3 programmer (algorithm 6661): each action
// runs its script from the configuration record; a script powers the socket up and down and
// calls operations of the operation table, which read, program, erase, identify and protect
// the device through the socket's hardware API.
#pragma once

#include <array>
#include <cstdint>

#include "AlgoBaseEp.h"
#include "AlgostrcUni.h"
#include "UcHdwApi.h"

// Program-pulse object of the universal algorithm: one pulse length, and the hardware API
// shared by every instance (constructing one clears it until the next SetHDW).
class UCWriteImpulsePin {
public:
    UCWriteImpulsePin() { _hdw = nullptr; }
    virtual ~UCWriteImpulsePin() = default;
    UCWriteImpulsePin(const UCWriteImpulsePin&) = delete;
    UCWriteImpulsePin& operator=(const UCWriteImpulsePin&) = delete;

    static void SetHDW(HDWAPI1* hdw) { _hdw = hdw; }
    static HDWAPI1* BoundHdw() { return _hdw; }
    void SetImpulseLength(unsigned long t);
    void Pulse();
    void PulseLong();
    uint32_t length = 0;

private:
    static HDWAPI1* _hdw;
};

class Q3UClass;
using UcOperation = short (Q3UClass::*)();
using UcWaitMethod = short (Q3UClass::*)(unsigned long p, unsigned short d);

// One row of the operation table.
struct UClassOpRow {
    uint16_t code;
    UcOperation op;
};

// Message ids of the universal algorithm.
inline constexpr int kMsgUcProgram = 2343;
inline constexpr int kMsgUcVerify = 2346;
inline constexpr int kMsgUcErase = 2348;
inline constexpr int kMsgUcBlankCheck = 2349;
inline constexpr int kMsgUcBootBlockNotProgrammed = 2329;
inline constexpr int kMsgUcSectorNotProgrammed = 2318;
inline constexpr int kMsgUcBootBlockNotErased = 2331;
inline constexpr int kMsgUcSectorsNotErased = 2319;
inline constexpr int kMsgUcLockBits = 2317;
inline constexpr int kMsgUcSecurity = 2355;
inline constexpr int kMsgUcEncryptionTableMissing = 2370;
inline constexpr uint16_t kErrUcNotBlankAfterErase = 2357;
inline constexpr uint16_t kErrKindUcNotBlank = 5;
// The ready-waits and the lock-bit pulse give up after this much host time.
inline constexpr uint64_t kUcWaitTimeOutMs = 60000;
// Steps of one script.
inline constexpr std::size_t kUcScriptWords = kStepListSize;

class Q3UClass : public AlgoBaseEp {
public:
    using Record = UC_CFG_STRUCT;

    Q3UClass(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q3UClass() override;
    Q3UClass(const Q3UClass&) = delete;
    Q3UClass& operator=(const Q3UClass&) = delete;

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    int Init() override;
    int Config() override { return 1; }
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    bool RecordFits() const override { return Uc() != nullptr; }

    short ProcessAction(unsigned short action);
    void FinishAction();
    short Setup(unsigned long n);
    void ShutDown();

    // The operation table, ended by code 0xFFFF.
    static const UClassOpRow* OpTable();
    // The ready-wait method of a code; wait_for_READY_Null for a code without one.
    static UcWaitMethod WaitMethod(unsigned short code);

    // ---- operations of the table (0 = success) ----
    short test();
    short ReadArray();
    short ProgrArray();
    short VerifyArray();
    short EraseArray();
    short BCheckArray();
    short EraseArray_FF();
    short EraseArray_V2();
    short ProgramArray_1();
    short EraseArray_1();
    short ReadArray_ST();
    short VerifyArray_ST();
    short ReadLockBits();
    short ProgramLockBits();
    short ProgramLockBits_1();
    short VerifyLockBits();
    short BCheckLockBits();
    short ProgramEncTable_1();
    short ReadIdentData();
    short P89C5x_ReadIdentData();
    short SST89C5x_ReadIdentData();
    short SST89C5x_ProtectData();
    short SST89F5x_ReadIdentData();
    short SST89F5x_ProtectData();
    short TS87C51_ReadIdentData();
    short AT49F001_ReadIdentData();
    short AT49F001_WriteProtectBits();
    short MX29F040_ReadIdentData();
    short MX29F040_ProtectSectors();
    short MX29F040_UnProtectSectors();
    short AM29Fx00_ReadIdentData();
    short AM29Fx00_ProtectSectors();
    short AM29Fx00_UnProtectSectors();
    short MB90Fx00_ReadIdentData();
    short MB90Fx00_ProtectSectors();
    short MB90Fx00_UnProtectSectors();
    short MB90Fx00_PreErase();
    short PA28F200BX_ReadIdentData();
    short I28F010_ReadIdentData();
    short test_C164CI();
    short C505_ReadIdentData();
    short C505_ProgrLockBits();
    short ProtectBootBlock();
    short V29C5100x_ReadIdentData();
    short V29C5100x_ProtectBootBlock();
    short V29C5100x_UnProtectBootBlock();
    short ProtectSectorsHV();
    short ProtectSectorsHV_AMIC();
    short UnProtectSectorsHV();
    short UnProtectSectorsHV_AMIC();
    short UnProtectSectorsHV_98406();
    short UnProtectSectorsIS();
    short UnProtectSectorsHV_EON040();
    short SW_Protect();
    short SW_UnProtect();
    short nvRAM_Recall();
    short nvRAM_Store();
    short nvRAM_setReadMode();
    short nvRAM_setWriteMode();

    // ---- ready-wait methods (0 ready, -1 time-out, cancel or failed check) ----
    short wait_for_READY_Null(unsigned long p, unsigned short d);
    short wait_for_READY_Timing(unsigned long p, unsigned short d);
    short wait_for_READY_PollingBit7(unsigned long p, unsigned short d);
    short wait_for_READY_PollingBit7Q5(unsigned long p, unsigned short d);
    short wait_for_READY_PollingBit7Hard(unsigned long p, unsigned short d);
    short wait_for_READY_PollingBit7Hard_CEToggle(unsigned long p, unsigned short d);
    short wait_for_READY_PollingData(unsigned long p, unsigned short d);
    short wait_for_READY_PollingDataHard(unsigned long p, unsigned short d);
    short wait_for_READY_PollingDataHard_CEToggle(unsigned long p, unsigned short d);
    short wait_for_READY_ToggleBit6(unsigned long p, unsigned short d);
    short wait_for_READY_RegStatus(unsigned long p, unsigned short d);
    short wait_for_READY_VerifyDataHard(unsigned long p, unsigned short d);

    // ---- word primitives ----
    unsigned short ReadDataByte(unsigned long a);
    unsigned short ReadDataWord();
    unsigned short ReadDataWord(unsigned long a);
    unsigned short ReadDataWord_ST(unsigned long a);
    short WriteDataByte(unsigned long a, unsigned char d);
    short WriteDataWord(unsigned long a, unsigned short d);
    short WriteCommand(unsigned char c);
    short ProgrImpulse();
    short EraseImpulse();
    short WriteDataByte_1(const char* mode, const char* verifyMode, unsigned long a, unsigned char d);
    short WriteLockBits(unsigned long a, unsigned char d);

    // State the tests look at.
    uint32_t IdentFlags() const { return m_IdentFlags; }
    uint32_t ProtectMask() const { return m_ProtectMask; }
    uint32_t SkipMask() const { return m_SkipMask; }
    bool Powered() const { return m_Powered != 0; }
    bool CheckId() const { return m_CheckId != 0; }
    HDWAPI1* HdwApi() const { return Api(); }
    TAG_ALGO_ERRORINFO& Error() { return ErrorInfo; }

protected:
    UC_CFG_STRUCT* Uc() const { return CfgRecordAs<UC_CFG_STRUCT>(pCfg); }
    HDWAPI1* Api() const { return static_cast<HDWAPI1*>(pHdwApi); }
    // Mode string of command block k (0-8), closed within its field, and the block's command
    // list (blocks 1-8; block 0 has none).
    using ModeText = std::array<char, sizeof(UCCmdRec::Pattern) + 1>;
    ModeText ModeString(unsigned k) const;
    const UCCmdRec* CommandList(unsigned k) const;
    // Count of a command list, clamped to its six entries.
    static unsigned ListCount(const UCCmdRec* list);
    // Regions in use, clamped to the table's room (and to the 32 bits of the masks).
    unsigned RegionCount() const;
    uint32_t AllRegionsMask() const;
    uint16_t BufWord(unsigned long p) const;
    // The device address a buffer address of the current device stands for.
    unsigned long DeviceAddressOf(unsigned long bufferAddress);
    void ShortDelay(unsigned long count);
    // Region walk shared by the array operations. decide(i) says how region i is taken; word(a, p)
    // handles one word and stops the walk with a non-zero result; afterRegion(i) ends the walk
    // early when it returns true.
    enum class RegionStep { Words, StepOver, JumpOver };
    enum class WalkEnd { Finished, ForceFailed, Cancelled, WordFailed };
    template <class Decide, class Word, class After>
    WalkEnd WalkRegions(Decide decide, Word word, After afterRegion, short& wordResult);
    short ReadAll(bool dummyAccess);
    short VerifyAll(bool dummyAccess);
    // Raises pin word for protected areas with the 120 ms settling time.
    void RaiseVpp(uint32_t pins);
    void DropVpp();
    short IdMismatchEntry(uint32_t expected, uint32_t read, uint16_t kind, bool clearCheck);
    // IdMismatchEntry when the code read differs from the expected one, else 0.
    short IdCheck(uint32_t expected, uint32_t read, uint16_t kind, bool clearCheck);
    // ID entry of block 8: bytes (low byte of each data word) or whole words.
    void WriteIdEntry(bool words, bool withSetupAddr = false);
    // Protect-all of the unprotect operations: runs protect over every region when not all are
    // protected yet, with SectorMask and OptionFlags restored after.
    short ProtectAll(short (Q3UClass::*protect)(), uint32_t all);
    // Common head of the unprotect operations: true with result when nothing remains to do.
    bool UnprotectNotWanted(short& result, bool mb90 = false);
    // Passes until every region verifies unprotected: pass() returns -1 to fail at once, else
    // the count of regions still protected.
    template <class Pass>
    short UnprotectPasses(Pass pass, int limit);
    bool VerifyRegionUnprotected(uint32_t start, unsigned long delayAfterPins, bool delayAfterCe,
                                 unsigned long delayAfterRepair);
    // High-voltage protection loop over the regions selected and not yet protected: attempt
    // returns true when the region verified protected.
    template <class Attempt>
    short ProtectSelected(Attempt attempt, int limit);
    short HvProtect(bool amic, unsigned long pulse);

    // Polling frame of the waits: short delay p, preparation, then poll() until ready, the
    // 60 s stop clock or a cancel; clean-up runs in every case.
    template <class Prepare, class PollOnce, class CleanUp>
    short PollFrame(unsigned long p, Prepare prepare, PollOnce poll, CleanUp cleanUp);

    Hdw* m_pHdw;
    UC_CFG_STRUCT* m_pCfg = nullptr;
    uint32_t m_IdentFlags = 0;
    uint32_t m_ProtectMask = 0;
    uint32_t m_SkipMask = 0;
    uint32_t m_SavedErrCode = 0;
    uint16_t m_SavedErrKind = 0;
    uint16_t m_StartEpNumber = 0;
    unsigned char* m_Buffer = nullptr;
    uint32_t m_ProgramDone = 0;
    uint32_t m_Powered = 0;
    uint32_t m_CheckId = 1;
    UCWriteImpulsePin m_Pulse;
    UC_CFG_STRUCT* m_pUc = nullptr;
    uint32_t m_SetupAddr = 0;
    const uint16_t* m_Script = nullptr;
    UcWaitMethod m_EraseWait = &Q3UClass::wait_for_READY_Null;
    UcWaitMethod m_ProgWait = &Q3UClass::wait_for_READY_Null;
    // Whether Init made a hardware API that accepted the record.
    bool m_InitOk = false;
    // Previous poll of the toggle-bit and status waits.
    unsigned short m_PrevRead = 0;
    unsigned short m_LastStatus = 0;
};
