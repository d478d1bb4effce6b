#include "gcvmmpage.h"

#include "gcvmmbase.h"
#include "gcvmmpagehandler.h"

#include <cstring>
#include <iostream>
#include <new>

gcVMMPage::gcVMMPage(gcVMMBase* vmm, vmm_int mask, vmm_int base) : gcVMMPageBase(vmm, mask, base)
{
    if (m_vmm)
        m_vmm->notifyPagePAlloc(sizeof(gcVMMPage));
}

gcVMMPage::~gcVMMPage()
{
    if (m_vmm)
        m_vmm->notifyPagePFree(sizeof(gcVMMPage));
    gcVMMPage::unmapPhysical();
}

gcVMMPage* gcVMMPage::isPage() { return this; }

gcVMMPageBase* gcVMMPage::createObject(vmm_int base) { return new (std::nothrow) gcVMMPage(m_vmm, m_mask, base); }

bool gcVMMPage::forAllMappedPagesRecursive(gcVMMPageHandler* handler)
{
    if (!handler)
        return true;
    return handler->handlePage(this);
}

bool gcVMMPage::isPhysical() const { return m_data != nullptr; }

bool gcVMMPage::isSwapped() const { return m_swapped; }

char gcVMMPage::getUninitializedValue() const { return 0; }

vmm_int gcVMMPage::getPageBitmapSize() const { return m_entries / 8; }

vmm_int gcVMMPage::getPageMemSize() const { return m_entries + getPageBitmapSize(); }

bool gcVMMPage::mapPhysical()
{
    if (m_data)
        return true;
    const vmm_int n = getPageMemSize();
    m_data = new (std::nothrow) char[n];
    if (!m_data)
        return false;
    if (m_vmm)
        m_vmm->notifyPagePAlloc(n);
    std::memset(m_data, getUninitializedValue(), n);
    return true;
}

bool gcVMMPage::unmapPhysical()
{
    if (!m_data)
        return false;
    delete[] m_data;
    m_data = nullptr;
    if (m_vmm)
        m_vmm->notifyPagePFree(getPageMemSize());
    return true;
}

bool gcVMMPage::swap() { return false; }

bool gcVMMPage::unswap() { return false; }

bool gcVMMPage::prepare()
{
    if (m_swapped)
        unswap();
    if (!m_data)
        mapPhysical();
    return m_data != nullptr;
}

void gcVMMPage::setByte(vmm_int addr, char c)
{
    if (!prepare())
        return;
    const vmm_int o = addr & m_mask;
    m_data[o] = c;
    notifyByteMapped(o);
}

char gcVMMPage::getByte(vmm_int addr)
{
    if (!prepare())
        return getUninitializedValue();
    return m_data[addr & m_mask];
}

bool gcVMMPage::isByteMapped(vmm_int addr)
{
    if (!prepare())
        return false;
    const vmm_int o = addr & m_mask;
    return (static_cast<unsigned char>(m_data[m_entries + o / 8]) & (0x80u >> (o % 8))) != 0;
}

void gcVMMPage::notifyByteMapped(vmm_int addr)
{
    if (!prepare())
        return;
    const vmm_int o = addr & m_mask;
    m_data[m_entries + o / 8] =
        static_cast<char>(static_cast<unsigned char>(m_data[m_entries + o / 8]) | (0x80u >> (o % 8)));
}

bool gcVMMPage::isAllPageDataMapped()
{
    if (!prepare())
        return false;
    const unsigned char* bitmap = reinterpret_cast<const unsigned char*>(m_data + m_entries);
    for (vmm_int i = 0; i < getPageBitmapSize(); ++i) {
        if (bitmap[i] != 0xFF)
            return false;
    }
    return true;
}

bool gcVMMPage::isInPage(vmm_int start, vmm_int end) const
{
    const uint64_t v = m_base;
    if (start >= v + m_entries)
        return false;
    if (start >= v)
        return true;
    return end >= v;
}

bool gcVMMPage::blockPart(vmm_int start, vmm_int length, const char* who, vmm_int& r, uint64_t& skip, vmm_int& c) const
{
    // 64-bit differences: any block inside the address space is handled.
    int64_t rel = static_cast<int64_t>(start) - static_cast<int64_t>(m_base);
    skip = 0;
    if (rel < 0) {
        skip = static_cast<uint64_t>(-rel);
        rel = 0;
    }
    int64_t count = static_cast<int64_t>(length) - static_cast<int64_t>(skip);
    if (rel + count > static_cast<int64_t>(m_entries))
        count = static_cast<int64_t>(m_entries) - rel;
    if (rel >= static_cast<int64_t>(m_entries) || count <= 0) {
        std::cerr << "gcVMMPage::" << who << "(...): Invalid Destination for this Block!" << std::endl;
        return false;
    }
    r = static_cast<vmm_int>(rel);
    c = static_cast<vmm_int>(count);
    return true;
}

void gcVMMPage::putBlockPart(vmm_int start, const void* source, vmm_int length)
{
    vmm_int r = 0;
    vmm_int c = 0;
    uint64_t skip = 0;
    if (!blockPart(start, length, "putBlockPart", r, skip, c))
        return;
    if (!prepare())
        return;
    std::memcpy(m_data + r, static_cast<const char*>(source) + skip, c);

    static constexpr unsigned char head[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
    static constexpr unsigned char tail[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
    unsigned char* bitmap = reinterpret_cast<unsigned char*>(m_data + m_entries);
    const vmm_int last = r + c - 1;
    const vmm_int f = r / 8;
    const vmm_int l = last / 8;
    if (f == l) {
        bitmap[f] |= head[r % 8] & tail[last % 8];
    } else {
        bitmap[f] |= head[r % 8];
        bitmap[l] |= tail[last % 8];
        if (l > f + 1)
            std::memset(bitmap + f + 1, 0xFF, l - f - 1);
    }
}

void gcVMMPage::getBlockPart(vmm_int start, void* destination, vmm_int length)
{
    vmm_int r = 0;
    vmm_int c = 0;
    uint64_t skip = 0;
    if (!blockPart(start, length, "getBlockPart", r, skip, c))
        return;
    if (!prepare())
        return;
    std::memcpy(static_cast<char*>(destination) + skip, m_data + r, c);
}

char* gcVMMPage::getPageBuffer()
{
    if (!prepare())
        return nullptr;
    return m_data;
}
