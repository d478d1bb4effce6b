// The parallel-port kernel driver as the link sees it: node, requests, the 40,256-byte
// command block it executes in place, its command codes, and the transport that carries
// the requests (the real node or the simulated driver).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarndrv {

inline constexpr const char* kDeviceNode = "/dev/quarn-lpt";

inline constexpr unsigned long kSetBasePort = 0x6901; // int[3] { base, base + 1, base + 2 }
inline constexpr unsigned long kGetBasePort = 0x6902; // int[3], filled by the driver
inline constexpr unsigned long kExecute = 0x6903;     // the command block, executed in place

inline constexpr int kPairCount = 5000;
inline constexpr int kReturnWords = 50;

enum Code : uint32_t {
    kOut = 1,
    kMove = 2,
    kIn = 3,
    kClock = 4,
    kFastOut = 5,
    kStrobe = 6,
    kQuickBusy = 7,
    kSetIni = 8,
    kBusy = 9,
    kDataOut = 10,
    kReadData8 = 11,
    kReadData16 = 12,
    kDelay = 13,
    kShortDelay = 14,
    kEnable = 15,
    kDisable = 16,
    kReadPins1_20 = 17,
    kReadPins21_40 = 18,
    kSetPortAddress = 19,
    kMeasureBusySpeed = 20,
    kWaitForNotBusy = 21,
    kEnd = 24,
};

struct CmdPair {
    uint32_t argument;
    uint32_t command;
};

// One latch image: 8 cells of { Q0 byte (0 or 8), Q1 byte (0 or 16) }.
struct LatchImage {
    uint8_t cell[8][2];
};

struct StateArea {
    LatchImage l1;
    LatchImage l2;
    uint8_t interfaceMode; // 0 clock mode, 1 latch mode
    uint8_t reserved[3];
    uint32_t lptDelay;
    uint32_t busyDelay;
    uint32_t busyTimeOutCount;
};

// The block handed to the driver: little-endian words, byte-wide latch images.
struct CmdBlock {
    uint32_t errorFlag;
    uint32_t returnWords[kReturnWords];
    CmdPair pairs[kPairCount];
    StateArea state;
    uint32_t instructionCount;
};

static_assert(sizeof(LatchImage) == 16);
static_assert(sizeof(StateArea) == 48);
static_assert(offsetof(StateArea, l2) == 16);
static_assert(offsetof(StateArea, interfaceMode) == 32);
static_assert(offsetof(StateArea, lptDelay) == 36);
static_assert(offsetof(StateArea, busyDelay) == 40);
static_assert(offsetof(StateArea, busyTimeOutCount) == 44);
static_assert(sizeof(CmdBlock) == 40256);
static_assert(offsetof(CmdBlock, errorFlag) == 0);
static_assert(offsetof(CmdBlock, returnWords) == 4);
static_assert(offsetof(CmdBlock, pairs) == 204);
static_assert(offsetof(CmdBlock, state) == 40204);
static_assert(offsetof(CmdBlock, state.l2) == 40220);
static_assert(offsetof(CmdBlock, state.interfaceMode) == 40236);
static_assert(offsetof(CmdBlock, state.lptDelay) == 40240);
static_assert(offsetof(CmdBlock, state.busyDelay) == 40244);
static_assert(offsetof(CmdBlock, state.busyTimeOutCount) == 40248);
static_assert(offsetof(CmdBlock, instructionCount) == 40252);

// What carries open/ioctl/close to a driver.
class DriverTransport {
public:
    virtual ~DriverTransport() = default;
    // Opens the node read-write; false when refused.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The driver's answer to a request (0 or positive = done, negative = failed).
    virtual int Ioctl(unsigned long request, void* argument) = 0;
    // Where the requests go, for the log ("/dev/quarn-lpt", "simulated driver").
    virtual const char* Name() const = 0;
};

// The real driver node. Descriptor -1 means no device open.
class DeviceNodeTransport final : public DriverTransport {
public:
    explicit DeviceNodeTransport(const char* path = kDeviceNode);
    ~DeviceNodeTransport() override;
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return mFd >= 0; }
    int Ioctl(unsigned long request, void* argument) override;
    const char* Name() const override { return mPath; }

private:
    const char* mPath;
    int mFd = -1;
};

// True when the driver node exists on this machine.
bool DeviceNodeExists(const char* path = kDeviceNode);

} // namespace quarndrv
