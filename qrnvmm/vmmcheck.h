// Helpers of the paged-memory check program.
#pragma once

#include "gcvmmbase.h"

#include <cstdint>

// Counts the pages of a walk and reports the count when deleted.
class gcPageCountHandler : public gcVMMPageHandler {
public:
    ~gcPageCountHandler() override;
    bool handlePage(gcVMMPage* page) override;
    uint32_t getCount() const { return m_count; }

private:
    uint32_t m_count = 0;
};

// Dump of the whole memory to "vmm.mmap".
void writeMemoryMap(gcVMMBase* memory);
// The bytes start..end to "dst.mmap".
void writeVMMToDisc(gcVMMBase* memory, vmm_int start, vmm_int end);
// The file's bytes into the memory from start on, chunk bytes at a time; ends
// the program with status 77 when the file cannot be opened.
void loadBinaryToVMM(gcVMM* memory, const char* fileName, vmm_int start, vmm_int chunk);
// The check program itself; returns its exit status.
int runVmmCheck();
