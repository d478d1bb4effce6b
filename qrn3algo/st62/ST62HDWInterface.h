// Pin interface of the ST62 algorithm: the programming-mode lines (RST, TM2, the serial
// clock and data-in, the logic Vpp and its enable) on latch L1, and the socket classes
// that also wire the power pins.
#pragma once

#include "McuGeneration.h"
#include "WriteImpulsePin.h"

QRN_MCU_NAMESPACE_BEGIN

class ST62HDWInterface : public MCUxHDWInterface {
public:
    explicit ST62HDWInterface(McuHdw* hdw) : MCUxHDWInterface(hdw) {}

    void SetRST();
    void ResetRST();
    void SetTM2();
    void ResetTM2();
    void SetSCLK();
    void ResetSCLK();
    void SetSDIN();
    void ResetSDIN();
    void SetLVpp();
    void ResetLVpp();
    void SetEnLVpp();
    void ResetEnLVpp();
};

// A socket adapter: binds the power-pin block, loads the driver registers and lets the
// supplies settle for 100 ms.
class ST62SocketHDWInterface : public ST62HDWInterface {
public:
    using ST62HDWInterface::ST62HDWInterface;
    void Initialize(HDW_CFG_STRUCT* block) override;
};

class ST62T00HDWInterface : public ST62SocketHDWInterface {
public:
    using ST62SocketHDWInterface::ST62SocketHDWInterface;
};

class ST62T08HDWInterface : public ST62SocketHDWInterface {
public:
    using ST62SocketHDWInterface::ST62SocketHDWInterface;
};

class ST62T15HDWInterface : public ST62SocketHDWInterface {
public:
    using ST62SocketHDWInterface::ST62SocketHDWInterface;
};

class ST62T52HDWInterface : public ST62SocketHDWInterface {
public:
    using ST62SocketHDWInterface::ST62SocketHDWInterface;
};

class ST62T53HDWInterface : public ST62SocketHDWInterface {
public:
    using ST62SocketHDWInterface::ST62SocketHDWInterface;
};

class ST62T55HDWInterface : public ST62SocketHDWInterface {
public:
    using ST62SocketHDWInterface::ST62SocketHDWInterface;
};

// The pin class of an adapter code: a socket class for 0-5, else the bare interface
// (power pins left unwired).
ST62HDWInterface* CreateST62HDWInterface(unsigned short adapterCode, McuHdw* hdw);

QRN_MCU_NAMESPACE_END
