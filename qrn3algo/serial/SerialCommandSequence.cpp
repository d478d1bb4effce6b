// The command-sequence interpreter of StdSeriel and the parser of framed sequences.
#include "SerialCommandSequence.h"

#include <cstring>

#include "BasicIo.h"
#include "DebugTrace.h"
#include "Hdw.h"
#include "HdwTiming.h"
#include "StdSeriel.h"

int GetSeqLen(const char* block, const char* end)
{
    if (block == nullptr || end == nullptr || block > end)
        return -1;
    const void* close = std::memchr(block, '>', static_cast<std::size_t>(end - block));
    if (close == nullptr)
        return -1;
    const auto n = static_cast<const char*>(close) - block;
    return n > 255 ? -1 : static_cast<int>(n);
}

int GetHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const int u = c & 0x5F;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

int SeqBitCount(char c)
{
    if (c >= '1' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c == 'W')
        return 16;
    return 0;
}

std::optional<FramedSequence> ParseFramedSequence(std::string_view text)
{
    if (text.size() < 2 || text[1] != ':')
        return std::nullopt;
    FramedSequence seq;
    seq.Kind = text[0];
    if (seq.Kind != '-' && seq.Kind != 'P' && seq.Kind != 'E' && seq.Kind != 'R')
        return std::nullopt;
    if (text.size() > 2 && text[2] == '0') {
        const char form = text.size() > 3 ? text[3] : '\0';
        if (form == 'X' || form == 'x') {
            uint32_t mask = 0;
            for (std::size_t i = 4; i < text.size() && GetHexDigit(text[i]) >= 0; ++i)
                mask = (mask << 4) | static_cast<uint32_t>(GetHexDigit(text[i]));
            seq.PassMask = mask;
        } else if (form == 'D' || form == 'd') {
            seq.PageBound = true;
        } else {
            return std::nullopt;
        }
    }
    constexpr char kLetters[kSeqBlockCount] = {'I', 'S', 'L', 'E', 'F'};
    const char* end = text.data() + text.size();
    for (int b = 0; b < kSeqBlockCount; ++b) {
        const char opener[2] = {kLetters[b], '<'};
        const std::size_t at = text.find(std::string_view(opener, 2), 2);
        if (at == std::string_view::npos)
            continue;
        const char* start = text.data() + at + 2;
        const int length = GetSeqLen(start, end);
        if (length < 0)
            return std::nullopt;
        seq.Blocks[b] = std::string_view(start, static_cast<std::size_t>(length));
        seq.Present[b] = true;
    }
    return seq;
}

namespace {

// Register slot of a register character: '0'-'4' the slots, other characters that are
// neither digits nor 'A'-'F' slot 0, and -1 for '5'-'9' and 'A'-'F' (no such slot).
int RegisterSlot(char r)
{
    if (r >= '0' && r <= '4')
        return r - '0';
    if ((r >= '5' && r <= '9') || (r >= 'A' && r <= 'F'))
        return -1;
    return 0;
}

uint16_t TopMask(int bits) { return static_cast<uint16_t>(1u << (bits - 1)); }

} // namespace

int StdSeriel::Commander(unsigned char* buffer, const unsigned char* text, unsigned char length, unsigned char mode)
{
    using namespace serpin;
    if (length % 4 != 0) {
        DebugTrace(0, "Commander", "Länge der Sequenz falsch", "Sequenz");
        return 0;
    }
    if (length == 0) {
        DebugTrace(0, "Commander", "Nullsequenz übergeben", "");
        return 1;
    }
    if (text == nullptr)
        return 0;
    unsigned short w = mPinState;
    unsigned short last = 0;
    Disable();
    const auto fail = [] {
        Enable();
        return 0;
    };
    const auto pin = [&](uint16_t bit, char level) {
        if (level != 'H' && level != 'L')
            return false;
        Step();
        w = static_cast<unsigned short>(level == 'H' ? (w | bit) : (w & ~bit));
        Apply(w);
        Step();
        Step();
        return true;
    };
    const auto change = [&](uint16_t set, uint16_t clear) {
        w = static_cast<unsigned short>((w | set) & ~clear);
        Apply(w);
    };
    const auto write = [&](unsigned long value, uint16_t first, uint16_t lastMask) {
        mPinState = w;
        WriteDATA_SEQ(value, first, lastMask);
        w = mPinState;
    };
    const auto readBits = [&](int bits) {
        last = ReadDATA_SEQ(TopMask(bits));
        w = mPinState;
    };

    for (unsigned i = 0; i < length; i += 4) {
        const char* t = reinterpret_cast<const char*>(text) + i;
        const char c0 = t[0];
        if (c0 == 'W' || c0 == 'N')
            mHoldClock = c0 == 'N' ? 1 : 0;
        if (t[3] == '_') {
            if (c0 == 'W' || c0 == 'N') {
                if (t[1] == 'S' && t[2] == 'T') {
                    change(DI, 0);
                    change(CLK, 0);
                    change(0, DI);
                    change(0, CLK);
                } else if (t[1] == 'E' && t[2] == 'D') {
                    change(0, DI);
                    change(CLK, 0);
                    change(DI, 0);
                } else if (t[1] == 'B' && (t[2] == 'H' || t[2] == 'L')) {
                    if (t[2] == 'H')
                        change(DI, 0);
                    else
                        change(0, DI);
                    change(CLK, 0);
                    change(0, CLK);
                    change(0, DI);
                } else if (t[1] == 'A' && SeqBitCount(t[2]) != 0) {
                    write(GetEpAdr(), TopMask(SeqBitCount(t[2])), 1);
                } else if (t[1] == 'D' && SeqBitCount(t[2]) != 0) {
                    write(GetDataWord(buffer), TopMask(SeqBitCount(t[2])), 1);
                } else {
                    return fail();
                }
            } else if (c0 == 'R' && t[1] == 'B') {
                if (t[2] != '_' && t[2] != 'H' && t[2] != 'L')
                    return fail();
                Step();
                SetD0();
                w = mPinState;
                const bool high = GetD0() != 0;
                Apply(static_cast<unsigned short>(w | CLK));
                Apply(w);
                ResetD0();
                w = mPinState;
                if ((t[2] == 'H' && !high) || (t[2] == 'L' && high))
                    return fail();
            } else if (c0 == 'R' && t[1] == 'D') {
                const int bits = SeqBitCount(t[2]);
                if (bits == 0)
                    return fail();
                readBits(bits);
                if (mode == 1 || mode == 2) {
                    const unsigned short expected =
                        mode == 1 ? GetDataWord(buffer) : (SerCfg() ? SerCfg()->BlankValue : 0);
                    if (last != expected) {
                        RecordCompareError(static_cast<uint32_t>(GetEpAdr()), expected, last);
                        return fail();
                    }
                } else {
                    SetDataWord(buffer, last);
                }
            } else if (c0 == 'C' && t[1] == 'S') {
                if (!pin(CS, t[2]))
                    return fail();
            } else if (c0 == 'P' && t[1] == 'E') {
                if (!pin(PRE, t[2]))
                    return fail();
            } else if (c0 == 'O' && t[1] == 'R') {
                if (!pin(ORG, t[2]))
                    return fail();
            } else if (c0 == 'M') {
                if (t[1] < '0' || t[1] > '9' || t[2] < '0' || t[2] > '9')
                    return fail();
                Enable();
                WaitMs(static_cast<unsigned long>(10 * (t[1] - '0') + (t[2] - '0')));
            } else if (c0 == 'V') {
                if (mpHdw != nullptr && t[1] == '1' && t[2] == '0')
                    mpHdw->ResetVcp1_OE();
                else if (mpHdw != nullptr && t[1] == '1' && t[2] == '1')
                    mpHdw->SetVcp1_OE();
                else if (mpHdw != nullptr && t[1] == '2' && t[2] == '0')
                    mpHdw->ResetVcp2_OE();
                else if (mpHdw != nullptr && t[1] == '2' && t[2] == '1')
                    mpHdw->SetVcp2_OE();
            } else {
                return fail();
            }
            continue;
        }
        if (c0 == 'W' || c0 == 'N') {
            if (t[1] == 'P' || t[1] == 'U') {
                const int n = SeqBitCount(t[2]);
                const int m = SeqBitCount(t[3]);
                if (n == 0 || m == 0)
                    return fail();
                const unsigned long a = t[1] == 'P' ? GetEpAdr() : (GetEpAdr() >> 16);
                write(a, TopMask(n), TopMask(m));
            } else if (t[1] == 'R') {
                const int slot = RegisterSlot(t[2]);
                const int n = SeqBitCount(t[3]);
                if (slot < 0 || n == 0)
                    return fail();
                write(mReg[static_cast<std::size_t>(slot)], TopMask(n), 1);
            } else if (t[1] == 'D' && t[3] == 'R') {
                const int n = SeqBitCount(t[2]);
                if (n == 0)
                    return fail();
                mPinState = w;
                WriteBackwardDATA_SEQ(GetDataWord(buffer), TopMask(n), 1);
                w = mPinState;
            } else {
                const int n = SeqBitCount(t[3]);
                if (n == 0)
                    return fail();
                const int hi = GetHexDigit(t[1]);
                const int lo = GetHexDigit(t[2]);
                // Upper-case hex only; any other character counts as 0.
                const auto nibble = [](char ch, int v) { return (ch >= 'a' && ch <= 'f') || v < 0 ? 0 : v; };
                write(static_cast<unsigned long>(nibble(t[1], hi) << 4 | nibble(t[2], lo)), TopMask(n), 1);
            }
        } else if (c0 == 'R') {
            if (t[1] != 'R')
                return fail();
            const int n = SeqBitCount(t[3]);
            if (n == 0)
                return fail();
            if (t[2] == 'Y') {
                readBits(n);
            } else {
                const int slot = RegisterSlot(t[2]);
                if (slot < 0)
                    return fail();
                readBits(n);
                mReg[static_cast<std::size_t>(slot)] = last;
            }
        } else if (c0 == 'S') {
            const bool high = t[3] == 'H';
            const bool level = t[3] == 'H' || t[3] == 'L';
            if (t[1] == 'A') {
                if (!level || (t[2] != '0' && t[2] != '1'))
                    continue;
                const uint16_t bit = t[2] == '0' ? A0 : A1;
                if (t[2] == '0')
                    high ? SetA0() : ResetA0();
                else
                    high ? SetA1() : ResetA1();
                mPinState = static_cast<unsigned short>(high ? (mPinState | bit) : (mPinState & ~bit));
            } else if (t[1] == 'C' && t[2] == 'K') {
                if (!level)
                    continue;
                high ? SetClk() : ResetClk();
                mPinState = static_cast<unsigned short>(high ? (mPinState | CLK) : (mPinState & ~CLK));
            } else {
                return fail();
            }
        } else {
            return fail();
        }
    }
    Enable();
    return 1;
}

int StdSeriel::Sequencor(unsigned char* buffer, const char* framed, unsigned char mode)
{
    if (framed == nullptr)
        return -1;
    return Sequencor(buffer, std::string_view(framed), mode);
}

int StdSeriel::Sequencor(unsigned char* buffer, std::string_view framed, unsigned char mode)
{
    const std::optional<FramedSequence> parsed = ParseFramedSequence(framed);
    if (!parsed)
        return -1;
    const FramedSequence& seq = *parsed;
    uint32_t passMask = seq.PassMask;
    if (seq.PageBound)
        passMask = SerCfg() ? SerCfg()->SeqWord - 1 : 0xFFFFFFFFu;
    const auto run = [&](SeqBlock b, unsigned char m) {
        const std::string_view body = seq.Block(b);
        return Commander(buffer, reinterpret_cast<const unsigned char*>(body.data()),
                         static_cast<unsigned char>(body.size()), m);
    };
    const bool program = seq.Kind == 'P' || seq.Kind == 'E';
    if (program)
        ProgramSetup();
    else if (seq.Kind == 'R')
        ReadSetup();

    const bool hasLoop = seq.Has(SeqBlock::Loop);
    bool more = hasLoop && SetNextAdr() != 0;
    bool failed = false;
    bool done = false;
    if (seq.Has(SeqBlock::Init))
        failed = run(SeqBlock::Init, 0) != 1;
    do {
        if (seq.Has(SeqBlock::Start))
            failed = run(SeqBlock::Start, 0) != 1;
        if (hasLoop && !failed) {
            if (!more) {
                done = true;
            } else {
                do {
                    if (run(SeqBlock::Loop, mode) == 0 || Cancel() != 0) {
                        ShowAdr(0, 0xFFFFFFFFu, 0);
                        if (seq.Kind == 'R')
                            AfterReadSetup();
                        else
                            AfterProgramSetup();
                        return -1;
                    }
                    ShowAdr(2, 0xFFFFFFFFu, 0);
                    done = SetNextAdr() == 0;
                } while ((GetEpAdr() & passMask) != 0 && !done);
            }
        }
        if (seq.Has(SeqBlock::End) && !failed)
            failed = run(SeqBlock::End, 0) != 1;
    } while (hasLoop && !done && !failed);
    if (seq.Has(SeqBlock::Final) && run(SeqBlock::Final, 0) != 1)
        failed = true;
    if (failed)
        ShowAdr(0, 0xFFFFFFFFu, 0);
    if (program)
        AfterProgramSetup();
    else if (seq.Kind == 'R')
        AfterReadSetup();
    return failed ? -1 : 1;
}
