// T89C51: the XAF area, the hardware security byte (HSB) and the configuration bytes carried
// between the device and the configuration record.
#include "T89C51.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr int kMsgLockLevel = 2015;
constexpr int kMsgXafSignature = 2016;
constexpr int kMsgProgramConfig = 2343;
constexpr int kMsgVerifying = 2346;
constexpr int kMsgXafSignatureNotBlank = 2389;
constexpr int kMsgHsb = 2391;
constexpr int kMsgHsbCopy = 2501;
constexpr uint32_t kXafMaskByte4 = 0x400;
constexpr uint8_t kXafByte4 = 4;

uint32_t XafSignature(const std::array<uint8_t, 128>& xaf)
{
    uint32_t s = 0;
    for (uint8_t i : kT89C51XafSignatureBytes)
        s = (s << 8) | xaf[i];
    return s;
}

} // namespace

bool T89C51::XafBytePresent(const T89C51XafConfigByte& b) const
{
    if (b.xafIndex == 5)
        return (SelectedAreas() & kT89C51AreaXaf5) != 0;
    return (XafMask() & b.maskBit) != 0;
}

uint8_t T89C51::HsbTarget()
{
    uint8_t target = static_cast<uint8_t>(mHsb | (~HSBReserved() & 0xFF));
    for (const T89C51HsbOption& o : kT89C51HsbOptions) {
        const bool offered = !o.needsOffer || (OptionMask() & o.optionBit) != 0;
        if (offered && (Options() & o.optionBit) != 0)
            target = static_cast<uint8_t>(target & ~(1u << o.hsbBit));
    }
    return target;
}

void T89C51::ReadXAF(unsigned char* buffer)
{
    SetDeviceMode(kT89C51ModeXafRead);
    for (uint32_t i = 0; i < 128; ++i) {
        buffer[i] = ReadDataByte(i);
        if (Failed())
            return;
    }
}

void T89C51::WriteXAF()
{
    SetDeviceMode(PGXL());
    for (uint32_t i = 0; i < 128; ++i) {
        WriteDataByte(i, mXaf[i]);
        if (Failed())
            return;
    }
    SetDeviceMode(kT89C51ModeXafPage);
    WritePage();
}

void T89C51::VerifyXAF()
{
    std::array<uint8_t, 128> device{};
    ReadXAF(device.data());
    if (Failed())
        return;
    if (device != mXaf)
        Fail();
}

void T89C51::WriteXAFDefault()
{
    mXaf.fill(0xFF);
    for (const T89C51XafConfigByte& b : kT89C51XafConfigBytes)
        if (b.xafIndex != 5 && (XafMask() & b.maskBit) != 0)
            mXaf[b.xafIndex] = XafDefault(b);
    for (size_t k = 0; k < kT89C51XafSignatureBytes.size(); ++k)
        mXaf[kT89C51XafSignatureBytes[k]] = static_cast<uint8_t>(mSignature >> (24 - 8 * k));
    WriteXAF();
}

void T89C51::CheckLockBits(unsigned char hsb)
{
    long level = 0;
    if ((hsb & 0x4) == 0)
        level = 4;
    else if ((hsb & 0x2) == 0)
        level = 3;
    else if ((hsb & 0x1) == 0)
        level = 2;
    if (level != 0)
        PostMessage(kMsgLockLevel, level);
}

void T89C51::ReadConfigData()
{
    Options() = 0;
    for (const T89C51XafConfigByte& b : kT89C51XafConfigBytes)
        if ((XafMask() & b.maskBit) != 0)
            XafValue(b) = mXaf[b.xafIndex];
    for (const T89C51HsbOption& o : kT89C51HsbOptions)
        if (o.needsOffer && (OptionMask() & o.optionBit) != 0 && (mHsb & (1u << o.hsbBit)) == 0)
            Options() |= o.optionBit;
    PostMessage(kMsgHsb);
    for (const T89C51HsbOption& o : kT89C51HsbOptions)
        if (!o.needsOffer && (mHsb & (1u << o.hsbBit)) == 0)
            Options() |= o.optionBit;
}

void T89C51::VerifyConfigData()
{
    for (const T89C51XafConfigByte& b : kT89C51XafConfigBytes) {
        if (b.xafIndex == kXafByte4 && (XafMask() & kXafMaskByte4) == 0) {
            if (mXaf[kXafByte4] != mHsb) {
                PostMessage(kMsgHsbCopy);
                Fail();
                return;
            }
            continue;
        }
        if (XafBytePresent(b) && XafValue(b) != mXaf[b.xafIndex]) {
            PostMessage(b.message);
            Fail();
            return;
        }
    }
    const uint32_t xafSignature = XafSignature(mXaf);
    if (xafSignature != mSignature)
        PostMessage(kMsgXafSignature, static_cast<long>(xafSignature));
    if ((SelectedAreas() & kT89C51AreaHsb) != 0) {
        PostMessage(kMsgHsb);
        if (mHsb != HsbTarget())
            Fail();
    }
}

void T89C51::ProgrConfigData()
{
    PostMessage(kMsgProgramConfig);
    const uint8_t target = HsbTarget();
    for (const T89C51XafConfigByte& b : kT89C51XafConfigBytes)
        if (XafBytePresent(b))
            mXaf[b.xafIndex] = XafValue(b);
    if ((XafMask() & kXafMaskByte4) == 0)
        mXaf[kXafByte4] = (SelectedAreas() & kT89C51AreaHsb) != 0 ? target : mHsb;
    for (size_t k = 0; k < kT89C51XafSignatureBytes.size(); ++k)
        mXaf[kT89C51XafSignatureBytes[k]] |= static_cast<uint8_t>(mSignature >> (24 - 8 * k));

    UnLockDevice();
    WriteXAF();
    LockDevice();
    if (!Failed()) {
        PostMessage(kMsgVerifying);
        VerifyXAF();
    }
    if (Failed() || (SelectedAreas() & kT89C51AreaHsb) == 0 || target == mHsb)
        return;
    PostMessage(kMsgProgramConfig);
    PostMessage(kMsgHsb);
    UnLockDevice();
    WriteHSB(target);
    LockDevice();
    if (Failed())
        return;
    PostMessage(kMsgVerifying);
    mHsb = ReadHSB();
    if (!Failed() && mHsb != target)
        Fail();
}

void T89C51::BCheckConfigData()
{
    for (const T89C51XafConfigByte& b : kT89C51XafConfigBytes) {
        const uint8_t v = mXaf[b.xafIndex];
        if (b.xafIndex == kXafByte4 && (XafMask() & kXafMaskByte4) == 0) {
            if (v != 0xFF && v != mHsb) {
                PostMessage(kMsgHsbCopy);
                Fail();
                return;
            }
            continue;
        }
        if (XafBytePresent(b) && v != 0xFF && v != XafDefault(b)) {
            PostMessage(b.message);
            Fail();
            return;
        }
    }
    const uint32_t xafSignature = XafSignature(mXaf);
    if (xafSignature != mSignature && xafSignature != 0xFFFFFFFFu) {
        PostMessage(kMsgXafSignatureNotBlank);
        Fail();
        return;
    }
    if (mHsb != HSBDefault() && static_cast<uint8_t>(HSBReserved() | mHsb) != 0xFF) {
        PostMessage(kMsgHsb);
        Fail();
    }
}

QRN_MCU_NAMESPACE_END
