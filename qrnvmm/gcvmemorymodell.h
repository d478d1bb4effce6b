// Memory models: how a 32-bit address splits into translation levels and a
// page offset; each installs one prototype per level into a paged memory.
#pragma once

#include <string>

class gcVMM;

class gcVMemoryModell {
public:
    virtual ~gcVMemoryModell() = default;
    virtual void initializeAddressConversion(gcVMM* memory) = 0;
    virtual std::string getShortDescription() = 0;
};

// Sparse directory of 16 MiB regions, dense 4096-entry tables, 4 KiB pages.
class gcVMM32BitCompact : public gcVMemoryModell {
public:
    void initializeAddressConversion(gcVMM* memory) override;
    std::string getShortDescription() override;
};

// Two dense tables (256 and 4096 entries), 4 KiB pages.
class gcVMM32BitFast : public gcVMemoryModell {
public:
    void initializeAddressConversion(gcVMM* memory) override;
    std::string getShortDescription() override;
};

// Sparse directory of 16 MiB regions, dense 256-entry tables, 64 KiB pages.
class gcVMM32BitSmall : public gcVMemoryModell {
public:
    void initializeAddressConversion(gcVMM* memory) override;
    std::string getShortDescription() override;
};
