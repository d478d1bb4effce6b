// The Q4 GAL algorithms: devices programmed row by row in edit mode, with an electronic
// signature row (PES) that names the maker, the type and the programming timing. Gal4_GALAlgo
// holds the fuse-map accessor, the pin interface, the geometry and the decoded PES;
// Gal4_16_20lv8 holds the actions and the edit-mode sequences of the devices that take their
// row address in parallel (16LV8, 20LV8).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "Algostrc.h"
#include "GalHdwInterface.h"
#include "Jd_fuseIO.h"
#include "Q4PldAlgoBase.h"

class Q4Hdw;

namespace q4 {

// Message ids of the GAL and PEEL actions.
namespace gal4msg {
inline constexpr uint16_t kProgramSecurity = 2343;
inline constexpr uint16_t kVerify = 2346;
inline constexpr uint16_t kSecurityFuse = 2623;
inline constexpr uint16_t kSecurityByte = 2596;
inline constexpr uint16_t kDeviceRefused = 2361;
} // namespace gal4msg

// The decoded PES: nine bytes filled from ranges of PES bits.
struct Q4_GALPESSTRUCT {
    uint8_t Unused;
    uint8_t AlgoCode;
    uint8_t DeviceCode;
    uint8_t ManufacturerCode;
    uint8_t ReadPulseIndex;
    uint8_t ErasePulseIndex;
    uint8_t ProgramPulseIndex;
    uint8_t ProgramVoltageIndex;
    uint8_t ReadVoltageIndex;
};
static_assert(sizeof(Q4_GALPESSTRUCT) == 9);

// The PES bit ranges of the nine bytes: first bit, bit count.
struct PesField {
    uint8_t First;
    uint8_t Bits;
};
inline constexpr std::array<PesField, 9> kPesFields{
    {{0, 8}, {8, 8}, {16, 8}, {24, 8}, {32, 2}, {34, 3}, {37, 4}, {41, 5}, {46, 5}}};

// PES timing tables.
inline constexpr std::array<float, 32> kGalEditVolts = [] {
    std::array<float, 32> v{};
    for (int i = 0; i < 31; ++i)
        v[static_cast<std::size_t>(i)] = 5.0f + 0.5f * static_cast<float>(i);
    return v;
}();
inline constexpr std::array<uint32_t, 14> kGalProgramPulsesUs{500,   1000,  5000,  10000, 20000, 30000,  40000,
                                                              50000, 60000, 70000, 80000, 90000, 100000, 200000};
inline constexpr std::array<uint32_t, 7> kGalErasePulsesMs{10, 25, 50, 100, 200, 400, 800};
inline constexpr std::array<int16_t, 4> kGalReadPulsesUs{5, 10, 50, 100};

// The eight geometry words of a device class.
struct GalGeometry {
    uint16_t RowLength;
    uint16_t ArchLength;
    uint16_t ArchRow; // 255: selected by the Arch line
    uint16_t RowCount;
    uint16_t PesLength;
    uint16_t PesRow;
    uint16_t UesLength;
    uint16_t UesRow; // 0: none
};

inline constexpr std::size_t kGalRowBuffer = 170;

class Gal4_GALAlgo : public Q4PldAlgoBase {
public:
    Gal4_GALAlgo(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    ~Gal4_GALAlgo() override;

    using Q4PldAlgoBase::Program;
    using Q4PldAlgoBase::Read;
    using Q4PldAlgoBase::Verify;

    // Makes the pin interface of the algorithm number; 0 without record, hardware object or a
    // known number, or when the definition's fuse count or the buffer does not hold the
    // device's fuse map.
    int Init() override;
    short Program(unsigned char* fuseMap) override;

    virtual short ReadDeviceRow(short row, unsigned char* bits, short length);
    virtual short WritetoDeviceRow(short row, unsigned char* bits, short length);
    virtual short SetAlgoData(unsigned char algorithmCode) = 0;
    virtual short CheckDeviceAndMiser(unsigned char deviceCode) = 0;
    virtual short CheckManId(unsigned char manufacturerCode) = 0;
    virtual void SetDefaultAlgoData();
    virtual short ProgramGALSecurity() = 0;
    virtual short ProgramGAL(unsigned char* fuseMap) = 0;
    virtual short VerifyMiser(unsigned char* fuseMap) = 0;

    void InterpretPES();
    short CheckManDev_vs_Algo(const Q4_GALPESSTRUCT* pes, unsigned short algorithmNumber);

    const Q4_GALPESSTRUCT& Pes() const { return mPes; }
    const GalGeometry& Geometry() const { return mGeo; }
    uint16_t MiserRow() const { return mMiserRow; }
    GAL_HDWInterface* Pins() const { return mPins.get(); }
    unsigned long ProgramPulse() const { return mProgramPulse; }
    unsigned long ErasePulse() const { return mErasePulse; }
    float ProgramEditVoltage() const { return mProgramVedit; }

protected:
    // The pin interface Init makes: the one of the algorithm number (null: none).
    virtual std::unique_ptr<GAL_HDWInterface> MakePins();
    uint16_t AlgoNumber() const;
    // Applies the timing of the PES tables.
    void TakePesTiming();
    // Accepts a device code of one list, the second with the miser row: 0, or -3.
    short AcceptCodes(uint8_t code, std::initializer_list<uint8_t> plain, std::initializer_list<uint8_t> miser,
                      uint16_t miserRow, uint16_t miserLastFuse);

    std::array<unsigned char, kGalRowBuffer> mRow{};
    std::array<unsigned char, kGalRowBuffer> mArch{};
    std::array<unsigned char, kGalRowBuffer> mPesBits{};
    std::array<unsigned char, kGalRowBuffer> mMiser{};
    Q4_GALPESSTRUCT mPes{};
    float mProgramVedit = 0;
    float mReadVedit = 0;
    float mBaseVedit = 0;
    unsigned long mErasePulse = 0;
    unsigned long mProgramPulse = 0;
    unsigned long mReadPulse = 0;
    unsigned long mPesReadPulse = 100;
    std::unique_ptr<GAL_HDWInterface> mPins;
    GalGeometry mGeo{};
    uint16_t mMiserRow = 0;
    uint16_t mMiserLastFuse = 0;
};

class Gal4_16_20lv8 : public Gal4_GALAlgo {
public:
    Gal4_16_20lv8(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);

    using Gal4_GALAlgo::Program;
    using Gal4_GALAlgo::Read;
    using Gal4_GALAlgo::Verify;

    int Config() override;
    short BlankCheck() override;
    short Erase() override;
    short Verify(unsigned char* fuseMap) override;
    short Read(unsigned char* fuseMap) override;
    short SetAlgoData(unsigned char algorithmCode) override;
    short CheckManId(unsigned char manufacturerCode) override { return manufacturerCode == 0xA1 ? 0 : -1; }
    short ProgramGALSecurity() override;
    short ProgramGAL(unsigned char* fuseMap) override;
    short VerifyMiser(unsigned char* fuseMap) override;

    virtual short EnterEditMode();
    virtual short ExitEditMode();
    virtual short ResetSecurity();
    virtual void SetJedecArchive(const unsigned char* bits) = 0;
    virtual void GetJedecArchive(unsigned char* bits) = 0;
    virtual short BulkEraseProg();

    // Edit mode with the PES read and checked (mode 0 read, 1 program): 0, or -1 after
    // leaving edit mode again.
    short EditInit(short mode);
    short ReadPES();
    void MikroStepping(float target);
    short UpdateMiser(unsigned char* fuseMap);

protected:
    void ReadEndVcc();
};

class Gal4_16lv8 final : public Gal4_16_20lv8 {
public:
    Gal4_16lv8(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    short CheckDeviceAndMiser(unsigned char deviceCode) override;
    void SetJedecArchive(const unsigned char* bits) override;
    void GetJedecArchive(unsigned char* bits) override;

protected:
    uint32_t ArchFusesEnd() const override { return 2194; }
};

class Gal4_20lv8 final : public Gal4_16_20lv8 {
public:
    Gal4_20lv8(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    short CheckDeviceAndMiser(unsigned char deviceCode) override;
    void SetJedecArchive(const unsigned char* bits) override;
    void GetJedecArchive(unsigned char* bits) override;

protected:
    uint32_t ArchFusesEnd() const override { return 2706; }
};

} // namespace q4
