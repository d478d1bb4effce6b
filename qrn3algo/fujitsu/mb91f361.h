// The MB91F361 on the EPROM base: a 16-bit flash with a byte-swapped data path whose lower half
// of device words holds the first 16 bits of every 4-byte buffer group and whose upper half the
// second; programmed in the unlock bypass, verified and blank-checked at up to three supplies,
// with a resume position per pass so that a pass stopped by an error continues after it.
#pragma once

#include <cstdint>
#include <span>

#include "AlgoBaseEp.h"
#include "AlgostrcMcu.h"
#include "Iutils.h"

class mb91f361 : public AlgoBaseEp {
public:
    using Record = XX_Q3CFG_STRUCT;

    mb91f361(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    void Setup(float vcc);
    void ShutDown();

    short ReadArray();
    short ProgrArray();
    short VerifyArray();
    short BCheckArray();
    short EraseArray();

    unsigned short ReadDataWordNormal(unsigned long word);
    unsigned short ReadDataWordReverse(unsigned long word);
    short WriteDataWordNormal(unsigned long word, unsigned short value);
    short WriteDataWordReverse(unsigned long word, unsigned short value);
    short VerifyDataWordNormal(unsigned long word, unsigned short value);
    short VerifyDataWordReverse(unsigned long word, unsigned short value);
    unsigned short GetVerifyState(unsigned long word, unsigned short bufferWord);
    unsigned short GetBCheckState(unsigned long word, unsigned char blank);
    void ProgrImpulse();
    short wait_for_READY_PollingByteHard(unsigned long, unsigned short value);

    // Where a pass stands: its last buffer position, the word to go on with, the two limits,
    // the positions of the two loops, and for verify and blank check the second byte of a word
    // that differed in both still to be reported.
    struct ResumeState {
        uint32_t lastPos = 0;
        uint32_t word = 0;
        uint32_t halfLimit = 0;
        uint32_t totalLimit = 0;
        uint32_t pos1 = 0;
        uint32_t pos2 = 0;
        uint32_t bothBytes = 0;
        bool started = false;
    };
    // The resume positions and the program phase belong to this object.
    void ResetResumeState();
    const ResumeState& VerifyState() const { return mVerifyState; }
    uint16_t VoltagePass() const { return mVoltagePass; }

private:
    Record* RecordOf() const { return mpRecord; }
    // Starts fresh or resumes: false when a fresh start finds the walk empty; runFirst tells
    // whether the first-half loop runs.
    bool Start(ResumeState& s, bool resume, bool& runFirst);
    // The two loops over the words from the state: op(position, word) returns 0 to go on.
    template <class Op>
    short Loops(ResumeState& s, bool runFirst, Op op);
    uint16_t BufferWord(uint32_t position) const;
    bool InBuffer(uint32_t position) const;
    short Report(ResumeState& s, uint32_t position, uint32_t word, uint16_t expected, uint16_t read);
    short CompareFailure(ResumeState& s, uint32_t position, uint32_t word, unsigned short state, bool blank);
    // The passes of the verify Vcc levels after the first, while the result is 0.
    short FurtherLevels(short result, unsigned short device, short (mb91f361::*pass)());
    short Powered(float vcc, short (mb91f361::*pass)());
    // Verify or blank check from the voltage level the object stands at to the last one set.
    short VoltageLevels(short (mb91f361::*pass)());
    void Command(const uint16_t (*cycles)[2], size_t count);
    void ShortDelay(unsigned long count);
    bool Resuming() { return GetErrorInfo()->ErrWord != 0; }

    Hdw* mpHdw = nullptr;
    DCInterface mDc;
    Record* mpRecord = nullptr;
    uint16_t mVoltagePass = 0;
    uint32_t mTimeLimitMs = 60000;
    unsigned char* mpBuffer = nullptr;
    unsigned short mDevice = 0;
    uint8_t mPhase = 0;
    ResumeState mProgramState;
    ResumeState mVerifyState;
    ResumeState mBCheckState;
};
