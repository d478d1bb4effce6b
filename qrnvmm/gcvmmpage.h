// One page of the paged memory: its bytes followed by a bitmap of written bytes.
#pragma once

#include "gcvmmpagebase.h"

class gcVMMPage : public gcVMMPageBase {
public:
    gcVMMPage(gcVMMBase* vmm, vmm_int mask, vmm_int base);
    ~gcVMMPage() override;

    gcVMMPage* isPage() override;
    gcVMMPageBase* createObject(vmm_int base) override;
    bool forAllMappedPagesRecursive(gcVMMPageHandler* handler) override;

    virtual void setByte(vmm_int addr, char c);
    virtual char getByte(vmm_int addr);
    virtual bool isByteMapped(vmm_int addr);
    virtual bool isAllPageDataMapped();
    virtual void putBlockPart(vmm_int start, const void* source, vmm_int length);
    virtual void getBlockPart(vmm_int start, void* destination, vmm_int length);
    virtual bool isPhysical() const;
    virtual bool isSwapped() const;
    virtual char getUninitializedValue() const;
    virtual bool mapPhysical();
    virtual bool unmapPhysical();
    virtual bool swap();
    virtual bool unswap();
    virtual bool isInPage(vmm_int start, vmm_int end) const;
    virtual char* getPageBuffer();
    virtual vmm_int getPageBitmapSize() const;
    virtual vmm_int getPageMemSize() const;
    virtual void notifyByteMapped(vmm_int addr);

private:
    bool prepare();
    // Part of the block [start, start + length) inside this page: offset r in the
    // page, skip bytes of the block before it, c bytes long; false when empty.
    bool blockPart(vmm_int start, vmm_int length, const char* who, vmm_int& r, uint64_t& skip, vmm_int& c) const;

    char* m_data = nullptr;
    bool m_swapped = false;
};
