#include "gcvmemorymodell.h"

#include "gcvmmbase.h"

#include <new>

namespace {
template <class Root, class Second>
void install(gcVMM* memory, vmm_int secondMask, vmm_int pageMask)
{
    if (!memory)
        return;
    memory->addAddressTranslator(new (std::nothrow) Root(memory, 0xFF000000u, 0));
    memory->addAddressTranslator(new (std::nothrow) Second(memory, secondMask, 0));
    memory->addAddressTranslator(new (std::nothrow) gcVMMPage(memory, pageMask, 0));
}
} // namespace

void gcVMM32BitCompact::initializeAddressConversion(gcVMM* memory)
{
    install<gcVMMPageDir, gcVMMPageTable>(memory, 0x00FFF000u, 0x00000FFFu);
}

std::string gcVMM32BitCompact::getShortDescription()
{
    return "This memory modell uses a sparse page directory for the 16 MB regions and a static page table per "
           "region, so only the regions in use require physical memory. The page size is 4096 bytes.";
}

void gcVMM32BitFast::initializeAddressConversion(gcVMM* memory)
{
    install<gcVMMPageTable, gcVMMPageTable>(memory, 0x00FFF000u, 0x00000FFFu);
}

std::string gcVMM32BitFast::getShortDescription()
{
    return "This memory modell uses three a step adress translation procedure. All pagetables are static tables and "
           "so it can require a lot of phyiscal memory. The page size is 4096 bytes.";
}

void gcVMM32BitSmall::initializeAddressConversion(gcVMM* memory)
{
    install<gcVMMPageDir, gcVMMPageTable>(memory, 0x00FF0000u, 0x0000FFFFu);
}

std::string gcVMM32BitSmall::getShortDescription()
{
    return "This memory modell uses a sparse page directory for the 16 MB regions and a small static page table per "
           "region with few large pages. The page size is 65536 bytes.";
}
