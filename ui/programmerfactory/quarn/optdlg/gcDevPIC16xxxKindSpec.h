#pragma once
// Configuration-word layouts of the PIC16 kinds. The word and the four ID
// bytes live in the device's first buffer: ID i at byte 0x4000 + 2*i, the
// word at 0x400E (bits 0-7) and 0x400F (bits 8-15).

#include <QPointer>

class gcQuarnDeviceAccess;

class gcDevPIC16xxxKindSpec {
public:
    explicit gcDevPIC16xxxKindSpec(gcQuarnDeviceAccess* device);
    virtual ~gcDevPIC16xxxKindSpec();

    virtual bool hasDataProtection() = 0;
    virtual bool cfgIsCodeProtected() = 0;
    virtual bool cfgIsDataProtected() = 0;
    virtual bool cfgIsPowerUpTimerEnabled();
    virtual bool cfgIsWDTEnabled();
    virtual int cfgGetOszillatorIndex();
    virtual unsigned cfgGetIDs(unsigned index);
    virtual void setCodeProtection(bool on) = 0;
    virtual void setDataProtection(bool on) = 0;
    virtual void setPowerUpTimerEnabled(bool on);
    virtual void setWDTEnabled(bool on);
    virtual void setOszillatorIndex(int index);
    virtual void setIDs(unsigned index, unsigned value);
    virtual void setConfigWord(int value);
    virtual short getConfigWord();
    virtual bool testBit(short value, unsigned short bit);
    virtual short setBit(short value, unsigned short bit, bool on);

    static constexpr unsigned kIdOffset = 0x4000;
    static constexpr unsigned kWordOffset = 0x400E;

protected:
    // The device's first block, or null when the device or its block is gone.
    unsigned char* block();

private:
    gcQuarnDeviceAccess* mpDevice;
    QPointer<QObject> mDeviceAlive;
};

class gcDevSpecPIC16F8x : public gcDevPIC16xxxKindSpec {
public:
    using gcDevPIC16xxxKindSpec::gcDevPIC16xxxKindSpec;
    bool hasDataProtection() override { return false; }
    bool cfgIsCodeProtected() override { return (getConfigWord() & 0x3FF0) == 0; }
    bool cfgIsDataProtected() override { return false; }
    void setCodeProtection(bool on) override;
    void setDataProtection(bool) override {}
};

class gcDevSpecPIC16R8x : public gcDevPIC16xxxKindSpec {
public:
    using gcDevPIC16xxxKindSpec::gcDevPIC16xxxKindSpec;
    bool hasDataProtection() override { return true; }
    bool cfgIsCodeProtected() override { return (getConfigWord() & 0x3F70) == 0; }
    bool cfgIsDataProtected() override { return !testBit(getConfigWord(), 7); }
    void setCodeProtection(bool on) override;
    void setDataProtection(bool on) override;
};
