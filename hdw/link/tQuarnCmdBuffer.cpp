#include "tQuarnCmdBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "InterfaceDat.h"
#include "LinkTransport.h"

using namespace quarndrv;

tQuarnCmdBuffer::tQuarnCmdBuffer()
{
    std::memset(&mBlock, 0, sizeof(mBlock));
    for (CmdPair& p : mBlock.pairs)
        p = CmdPair{0, kEnd};
    clear();
}

void tQuarnCmdBuffer::clear()
{
    clearCmdSet();
    std::memset(mBlock.returnWords, 0, sizeof(mBlock.returnWords));
    mBlock.errorFlag = 0;
}

void tQuarnCmdBuffer::clearCmdSet()
{
    // Pairs at or past the count already hold the end command.
    const uint32_t used = std::min<uint32_t>(mBlock.instructionCount, kPairCount);
    for (uint32_t i = 0; i < used; ++i)
        mBlock.pairs[i] = CmdPair{0, kEnd};
    mBlock.instructionCount = 0;
}

int tQuarnCmdBuffer::Full()
{
    std::fputs(" ------------------------------------ tQuarnCmdBuffer::addInstruction failed!\n", stderr);
    return 0;
}

uint32_t tQuarnCmdBuffer::getErrorFlag()
{
    uint32_t flag = mBlock.errorFlag;
    mBlock.errorFlag = 0;
    return flag;
}

void tQRNBasicIO::handleError(const char* text) { std::fprintf(stderr, "Fatal (tQRNBasicIO): %s!\n", text); }

int tQRNBasicIO::addInstruction(unsigned long command, unsigned long argument)
{
    int ok = tQuarnCmdBuffer::addInstruction(command, argument);
    if (getAddressCounter() >= kFlushAt && !executeBuffer()) {
        getErrorFlag();
        mFlushFailed = true;
        ErrFkt(2022);
    }
    return ok;
}

bool tQRNBasicIO::takeFlushFailure()
{
    const bool failed = mFlushFailed;
    mFlushFailed = false;
    return failed;
}

tQRNBasicIO_LPT::tQRNBasicIO_LPT(std::unique_ptr<DriverTransport> transport)
    : mTransport(transport ? std::move(transport) : MakeDriverTransport())
{
}

tQRNBasicIO_LPT::~tQRNBasicIO_LPT()
{
    if (mTransport)
        mTransport->Close();
}

bool tQRNBasicIO_LPT::isOpen() const { return mTransport && mTransport->IsOpen(); }

bool tQRNBasicIO_LPT::tryOpenDevice()
{
    if (mTransport && mTransport->Open())
        return true;
    handleError("unable to open device");
    return false;
}

bool tQRNBasicIO_LPT::init()
{
    if (mTransport)
        mTransport->Close();
    return tryOpenDevice();
}

bool tQRNBasicIO_LPT::executeBuffer()
{
    uint32_t* words = getReturnBuffer();
    if (!isOpen()) {
        handleError("unable to write, no device open");
        clearCmdSet();
        std::memset(words, 0, kReturnWords * sizeof(uint32_t));
        return false;
    }
    const int result = mTransport->Ioctl(kExecute, getRealBuffer());
    bool ok = true;
    if (result != 0) {
        handleError("unable to execute buffer");
        std::memset(words, 0, kReturnWords * sizeof(uint32_t));
        ok = false;
    } else if (getRealBuffer()->errorFlag != 0) {
        handleError("error while buffer execution");
        ok = false;
    }
    clearCmdSet();
    return ok;
}

unsigned char tQRNBasicIO_LPT::readResult(uint32_t code)
{
    addInstruction(code, 0);
    lastCmd();
    if (!executeBuffer()) {
        handleError("execution problem\n");
        return 0;
    }
    return static_cast<unsigned char>(getReturnBuffer()[0] & 0xFF);
}

void tQRNBasicIO_LPT::out(unsigned char b) { addInstruction(kOut, b); }
void tQRNBasicIO_LPT::move(unsigned char b) { addInstruction(kMove, b); }
unsigned char tQRNBasicIO_LPT::in() { return readResult(kIn); }
void tQRNBasicIO_LPT::clock() { addInstruction(kClock, 0); }
void tQRNBasicIO_LPT::fastOut(unsigned char b) { addInstruction(kFastOut, b); }
void tQRNBasicIO_LPT::strobe(unsigned char b) { addInstruction(kStrobe, b); }
unsigned char tQRNBasicIO_LPT::quickBusy() { return readResult(kQuickBusy); }
void tQRNBasicIO_LPT::setINI() { addInstruction(kSetIni, 0); }

unsigned char tQRNBasicIO_LPT::busy()
{
    unsigned char value = readResult(kBusy);
    std::fprintf(stderr, "return from Busy: %ld.\n", static_cast<long>(getReturnBuffer()[0]));
    return value;
}

void tQRNBasicIO_LPT::dataOut(unsigned char b) { addInstruction(kDataOut, b); }
void tQRNBasicIO_LPT::delay(unsigned long us) { addInstruction(kDelay, us); }

bool tQRNBasicIO_LPT::waitForNotBusy()
{
    addInstruction(kWaitForNotBusy, 0);
    lastCmd();
    if (!executeBuffer()) {
        handleError("execution problem\n");
        return false;
    }
    return getReturnBuffer()[0] != 0;
}

void tQRNBasicIO_LPT::lastCmd() { addInstruction(kEnd, 0); }

bool tQRNBasicIO_LPT::setBasePortAdr(int base)
{
    if (!isOpen()) {
        handleError("unable to write, no device open");
        return false;
    }
    int ports[3] = {base, base + 1, base + 2};
    return mTransport->Ioctl(kSetBasePort, ports) >= 0;
}

int tQRNBasicIO_LPT::getBasePortAdr()
{
    if (!isOpen()) {
        handleError("unable to write, no device open");
        return 0;
    }
    int ports[3] = {0, 0, 0};
    if (mTransport->Ioctl(kGetBasePort, ports) < 0) {
        handleError("unable to get port address");
        return 0;
    }
    return ports[0];
}

void tQRNBasicIO_LPT::configureLPTDelay(unsigned long n) { getStateBuffer()->lptDelay = static_cast<uint32_t>(n); }
void tQRNBasicIO_LPT::configureLPTBusyDelay(unsigned long n) { getStateBuffer()->busyDelay = static_cast<uint32_t>(n); }
void tQRNBasicIO_LPT::configureLPTBusyTimeOutCount(unsigned long n)
{
    getStateBuffer()->busyTimeOutCount = static_cast<uint32_t>(n);
}
unsigned long tQRNBasicIO_LPT::getLPTBusyTimeOutCount() { return getStateBuffer()->busyTimeOutCount; }
unsigned long tQRNBasicIO_LPT::getLPTDelay() { return getStateBuffer()->lptDelay; }
unsigned long tQRNBasicIO_LPT::getLPTBusyDelay() { return getStateBuffer()->busyDelay; }

tQuarnDevice::~tQuarnDevice() { delete mDriver; }

bool tQuarnDevice::setDriver(tQRNBasicIO* driver)
{
    mDriver = driver;
    return driver ? driver->init() : false;
}

void tQuarnDevice::handleError(const char* text) { std::fprintf(stderr, "Quarn-DeviceDriver Faltal: %s.\n", text); }

int tQuarnDevice::_loadFPGA(const char* path)
{
    if (!mDriver)
        return 0;
    tQRNBasicIO& io = *mDriver;
    io.clearBuffer();
    io.setINI();
    io.out(0x00);
    io.out(0x80);
    io.out(0x00);
    io.delay(40000);
    io.lastCmd();
    io.executeBuffer();
    io.clearBuffer();
    io.out(0xFF);
    io.strobe(0);
    io.delay(2000);
    io.out(0);
    io.strobe(1);
    io.lastCmd();
    io.executeBuffer();
    io.clearBuffer();
    io.out(0xFF);
    io.strobe(0);
    io.delay(3000);
    if (io.busy() != 0) {
        handleError("busy not low");
        return 0;
    }
    io.out(0);
    io.strobe(1);
    io.delay(5000);
    if (io.busy() == 0) {
        handleError("busy not high");
        return 0;
    }
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        handleError("unable to open fpga-image");
        return 0;
    }
    int count = 0;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        for (int bit = 0; bit < 8; ++bit)
            io.dataOut(static_cast<unsigned char>((c >> bit) & 1));
        ++count;
    }
    std::fclose(f);
    std::fprintf(stderr, "loadFPGA: %d bytes read.\n", count);
    for (int i = 0; i < 8; ++i)
        io.dataOut(0);
    io.lastCmd();
    return io.executeBuffer() ? 1 : 0;
}
