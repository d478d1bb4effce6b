// InterfaceHdw: the programmer's interface protocol (7-bit command bytes, interface mode,
// the three output latches and their images), FPGA reset, power-on and busy waits.
#pragma once

#include <cstdint>

#include "BasicIo.h"
#include "InterfaceDat.h"

// Every latch output: latch k (1-3), cell c (0-7), output o (0-1).
#define QRN_LATCH_OUTPUTS(X) \
    X(1, 0, 0) \
    X(1, 0, 1) \
    X(1, 1, 0) X(1, 1, 1) X(1, 2, 0) X(1, 2, 1) X(1, 3, 0) X(1, 3, 1) X(1, 4, 0) X(1, 4, 1) X(1, 5, 0) X(1, 5, 1) \
        X(1, 6, 0) X(1, 6, 1) X(1, 7, 0) X(1, 7, 1) X(2, 0, 0) X(2, 0, 1) X(2, 1, 0) X(2, 1, 1) X(2, 2, 0) X(2, 2, 1) \
            X(2, 3, 0) X(2, 3, 1) X(2, 4, 0) X(2, 4, 1) X(2, 5, 0) X(2, 5, 1) X(2, 6, 0) X(2, 6, 1) X(2, 7, 0) \
                X(2, 7, 1) X(3, 0, 0) X(3, 0, 1) X(3, 1, 0) X(3, 1, 1) X(3, 2, 0) X(3, 2, 1) X(3, 3, 0) X(3, 3, 1) \
                    X(3, 4, 0) X(3, 4, 1) X(3, 5, 0) X(3, 5, 1) X(3, 6, 0) X(3, 6, 1) X(3, 7, 0) X(3, 7, 1)

class InterfaceHdw : public GenericBasicIo {
public:
    explicit InterfaceHdw(DAT_TAG* dat);
    virtual ~InterfaceHdw() = default;

    // Mode 0, all 48 outputs 0, program state 0; sends nothing.
    void SoftwareReset();
    // Sends 0x70 + m when m differs from the remembered mode.
    void SwitchInterfaceMode(unsigned char m)
    {
        if (m == mInterfaceMode)
            return;
        mInterfaceMode = m;
        DataOut(static_cast<unsigned char>(m | 0x70));
    }
    // Remembers ch and sends 0x50 + ch in clock mode, always.
    void SetReadbackChannel(unsigned char ch);
    unsigned char GetReadbackChannel() const { return mReadbackChannel; }
    void SetHdwFileID(short id) { mHdwFileId = id; }
    short GetHdwFileID() const { return mHdwFileId; }
    // Loads the image of the hardware-file id: -1 on success, else 2001-2006 or 2013.
    short LoadFPGA();
    void resetFPGA();
    void QuarnOn();
    short WaitForNotBusy() { return WaitForNotBusyClassic(); }
    short WaitForNotBusyClassic();
    short WaitForNotBusyKernel();

    // Sets (level true) or resets one latch output; sends a byte only on a change.
    void ChangeLatch(int latch, int cell, int output, bool level)
    {
        if (latch < 1 || latch > 3 || cell < 0 || cell > 7 || output < 0 || output > 1)
            return;
        uint8_t* c = mLatch[latch - 1][cell];
        const uint8_t v = level ? (output ? 16 : 8) : 0;
        if (c[output] == v)
            return;
        c[output] = v;
        SwitchInterfaceMode(1);
        DataOut(static_cast<unsigned char>(0x20 * (latch - 1) | cell | c[0] | c[1]));
    }
#define QRN_LATCH_OP(k, c, o) \
    void SetL##k##_Q##c##o() { ChangeLatch(k, c, o, true); } \
    void ResetL##k##_Q##c##o() { ChangeLatch(k, c, o, false); }
    QRN_LATCH_OUTPUTS(QRN_LATCH_OP)
#undef QRN_LATCH_OP

    // Image byte of one output: 0 reset, 8 (output 0) or 16 (output 1) set.
    unsigned char GetLatch(int latch, int cell, int output) const;
    unsigned char GetL1_Q40() const { return GetLatch(1, 4, 0); }
    unsigned char GetL1_Q41() const { return GetLatch(1, 4, 1); }
    unsigned char GetL2_Q20() const { return GetLatch(2, 2, 0); }
    unsigned char GetL1_Q20() const { return GetLatch(1, 2, 0); }
    unsigned char GetL1_Q21() const { return GetLatch(1, 2, 1); }
    unsigned char GetL1_Q31() const { return GetLatch(1, 3, 1); }

    // The 16-byte image of latch 1-3 (8 cells of { Q0 byte, Q1 byte }).
    uint8_t* LatchImage(int latch) { return &mLatch[latch - 1][0][0]; }
    const uint8_t* LatchImage(int latch) const { return &mLatch[latch - 1][0][0]; }
    unsigned char GetInterfaceMode() const { return mInterfaceMode; }
    void SetInterfaceModeImage(unsigned char m) { mInterfaceMode = m; }
    unsigned char GetPgmState() const { return mPgmState; }
    void SetPgmState(unsigned char s) { mPgmState = s; }
    DAT_TAG* GetDat() const { return mDat; }

private:
    uint8_t mReadbackChannel = 0;
    int16_t mHdwFileId = 0;
    DAT_TAG* mDat;
    uint8_t mInterfaceMode = 0;
    uint8_t mLatch[3][8][2]{};
    uint8_t mPgmState = 0;
};
