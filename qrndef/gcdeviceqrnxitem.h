// gcDeviceQRNXItem: the numbers and argument text of one parsed device definition line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class gcDeviceQRNXItem {
public:
    gcDeviceQRNXItem();
    virtual ~gcDeviceQRNXItem();
    gcDeviceQRNXItem(const gcDeviceQRNXItem&) = default;
    gcDeviceQRNXItem& operator=(const gcDeviceQRNXItem&) = default;

    virtual void clear();
    // True when the entry number is not 0.
    virtual bool valid() const;
    // Text after the line's second ':' with " \n" appended, as a new array the caller
    // releases with delete[]; null when the line has fewer than two ':'.
    virtual char* getQRNXArguments() const;
    virtual std::string getQRNXDefLine() const;
    virtual bool hasPackage(int id) const;

    // Fields in line order; the algorithm control facade reads them directly.
    int generation = 0;               // 1 qrn3def, 2 qrn4def, 3 qrn5def, else 0
    int32_t entryNumber = 0;          // word 2
    std::vector<uint16_t> packageIds; // word 3 and its comma list
    int32_t secondNumber = 0;
    std::vector<uint16_t> secondIds;
    int32_t algoData1 = 0;
    int32_t algoData2 = 0;
    int32_t programmerGeneration = 0; // 4: needs a Q4 programmer
    int32_t algoNumber = 0;
    int32_t bufferEndMode = 0;
    int32_t value11 = 0; // hexadecimal
    int32_t value12 = 0;
    int32_t deviceWord1 = 0;
    int32_t deviceWord2 = 0; // hexadecimal
    int32_t value15 = 0;
    int32_t value16 = 0; // hexadecimal
    std::string defLine; // whole line, set when a device record chooses it
};
