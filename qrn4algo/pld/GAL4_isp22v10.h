// The in-system programmable 22V10: no edit voltage, only the supply Vccp and four serial
// lines. Every device operation starts with a 5-bit command shifted in on the data line and
// loaded by a clock while the mode line (Clr) is high. GAL4_isp22v10 gives the row transfer, the
// bulk erase, the edit-mode entry and exit, the fixed timing and the device code; InSystem22v10
// adds what a usable algorithm needs besides: its pin interface, a signature row it can read and
// the 22V10's architecture row in the fuse map. No algorithm number creates either.
#pragma once

#include "Qrn4gal.h"

namespace q4 {

// The commands, first character shifted first.
namespace ispcmd {
inline constexpr char kReadStart[] = "01010";    // starts every row read
inline constexpr char kRowData[] = "00010";      // array, signature or security row: address, data
inline constexpr char kArchData[] = "10100";     // architecture row: data
inline constexpr char kProgramPulse[] = "00111"; // program the row loaded, or erase with none
} // namespace ispcmd

class GAL4_isp22v10 : public Gal4_16_20lv8 {
public:
    GAL4_isp22v10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);

    short EnterEditMode() override;
    short ExitEditMode() override;
    short ReadDeviceRow(short row, unsigned char* bits, short length) override;
    // 0, or -1 when the program pulse times out.
    short WritetoDeviceRow(short row, unsigned char* bits, short length) override;
    short SetAlgoData(unsigned char algorithmCode) override;
    short CheckDeviceAndMiser(unsigned char deviceCode) override;
    // 0, or -1 when the erase pulse times out.
    short BulkEraseProg() override;
    // The security row written as a row of no data bits under its own command: the serial
    // address alone with P/V reaches no in-system device.
    short ProgramGALSecurity() override;

    void SetCommand(const char* command);
    void DoClktoLoadCmd();

protected:
    // No algorithm number makes an interface for this class.
    std::unique_ptr<GAL_HDWInterface> MakePins() override { return nullptr; }

private:
    // The program command and one strobe of the width: 0, or -1 on a time-out.
    short PulseCommand(unsigned long microseconds);
};

// A usable in-system 22V10: its own pin interface, the signature row at row 58 (64 bits, read as
// the other 22V10-type devices read theirs), the 22V10's fuse map with its signature and the
// 22V10's architecture row (each pair of fuses from 5808 swapped).
class InSystem22v10 final : public GAL4_isp22v10 {
public:
    InSystem22v10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);

    void SetJedecArchive(const unsigned char* bits) override;
    void GetJedecArchive(unsigned char* bits) override;

protected:
    uint32_t ArchFusesEnd() const override { return 5828; }
    std::unique_ptr<GAL_HDWInterface> MakePins() override;
};

} // namespace q4
