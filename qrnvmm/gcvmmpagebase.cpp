#include "gcvmmpagebase.h"

#include "gcvmmbase.h"

#include <iostream>
#include <new>

vmm_int gcVMMPageBase::shiftOfMask(vmm_int mask)
{
    if (mask == 0)
        return 0;
    vmm_int shift = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

vmm_int gcVMMPageBase::sizeOfMask(vmm_int mask)
{
    if (mask == 0)
        return 0;
    return (mask >> shiftOfMask(mask)) + 1;
}

gcVMMPageBase::gcVMMPageBase(gcVMMBase* vmm, vmm_int mask, vmm_int base)
    : m_vmm(vmm), m_mask(mask), m_shift(shiftOfMask(mask)), m_entries(sizeOfMask(mask)), m_base(base)
{
}

gcVMMPageBase::~gcVMMPageBase() = default;

gcVMMPageBase* gcVMMPageBase::getPageObject(vmm_int) { return nullptr; }

gcVMMPageBase* gcVMMPageBase::getPageRecursive(vmm_int addr)
{
    gcVMMPageBase* child = getPageObject(addr);
    if (!child)
        return nullptr;
    if (child->isPage())
        return child;
    return child->getPageRecursive(addr);
}

gcVMMPageBase* gcVMMPageBase::mapPageObject(vmm_int addr)
{
    gcVMMPageBase* child = getPageObject(addr);
    if (!child)
        child = createNewPageBase(addr);
    return child;
}

gcVMMPageBase* gcVMMPageBase::mapPageRecursive(vmm_int addr)
{
    gcVMMPageBase* child = mapPageObject(addr);
    if (!child)
        return nullptr;
    if (child->isPage())
        return child;
    return child->mapPageRecursive(addr);
}

vmm_int gcVMMPageBase::getAddrMask() const { return m_mask; }

vmm_int gcVMMPageBase::getInverseAddrMask() const
{
    if (m_mask == 0)
        return 0;
    return static_cast<vmm_int>((static_cast<uint64_t>(~m_mask) >> m_shift) << m_shift);
}

vmm_int gcVMMPageBase::getVAddr() const { return m_base; }

vmm_int gcVMMPageBase::getSizeFromMask(vmm_int mask) const { return sizeOfMask(mask); }

vmm_int gcVMMPageBase::getShiftFromMask(vmm_int mask) const { return shiftOfMask(mask); }

vmm_int gcVMMPageBase::getMaxSize() const { return m_entries; }

vmm_int gcVMMPageBase::getAddrShift() const { return m_shift; }

gcVMMPage* gcVMMPageBase::isPage() { return nullptr; }

gcVMMBase* gcVMMPageBase::getVMMBase() const { return m_vmm; }

gcVMMPageBase* gcVMMPageBase::createObject(vmm_int) { return nullptr; }

bool gcVMMPageBase::forAllMappedPagesRecursive(gcVMMPageHandler*) { return false; }

bool gcVMMPageBase::isVAddrMatch(vmm_int addr) const { return (m_base & m_mask) == (addr & m_mask); }

void gcVMMPageBase::setNextTranslator(gcVMMPageBase* next) { m_next = next; }

gcVMMPageBase* gcVMMPageBase::getNextTranslator() const { return m_next; }

gcVMMPageBase* gcVMMPageBase::createNewPageBase(vmm_int addr)
{
    gcVMMPageBase* proto = m_next;
    if (!proto)
        return nullptr;
    gcVMMPageBase* node = proto->createObject(addr & proto->getInverseAddrMask());
    if (!node)
        return nullptr;
    node->setNextTranslator(proto->getNextTranslator());
    addPageBase(node);
    // A level that could not take the child (no list or array) must not leak it.
    if (getPageObject(addr) != node) {
        delete node;
        return nullptr;
    }
    return node;
}

void gcVMMPageBase::addPageBase(gcVMMPageBase*) {}

// ---------------------------------------------------------------- directory

gcVMMPageDir::gcVMMPageDir(gcVMMBase* vmm, vmm_int mask, vmm_int base) : gcVMMPageBase(vmm, mask, base)
{
    if (m_vmm)
        m_vmm->notifyDynamicTablePAlloc(sizeof(gcVMMPageDir));
}

gcVMMPageDir::~gcVMMPageDir()
{
    if (m_children) {
        for (gcVMMPageBase* child : *m_children) {
            if (m_vmm)
                m_vmm->notifyDynamicTablePFree(3 * sizeof(void*));
            delete child;
        }
        if (m_vmm)
            m_vmm->notifyDynamicTablePFree(sizeof(void*));
        m_children.reset();
    }
    if (m_vmm)
        m_vmm->notifyDynamicTablePFree(sizeof(gcVMMPageDir));
}

gcVMMPageBase* gcVMMPageDir::getPageObject(vmm_int addr)
{
    if (!m_children)
        return nullptr;
    const vmm_int key = addr & m_mask;
    if (m_lastChild && (m_lastChild->getVAddr() & m_mask) == key)
        return m_lastChild;
    for (gcVMMPageBase* child : *m_children) {
        if ((child->getVAddr() & m_mask) == key)
            return child;
    }
    return nullptr;
}

gcVMMPageBase* gcVMMPageDir::createObject(vmm_int base) { return new (std::nothrow) gcVMMPageDir(m_vmm, m_mask, base); }

bool gcVMMPageDir::forAllMappedPagesRecursive(gcVMMPageHandler* handler)
{
    if (!m_children)
        return true;
    for (gcVMMPageBase* child : *m_children) {
        if (!child->forAllMappedPagesRecursive(handler))
            return false;
    }
    return true;
}

void gcVMMPageDir::addPageBase(gcVMMPageBase* child)
{
    if (!child)
        return;
    try {
        if (!m_children) {
            m_children = std::make_unique<std::vector<gcVMMPageBase*>>();
            if (m_vmm)
                m_vmm->notifyDynamicTablePAlloc(sizeof(void*));
        }
        m_children->push_back(child);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (m_vmm)
        m_vmm->notifyDynamicTablePAlloc(3 * sizeof(void*));
    m_lastChild = child;
}

// -------------------------------------------------------------------- table

gcVMMPageTable::gcVMMPageTable(gcVMMBase* vmm, vmm_int mask, vmm_int base) : gcVMMPageBase(vmm, mask, base)
{
    gcVMMPageTable::createPageBaseList();
    if (m_vmm)
        m_vmm->notifyStaticTablePAlloc(sizeof(gcVMMPageTable));
}

gcVMMPageTable::~gcVMMPageTable()
{
    gcVMMPageTable::destroyPageBaseList();
    if (m_vmm)
        m_vmm->notifyStaticTablePFree(sizeof(gcVMMPageTable));
}

void gcVMMPageTable::createPageBaseList()
{
    destroyPageBaseList();
    std::cerr << "Create space for " << m_entries << " base Entrys..." << std::endl;
    m_entryArray = new (std::nothrow) gcVMMPageBase*[m_entries];
    if (!m_entryArray)
        return;
    for (vmm_int i = 0; i < m_entries; ++i)
        m_entryArray[i] = nullptr;
    if (m_vmm)
        m_vmm->notifyStaticTablePAlloc(static_cast<vmm_int>(m_entries * sizeof(void*)));
}

void gcVMMPageTable::destroyPageBaseList()
{
    if (!m_entryArray)
        return;
    for (vmm_int i = 0; i < m_entries; ++i) {
        delete m_entryArray[i];
        m_entryArray[i] = nullptr;
    }
    delete[] m_entryArray;
    m_entryArray = nullptr;
    if (m_vmm)
        m_vmm->notifyStaticTablePFree(static_cast<vmm_int>(m_entries * sizeof(void*)));
}

void gcVMMPageTable::addPageBase(gcVMMPageBase* child)
{
    if (!m_entryArray || !child)
        return;
    const vmm_int i = (child->getVAddr() & m_mask) >> m_shift;
    if (i >= m_entries) {
        std::cerr << "gcVMMPageTable::addPageBase(gcVMMPageBase* pNew): BUGGY PAGE FAULT!" << std::endl;
        return;
    }
    if (!m_entryArray[i])
        m_entryArray[i] = child;
}

gcVMMPageBase* gcVMMPageTable::getPageObject(vmm_int addr)
{
    if (!m_entryArray)
        return nullptr;
    const vmm_int i = (addr & m_mask) >> m_shift;
    if (i >= m_entries) {
        std::cerr << "gcVMMPageTable::translateVirtualAddress(vmm_int iAddr): BUGGY PAGE FAULT!" << std::endl;
        return nullptr;
    }
    return m_entryArray[i];
}

gcVMMPageBase* gcVMMPageTable::createObject(vmm_int base)
{
    return new (std::nothrow) gcVMMPageTable(m_vmm, m_mask, base);
}

bool gcVMMPageTable::forAllMappedPagesRecursive(gcVMMPageHandler* handler)
{
    if (!m_entryArray)
        return true;
    for (vmm_int i = 0; i < m_entries; ++i) {
        if (m_entryArray[i] && !m_entryArray[i]->forAllMappedPagesRecursive(handler))
            return false;
    }
    return true;
}
