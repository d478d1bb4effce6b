#include "gcvmmbase.h"

#include "gcvmemorymodell.h"

#include <algorithm>
#include <cstring>
#include <iostream>

gcVMMBase::gcVMMBase() = default;

gcVMMBase::~gcVMMBase() { destroyTranslators(); }

void gcVMMBase::destroyTranslators()
{
    gcVMMPageBase* root = m_first;
    m_first = nullptr;
    m_last = nullptr;
    m_lastPage = nullptr;
    delete root;
}

void gcVMMBase::addAddressTranslator(gcVMMPageBase* translator)
{
    if (!translator)
        return;
    if (!m_first) {
        m_first = translator;
        m_last = translator;
        return;
    }
    m_last->setNextTranslator(translator);
    m_last->addPageBase(translator);
    m_last = translator;
}

vmm_int gcVMMBase::getAddressSpaceBits() const { return 32; }

vmm_int gcVMMBase::getAddressSpaceEnd() const
{
    const vmm_int half = static_cast<vmm_int>(1u << (getAddressSpaceBits() - 1));
    return (half - 1) + half;
}

vmm_int gcVMMBase::getPageSize() const { return m_last ? m_last->getMaxSize() : 0; }

gcVMMPage* gcVMMBase::lookupPage(vmm_int addr, bool create)
{
    if (m_lastPage && addr - m_lastPage->getVAddr() < m_lastPage->getMaxSize())
        return m_lastPage;
    if (!m_first) {
        std::cerr << "gcVMMBase::translateVirtualAddress(vmm_int iAddr): NO TRANSLATION RULES!" << std::endl;
        return nullptr;
    }
    if (!create) {
        gcVMMPageBase* node = m_first->getPageRecursive(addr);
        gcVMMPage* page = node ? node->isPage() : nullptr;
        if (page)
            m_lastPage = page;
        return page;
    }
    gcVMMPageBase* node = m_first->mapPageRecursive(addr);
    if (!node) {
        std::cerr << "gcVMMBase::translateVirtualAddress(vmm_int iAddr): UNABLE TO MAP PAGE AT ADDRESS " << std::hex
                  << addr << std::dec << std::endl;
        return nullptr;
    }
    gcVMMPage* page = node->isPage();
    if (!page) {
        std::cerr << "gcVMMBase::translateVirtualAddress(vmm_int iAddr): BUGGY! " << std::hex << addr << std::dec
                  << std::endl;
        return nullptr;
    }
    m_lastPage = page;
    return page;
}

gcVMMPage* gcVMMBase::getPage(vmm_int addr) { return lookupPage(addr, false); }

gcVMMPage* gcVMMBase::mapPage(vmm_int addr) { return lookupPage(addr, true); }

void gcVMMBase::setByte(vmm_int addr, char c)
{
    if (gcVMMPage* page = mapPage(addr))
        page->setByte(addr, c);
}

char gcVMMBase::getByte(vmm_int addr)
{
    gcVMMPage* page = getPage(addr);
    return page ? page->getByte(addr) : 0;
}

bool gcVMMBase::isByteMapped(vmm_int addr)
{
    gcVMMPage* page = getPage(addr);
    return page ? page->isByteMapped(addr) : false;
}

vmm_int gcVMMBase::clipLength(vmm_int addr, vmm_int length)
{
    const uint64_t room = (uint64_t{1} << 32) - addr;
    return length > room ? static_cast<vmm_int>(room) : length;
}

std::unique_ptr<gcVMMPageList> gcVMMBase::createAndMapPageList(vmm_int start, vmm_int end)
{
    auto list = std::make_unique<gcVMMPageList>();
    const bool empty = end == static_cast<vmm_int>(start - 1);
    const uint64_t last = empty ? start : end;
    uint64_t candidate = start;
    for (;;) {
        gcVMMPage* page = mapPage(static_cast<vmm_int>(candidate));
        if (!page)
            return nullptr;
        if (!page->isInPage(start, end))
            break;
        list->push_back(page);
        const uint64_t pageEnd = uint64_t{page->getVAddr()} + page->getMaxSize() - 1;
        if (pageEnd >= last)
            break;
        candidate = pageEnd + 1;
    }
    return list;
}

void gcVMMBase::setBlock(vmm_int addr, const void* source, vmm_int length)
{
    length = clipLength(addr, length);
    auto list = createAndMapPageList(addr, addr + length - 1);
    if (!list)
        return;
    for (gcVMMPage* page : *list)
        page->putBlockPart(addr, source, length);
}

void gcVMMBase::getBlock(vmm_int addr, void* destination, vmm_int length)
{
    const vmm_int inside = clipLength(addr, length);
    if (inside < length)
        std::memset(static_cast<char*>(destination) + inside, 0, length - inside);
    auto list = createAndMapPageList(addr, addr + inside - 1);
    if (!list) {
        std::memset(destination, 0, inside);
        return;
    }
    for (gcVMMPage* page : *list) {
        page->getBlockPart(addr, destination, inside);
        if (!page->isPhysical()) {
            // The page has no data: its part reads as zero.
            const uint64_t from = std::max<uint64_t>(addr, page->getVAddr());
            const uint64_t to =
                std::min<uint64_t>(uint64_t{addr} + inside, uint64_t{page->getVAddr()} + page->getMaxSize());
            if (to > from)
                std::memset(static_cast<char*>(destination) + (from - addr), 0, to - from);
        }
    }
}

bool gcVMMBase::forAllMappedPages(gcVMMPageHandler* handler, bool deleteAfter)
{
    if (!handler)
        return true;
    if (!m_first) {
        std::cerr << "forAllMappedPages(vmm_page_handler handlePage): NO ADDRESS TRANSLATION RULES!" << std::endl;
        return false;
    }
    if (!m_first->forAllMappedPagesRecursive(handler))
        return false;
    handler->finish();
    if (deleteAfter)
        delete handler;
    return true;
}

void gcVMMBase::notifyStaticTablePAlloc(vmm_int n)
{
    m_staticTableBytes += n;
    notifyPhysicalUsageChanged();
}

void gcVMMBase::notifyStaticTablePFree(vmm_int n)
{
    m_staticTableBytes -= n;
    notifyPhysicalUsageChanged();
}

void gcVMMBase::notifyDynamicTablePAlloc(vmm_int n)
{
    m_dynamicTableBytes += n;
    notifyPhysicalUsageChanged();
}

void gcVMMBase::notifyDynamicTablePFree(vmm_int n)
{
    m_dynamicTableBytes -= n;
    notifyPhysicalUsageChanged();
}

void gcVMMBase::notifyPagePAlloc(vmm_int n)
{
    m_pageBytes += n;
    notifyPhysicalUsageChanged();
}

void gcVMMBase::notifyPagePFree(vmm_int n)
{
    m_pageBytes -= n;
    notifyPhysicalUsageChanged();
}

void gcVMMBase::notifyPageDAlloc(vmm_int n) { m_pageDBytes += n; }

void gcVMMBase::notifyPageDFree(vmm_int n) { m_pageDBytes -= n; }

void gcVMMBase::notifyPhysicalUsageChanged() {}

vmm_int gcVMMBase::getUsedPhysicalMemory() const { return m_staticTableBytes + m_dynamicTableBytes + m_pageBytes; }

// --------------------------------------------------------------------- gcVMM

gcVMM::~gcVMM()
{
    unsetMemoryModell();
    destroyTranslators();
}

void gcVMM::setMemoryModell(gcVMemoryModell* model)
{
    stopVMM();
    if (model && getFirstAddressTranslator()) {
        std::cerr << "gcVMM::setMemoryModell(gcVMemoryModell* pModell): MEMORY MODELL ALREADY INSTALLED!" << std::endl;
        delete model;
        return;
    }
    m_model = model;
    if (m_model) {
        m_model->initializeAddressConversion(this);
        reloadVMM();
    }
}

void gcVMM::stopVMM() { unsetMemoryModell(); }

void gcVMM::reloadVMM() {}

void gcVMM::unsetMemoryModell()
{
    delete m_model;
    m_model = nullptr;
}
