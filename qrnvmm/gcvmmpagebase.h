// Address translators of the paged memory: the node base class, the sparse
// directory level and the dense table level of the translation tree.
#pragma once

#include "vmmtypes.h"

#include <memory>
#include <vector>

class gcVMMBase;
class gcVMMPage;
class gcVMMPageHandler;

class gcVMMPageBase {
public:
    gcVMMPageBase(gcVMMBase* vmm, vmm_int mask, vmm_int base);
    virtual ~gcVMMPageBase();

    gcVMMPageBase(const gcVMMPageBase&) = delete;
    gcVMMPageBase& operator=(const gcVMMPageBase&) = delete;

    virtual gcVMMPageBase* getPageObject(vmm_int addr);
    virtual gcVMMPageBase* getPageRecursive(vmm_int addr);
    virtual gcVMMPageBase* mapPageObject(vmm_int addr);
    virtual gcVMMPageBase* mapPageRecursive(vmm_int addr);
    virtual vmm_int getAddrMask() const;
    virtual vmm_int getInverseAddrMask() const;
    virtual vmm_int getVAddr() const;
    virtual vmm_int getSizeFromMask(vmm_int mask) const;
    virtual vmm_int getShiftFromMask(vmm_int mask) const;
    virtual vmm_int getMaxSize() const;
    virtual vmm_int getAddrShift() const;
    virtual gcVMMPage* isPage();
    virtual gcVMMBase* getVMMBase() const;
    virtual gcVMMPageBase* createObject(vmm_int base);
    virtual bool forAllMappedPagesRecursive(gcVMMPageHandler* handler);
    virtual bool isVAddrMatch(vmm_int addr) const;
    virtual void setNextTranslator(gcVMMPageBase* next);
    virtual gcVMMPageBase* getNextTranslator() const;
    virtual gcVMMPageBase* createNewPageBase(vmm_int addr);
    virtual void addPageBase(gcVMMPageBase* child);

    static vmm_int shiftOfMask(vmm_int mask);
    static vmm_int sizeOfMask(vmm_int mask);

protected:
    gcVMMBase* m_vmm;
    vmm_int m_mask;
    vmm_int m_shift;
    vmm_int m_entries;
    vmm_int m_base;
    gcVMMPageBase* m_next = nullptr;
};

// Sparse level: children in a list, in the order they were entered.
class gcVMMPageDir : public gcVMMPageBase {
public:
    gcVMMPageDir(gcVMMBase* vmm, vmm_int mask, vmm_int base);
    ~gcVMMPageDir() override;

    gcVMMPageBase* getPageObject(vmm_int addr) override;
    gcVMMPageBase* createObject(vmm_int base) override;
    bool forAllMappedPagesRecursive(gcVMMPageHandler* handler) override;
    void addPageBase(gcVMMPageBase* child) override;

private:
    std::unique_ptr<std::vector<gcVMMPageBase*>> m_children;
    gcVMMPageBase* m_lastChild = nullptr;
};

// Dense level: children in an array indexed by the level's address bits.
class gcVMMPageTable : public gcVMMPageBase {
public:
    gcVMMPageTable(gcVMMBase* vmm, vmm_int mask, vmm_int base);
    ~gcVMMPageTable() override;

    gcVMMPageBase* getPageObject(vmm_int addr) override;
    gcVMMPageBase* createObject(vmm_int base) override;
    bool forAllMappedPagesRecursive(gcVMMPageHandler* handler) override;
    void addPageBase(gcVMMPageBase* child) override;

    virtual void createPageBaseList();
    virtual void destroyPageBaseList();

private:
    gcVMMPageBase** m_entryArray = nullptr;
};
