#include "vmmcheck.h"

#include "gcdatafile.h"
#include "gcfilesupport.h"
#include "gcvmemorymodell.h"
#include "tStopClock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

gcPageCountHandler::~gcPageCountHandler()
{
    std::cerr << "gcPageCountHandler:: " << m_count << " pages are mapped." << std::endl;
}

bool gcPageCountHandler::handlePage(gcVMMPage* page)
{
    if (!page)
        return false;
    ++m_count;
    return true;
}

void writeMemoryMap(gcVMMBase* memory)
{
    if (!memory)
        return;
    const int fd = ::open("vmm.mmap", O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd >= 0)
        ::close(fd);
    std::ofstream out("vmm.mmap", std::ios::out | std::ios::trunc | std::ios::binary);
    if (fd < 0 || !out) {
        std::cerr << "Unable to create file!" << std::endl;
        return;
    }
    const uint64_t pageSize = memory->getPageSize();
    if (pageSize == 0)
        return;
    const uint64_t lastAddress = 0xFFFFFFFEu;
    for (uint64_t a = 0; a <= lastAddress;) {
        if (memory->getPage(static_cast<vmm_int>(a))) {
            out << "- Address 0x" << std::hex << a << " - " << '\n';
            int onLine = 0;
            for (uint64_t b = a; b <= lastAddress; ++b) {
                const auto addr = static_cast<vmm_int>(b);
                if (!memory->getPage(addr)) {
                    out << "\n\n";
                    a = b;
                    break;
                }
                if (memory->isByteMapped(addr))
                    out << "0x"
                        << static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(memory->getByte(addr))))
                        << ' ';
                else
                    out << "---- ";
                if (++onLine == 16) {
                    out << '\n';
                    onLine = 0;
                }
                if (b == lastAddress)
                    a = b;
            }
        }
        if (a > 0xFFFFFFFFu - pageSize)
            break;
        a += pageSize;
    }
}

void writeVMMToDisc(gcVMMBase* memory, vmm_int start, vmm_int end)
{
    if (!memory)
        return;
    std::FILE* f = std::fopen("dst.mmap", "w+");
    if (!f)
        return;
    const uint64_t n = uint64_t{end} - start + 1;
    char* buffer = static_cast<char*>(std::malloc(n));
    if (buffer) {
        memory->getBlock(start, buffer, static_cast<vmm_int>(n));
        std::fwrite(buffer, 1, n, f);
        std::free(buffer);
    }
    std::fclose(f);
}

void loadBinaryToVMM(gcVMM* memory, const char* fileName, vmm_int start, vmm_int chunk)
{
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f) {
        std::cerr << "Unable to open Source File!" << std::endl;
        std::exit(77);
    }
    if (memory && chunk > 0) {
        std::vector<char> buffer(chunk);
        uint64_t offset = 0;
        for (;;) {
            const size_t k = std::fread(buffer.data(), 1, chunk, f);
            if (k == 0)
                break;
            memory->setBlock(static_cast<vmm_int>(start + offset), buffer.data(), static_cast<vmm_int>(k));
            offset += k;
        }
    }
    std::fclose(f);
}

int runVmmCheck()
{
    std::cerr << "VMM test v0.8" << std::endl;
    // Memory and format live to the end of the process.
    static gcVMM* memory = new gcVMM;
    memory->setMemoryModell(new gcVMM32BitFast);
    std::cerr << "Memory usage before map big blocks: " << memory->getUsedPhysicalMemory() << " bytes." << std::endl;
    std::cerr << "Starting timer..." << std::endl;
    tStopClock clock;
    clock.Start();
    static std::ifstream source("source.in", std::ios::in | std::ios::binary);
    // A folder opens as a stream on this system but cannot be read.
    if (!source.is_open() || std::filesystem::is_directory("source.in")) {
        std::cerr << "Unable to open Source File!" << std::endl;
        return 77;
    }
    memory->setByte(0x3230, 0x41);
    memory->setByte(0x4001, 0x41);
    memory->setByte(0xFFFF, 0x50);
    memory->setByte(0x10001, 0x65);
    gcFileSupport registry;
    static gcDataFile* format = registry.createFileSupport("Binaray file");
    if (!format) {
        std::cerr << "unknown file support type!" << std::endl;
        return 122;
    }
    const bool written = format->doWriteFile("test.bin", memory, 0x3230, 0x4001, 10);
    std::cerr << "Time ellapsed: " << clock.End() << std::endl;
    std::cerr << "Memory usage after  map big blocks: " << memory->getUsedPhysicalMemory() << " bytes." << std::endl;
    return written ? 0 : 1;
}
