// The Q4 GAL devices that take their row address serially on the clock and data lines and
// select the architecture row and the erase functions by their own lines: 18LV10, 22LV10,
// 20RA10, 20XV10 and the 26V12 type. Each class gives its geometry, the timing codes and
// device codes it accepts and the layout of its architecture row in the fuse map.
#pragma once

#include <initializer_list>

#include "Qrn4gal.h"

namespace q4 {

class Gal4_18lv10 : public Gal4_16_20lv8 {
public:
    Gal4_18lv10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);

    short EnterEditMode() override;
    short ExitEditMode() override;
    short BulkEraseProg() override;
    short ReadDeviceRow(short row, unsigned char* bits, short length) override;
    short WritetoDeviceRow(short row, unsigned char* bits, short length) override;
    short CheckDeviceAndMiser(unsigned char deviceCode) override;
    void SetJedecArchive(const unsigned char* bits) override;
    void GetJedecArchive(unsigned char* bits) override;

protected:
    // Fuse of architecture-row bit i.
    virtual int ArchFuse(int bit) const { return 3456 + (bit ^ 1); }
    uint32_t ArchFusesEnd() const override { return 3476; }
    // The timing of the fixed codes 0-3, or of the PES for the codes in pesCodes; -3 otherwise.
    short FixedOrPesTiming(unsigned char code, std::initializer_list<unsigned char> pesCodes);
    // The geometry and range words of a class, when it has a device.
    void SetGeometry(const GalGeometry& geometry, uint32_t view, uint32_t end);
    bool HasDevice() const { return pHdw != nullptr && pDevicePara != nullptr; }
    // Whether the socket's EnOutp and direction lines take part in the sequences (not on the
    // 26V12 type, whose exit also drops Pessave and waits 100 ms more).
    virtual bool DrivesEnOutp() const { return true; }
};

class Gal4_22lv10 final : public Gal4_18lv10 {
public:
    Gal4_22lv10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    short CheckDeviceAndMiser(unsigned char deviceCode) override;

protected:
    int ArchFuse(int bit) const override { return 5808 + (bit ^ 1); }
    uint32_t ArchFusesEnd() const override { return 5828; }
};

class Gal4_20RA10 final : public Gal4_18lv10 {
public:
    Gal4_20RA10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    short SetAlgoData(unsigned char algorithmCode) override;
    short CheckDeviceAndMiser(unsigned char deviceCode) override;

protected:
    // Device code 0x60 keeps the row from fuse 3209 down, 0x61 from fuse 3200 up.
    int ArchFuse(int bit) const override { return mPes.DeviceCode == 0x61 ? 3200 + bit : 3209 - bit; }
    uint32_t ArchFusesEnd() const override { return 3210; }
};

class Gal4_20XV10 final : public Gal4_18lv10 {
public:
    Gal4_20XV10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    short SetAlgoData(unsigned char algorithmCode) override;
    short CheckDeviceAndMiser(unsigned char deviceCode) override;

protected:
    int ArchFuse(int bit) const override;
    uint32_t ArchFusesEnd() const override { return 1631; }
};

class Gal4_26v12 : public Gal4_18lv10 {
public:
    Gal4_26v12(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    short EnterEditMode() override;
    short SetAlgoData(unsigned char algorithmCode) override;
    short CheckDeviceAndMiser(unsigned char deviceCode) override;
    // The OP and UP lines on entry to edit mode.
    virtual void DoUPOPs();

protected:
    bool DrivesEnOutp() const override { return false; }
    int ArchFuse(int bit) const override { return 7836 - 12 * (bit % 4) + bit / 4; }
    uint32_t ArchFusesEnd() const override { return 7848; }
};

class Gal4_26cv12 : public Gal4_26v12 {
public:
    Gal4_26cv12(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    short CheckDeviceAndMiser(unsigned char deviceCode) override;

protected:
    int ArchFuse(int bit) const override { return 6344 + (bit ^ 1); }
    uint32_t ArchFusesEnd() const override { return 6368; }
};

class Gal4_26lv12 final : public Gal4_26cv12 {
public:
    using Gal4_26cv12::Gal4_26cv12;
    void DoUPOPs() override;
};

} // namespace q4
