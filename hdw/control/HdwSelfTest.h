// Bench tests of the programmer hardware: each switches the programmer control to a suitable
// hardware object and image, sets supplies and pin drivers to a known state and exercises a
// line, a supply or the port. Each returns 0 when its switch failed or the object lacks the
// view it needs, otherwise its result (1 when it ran through).
#pragma once

class Q3_Q4_HdwSwitch;
class Q4Hdw;

// Key poll of the tests: no keyboard is polled, every poll reports a hit.
class GetKeySingleHit {
public:
    constexpr explicit GetKeySingleHit(int) {}
    bool Hit() const { return true; }
};

extern GetKeySingleHit Key;

class GCTestQrn4 {
public:
    virtual ~GCTestQrn4() = default;

    int BattLoadTest();
    int BatTimerTest();
    // 1 when the scan found a supply voltage.
    int ScanVsupplyTest();
    int LptPortTest();
    int VcpSlopeTest();
    int VLSTest();
    int Qrn4Test();
    int VCPTest();
    int VcpDischargeTest();
    // The calibration's result.
    int CalibDacTest();
    // 1 when the scan found a battery voltage.
    int ScanVbatTest();
    int LptTransmitTest();
    int BusyCrossTalkTest();
    int Q4ManTstTest();

private:
    Q4Hdw* mpQ4 = nullptr;
    Q3_Q4_HdwSwitch* mpQ3 = nullptr;
};
