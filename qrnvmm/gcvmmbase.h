// Sparse paged byte memory over the 32-bit address space, with a mapped mark
// per byte, and its front object gcVMM that owns a memory model.
#pragma once

#include "gcvmmpage.h"
#include "gcvmmpagebase.h"
#include "gcvmmpagehandler.h"
#include "vmmtypes.h"

#include <memory>
#include <vector>

class gcVMemoryModell;

using gcVMMPageList = std::vector<gcVMMPage*>;

class gcVMMBase {
public:
    gcVMMBase();
    virtual ~gcVMMBase();

    gcVMMBase(const gcVMMBase&) = delete;
    gcVMMBase& operator=(const gcVMMBase&) = delete;

    virtual void addAddressTranslator(gcVMMPageBase* translator);
    virtual vmm_int getAddressSpaceBits() const;
    virtual vmm_int getAddressSpaceEnd() const;
    virtual vmm_int getPageSize() const;
    virtual gcVMMPage* getPage(vmm_int addr);
    virtual gcVMMPage* mapPage(vmm_int addr);
    virtual void setByte(vmm_int addr, char c);
    virtual char getByte(vmm_int addr);
    virtual bool isByteMapped(vmm_int addr);
    virtual void setBlock(vmm_int addr, const void* source, vmm_int length);
    virtual void getBlock(vmm_int addr, void* destination, vmm_int length);
    virtual bool forAllMappedPages(gcVMMPageHandler* handler, bool deleteAfter);
    virtual void notifyStaticTablePAlloc(vmm_int n);
    virtual void notifyStaticTablePFree(vmm_int n);
    virtual void notifyDynamicTablePAlloc(vmm_int n);
    virtual void notifyDynamicTablePFree(vmm_int n);
    virtual void notifyPagePAlloc(vmm_int n);
    virtual void notifyPagePFree(vmm_int n);
    virtual void notifyPageDAlloc(vmm_int n);
    virtual void notifyPageDFree(vmm_int n);
    virtual void notifyPhysicalUsageChanged();
    virtual vmm_int getUsedPhysicalMemory() const;
    // Pages covering [start, end] in ascending order (end = start - 1 for an
    // empty block); null when a page cannot be made.
    virtual std::unique_ptr<gcVMMPageList> createAndMapPageList(vmm_int start, vmm_int end);

    gcVMMPageBase* getFirstAddressTranslator() const { return m_first; }

    vmm_int getStaticTableBytes() const { return m_staticTableBytes; }
    vmm_int getDynamicTableBytes() const { return m_dynamicTableBytes; }
    vmm_int getPageBytes() const { return m_pageBytes; }
    vmm_int getPageDBytes() const { return m_pageDBytes; }

protected:
    // Destroys the translation tree and every page in it.
    void destroyTranslators();

private:
    gcVMMPage* lookupPage(vmm_int addr, bool create);
    // Length of the part of [addr, addr + length) inside the address space.
    static vmm_int clipLength(vmm_int addr, vmm_int length);

    gcVMMPageBase* m_first = nullptr;
    gcVMMPageBase* m_last = nullptr;
    vmm_int m_staticTableBytes = 0;
    vmm_int m_dynamicTableBytes = 0;
    vmm_int m_pageBytes = 0;
    vmm_int m_pageDBytes = 0;
    // Page of the last lookup; pages live as long as the tree.
    gcVMMPage* m_lastPage = nullptr;
};

class gcVMM : public gcVMMBase {
public:
    gcVMM() = default;
    ~gcVMM() override;

    // Takes ownership of the model and builds its translation tree. A memory
    // takes one model in its life: a further model is refused and deleted.
    virtual void setMemoryModell(gcVMemoryModell* model);
    virtual void stopVMM();
    virtual void reloadVMM();
    virtual void unsetMemoryModell();

    gcVMemoryModell* getMemoryModell() const { return m_model; }

private:
    gcVMemoryModell* m_model = nullptr;
};
