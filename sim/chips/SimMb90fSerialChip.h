// An MB90F flash controller on the serial boot link of the socket. Reset into serial boot mode
// (the reset line back to idle with the P01 mode pin and the L2 Q40 mode line high), its boot
// ROM takes frames from the programmer's serial engine (a byte each time the data register is
// written with the write direction and the serial start on): the check 0x18 (answer 0x11), RAM
// writes 0x00 with their checksum (acknowledge 0x01) and execute 0x40, which starts the kernel
// when it lands in RAM that was written. The kernel answers the communication check (0xFE), read
// (0xF2), sector checksum (0xF0, CRC-16/ARC), blank check (0xEC), program (0xED, 1 -> 0 only; status 1 outside the flash),
// sector erase (0xEE) and chip erase (0xEF) from an embedded flash. Replies go out bit by bit,
// least significant first, one bit for each falling edge of the clock line while the programmer
// reads, on read-back channel 10; the ready signal is on channel 14.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "SimChip.h"

class SimInstrument;

struct SimMb90fSerialOptions {
    uint32_t base = 0xF80000;
    uint32_t size = 0x400;
    // Sector starts relative to the base (each runs to the next one or the end).
    std::vector<uint32_t> sectors{0x000, 0x100, 0x200};
    uint8_t blockSize = 0x80; // reported by the kernel's communication check
    int silentChecks = 0;     // boot ROM checks answered 0x12 before the right answer
    bool stuckBusy = false;   // the ready signal never comes
};

class SimMb90fSerialChip : public SimChip {
public:
    enum class Phase { Off, BootRom, Kernel };
    explicit SimMb90fSerialChip(SimMb90fSerialOptions options = {});

    // The socket passes chips only line changes and pulses: the bytes the serial engine sends
    // (each write of the data register) come from the instrument's events, for as long as the
    // chip lives.
    void Listen(SimInstrument& instrument);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket&) override { return std::nullopt; }
    int Width() const override { return 8; }

    // Read-back channel 10 (the data bit) and 14 (ready).
    bool DataBit() const { return mBit; }
    bool Ready() const { return !mOptions.stuckBusy; }

    std::vector<uint8_t>& Flash() { return mFlash; }
    Phase CurrentPhase() const { return mPhase; }
    // RAM bytes the boot ROM took, and the address the kernel was started at.
    const std::map<uint16_t, uint8_t>& Ram() const { return mRam; }
    std::optional<uint16_t> StartedAt() const { return mStartedAt; }
    int Resets() const { return mResets; }
    int BadFrames() const { return mBadFrames; }
    // Kernel command codes in the order they came.
    const std::vector<uint8_t>& Commands() const { return mCommands; }
    const std::vector<uint8_t>& Received() const { return mReceived; }

private:
    void OnInstrumentEvent(const SimEvent& e);
    void OnByte(uint8_t b);
    void BootFrame();
    void KernelFrame();
    // Bytes still missing from the frame in mFrame, 0 when it is complete.
    size_t Missing() const;
    void Reply(std::initializer_list<uint8_t> bytes);
    uint32_t Address(size_t at) const;
    uint32_t Count(size_t at) const;
    bool InFlash(uint32_t wire, uint32_t n) const;
    void EraseSectorAt(uint32_t offset);

    SimMb90fSerialOptions mOptions;
    std::vector<uint8_t> mFlash;
    std::map<uint16_t, uint8_t> mRam;
    std::optional<uint16_t> mStartedAt;
    Phase mPhase = Phase::Off;
    std::vector<uint8_t> mFrame;
    std::deque<uint8_t> mReply;
    uint8_t mOutByte = 0xFF;
    int mOutBit = 0;
    bool mBit = true;
    bool mSclk = false, mReset = false;
    int mNibbles = 0;
    bool mSending = false;
    std::shared_ptr<SimMb90fSerialChip*> mSelf = std::make_shared<SimMb90fSerialChip*>(this);
    int mChecks = 0;
    int mResets = 0;
    int mBadFrames = 0;
    std::vector<uint8_t> mCommands;
    std::vector<uint8_t> mReceived;
};
