// The kernel driver command buffer (tQuarnCmdBuffer), its driver access objects
// (tQRNBasicIO, tQRNBasicIO_LPT) and the driver-level image loader tQuarnDevice.
#pragma once

#include <cstdint>
#include <memory>

#include "quarndrv/QuarnDriver.h"

// The 40,256-byte block handed to the driver, with its bookkeeping.
class tQuarnCmdBuffer {
public:
    tQuarnCmdBuffer();

    // Every pair { 0, 24 }, return words and error flag 0, count 0; the state area is kept.
    void clear();
    // Every pair { 0, 24 }, count 0; return words, error flag and state area are kept.
    void clearCmdSet();
    // Queues one pair; 0 when the pair array is full.
    int addInstruction(unsigned long command, unsigned long argument)
    {
        if (mBlock.instructionCount > quarndrv::kPairCount - 1)
            return Full();
        Push(command, argument);
        return 1;
    }

    uint32_t* getReturnBuffer() { return mBlock.returnWords; }
    quarndrv::StateArea* getStateBuffer() { return &mBlock.state; }
    quarndrv::CmdBlock* getRealBuffer() { return &mBlock; }
    // Returns the error flag and clears it.
    uint32_t getErrorFlag();
    uint32_t getAddressCounter() const { return mBlock.instructionCount; }
    void resetAddressCounter() { mBlock.instructionCount = 0; }

protected:
    // Stores one pair; the count is below the pair array's size.
    void Push(unsigned long command, unsigned long argument)
    {
        mBlock.pairs[mBlock.instructionCount] =
            quarndrv::CmdPair{static_cast<uint32_t>(argument), static_cast<uint32_t>(command)};
        ++mBlock.instructionCount;
    }

private:
    static int Full();

    quarndrv::CmdBlock mBlock;
};
static_assert(sizeof(tQuarnCmdBuffer) == sizeof(quarndrv::CmdBlock));

// Driver access: port primitives queued as command codes, executed by the driver.
class tQRNBasicIO : public tQuarnCmdBuffer {
public:
    virtual ~tQRNBasicIO() = default;

    virtual void handleError(const char* text);
    virtual bool init() = 0;
    virtual bool destroy() { return true; }
    virtual void clearBuffer() { clear(); }
    virtual bool executeBuffer() = 0;
    virtual void out(unsigned char b) = 0;
    virtual void move(unsigned char b) = 0;
    virtual unsigned char in() = 0;
    virtual void clock() = 0;
    virtual void fastOut(unsigned char b) = 0;
    virtual void strobe(unsigned char b) = 0;
    virtual unsigned char quickBusy() = 0;
    virtual void setINI() = 0;
    virtual unsigned char busy() = 0;
    virtual void dataOut(unsigned char b) = 0;
    virtual void delay(unsigned long us) = 0;
    virtual bool waitForNotBusy() = 0;
    virtual void lastCmd() = 0;
    // Queues one pair and runs the buffer from the 4,998th queued pair on. A run there that
    // fails is recorded as hardware error 2022 and kept for takeFlushFailure().
    virtual int addInstruction(unsigned long command, unsigned long argument);
    // Queues one pair as this class's addInstruction does, without a call while the buffer is
    // short of the pair that runs it.
    int queue(unsigned long command, unsigned long argument)
    {
        if (getAddressCounter() + 1 >= kFlushAt)
            return addInstruction(command, argument);
        Push(command, argument);
        return 1;
    }
    // Queued pairs at which addInstruction runs the buffer.
    static constexpr uint32_t kFlushAt = 4998;
    // Whether a run of addInstruction failed since the last call; clears it.
    bool takeFlushFailure();
    virtual bool setBasePortAdr(int base) = 0;
    virtual int getBasePortAdr() = 0;
    virtual void configureLPTDelay(unsigned long n) = 0;
    virtual void configureLPTBusyDelay(unsigned long n) = 0;
    virtual void configureLPTBusyTimeOutCount(unsigned long n) = 0;
    virtual unsigned long getLPTBusyTimeOutCount() = 0;
    virtual unsigned long getLPTDelay() = 0;
    virtual unsigned long getLPTBusyDelay() = 0;

private:
    bool mFlushFailed = false;
};

// The driver access object over a driver transport (the node "/dev/quarn-lpt" or the
// simulated driver).
class tQRNBasicIO_LPT : public tQRNBasicIO {
public:
    // Takes the transport (nullptr: the one the link selects, see LinkTransport.h).
    explicit tQRNBasicIO_LPT(std::unique_ptr<quarndrv::DriverTransport> transport = nullptr);
    ~tQRNBasicIO_LPT() override;

    bool init() override;
    bool executeBuffer() override;
    void out(unsigned char b) override;
    void move(unsigned char b) override;
    unsigned char in() override;
    void clock() override;
    void fastOut(unsigned char b) override;
    void strobe(unsigned char b) override;
    unsigned char quickBusy() override;
    void setINI() override;
    unsigned char busy() override;
    void dataOut(unsigned char b) override;
    void delay(unsigned long us) override;
    bool waitForNotBusy() override;
    void lastCmd() override;
    bool setBasePortAdr(int base) override;
    int getBasePortAdr() override;
    void configureLPTDelay(unsigned long n) override;
    void configureLPTBusyDelay(unsigned long n) override;
    void configureLPTBusyTimeOutCount(unsigned long n) override;
    unsigned long getLPTBusyTimeOutCount() override;
    unsigned long getLPTDelay() override;
    unsigned long getLPTBusyDelay() override;

    bool tryOpenDevice();
    bool isOpen() const;
    quarndrv::DriverTransport* transport() { return mTransport.get(); }

private:
    // Queues code and end, executes; the low byte of return word 0, or 0 after a failure.
    unsigned char readResult(uint32_t code);

    std::unique_ptr<quarndrv::DriverTransport> mTransport;
};

// Driver-level image loader: loads an image file through a driver object without the checks
// of InterfaceHdw::LoadFPGA. Nothing in the program creates one.
class tQuarnDevice {
public:
    tQuarnDevice() = default;
    virtual ~tQuarnDevice();
    tQuarnDevice(const tQuarnDevice&) = delete;
    tQuarnDevice& operator=(const tQuarnDevice&) = delete;

    // Keeps the driver object (owned) and, when not null, returns its init().
    bool setDriver(tQRNBasicIO* driver);
    int _loadFPGA(const char* path);
    virtual void handleError(const char* text);

private:
    tQRNBasicIO* mDriver = nullptr;
};
