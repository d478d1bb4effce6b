#pragma once
// Description of one named buffer: data block, whole and used byte range,
// organisation, real block or a window (virtual buffer) on a real one.
// A description never owns its data block.

#include <QString>

#include <vector>

class gcBufferDesc {
public:
    // Organisation of the block; each value fixes the bytes per address.
    enum organize : int {
        org8Bit = 0,    // 1 byte per address
        org16Bit = 1,   // 2 bytes
        org24Bit = 2,   // 3 bytes
        org32Bit = 3,   // 4 bytes
        orgJedec = 4,   // 4 bytes (fuse map, one fuse per byte)
        org8BitAlt = 5, // 1 byte
    };

    // Bytes per address of an organisation; any value outside 0..5 gives 1.
    static unsigned bytesPerAddress(organize org);

    gcBufferDesc();
    gcBufferDesc(const gcBufferDesc& other);
    gcBufferDesc& operator=(const gcBufferDesc& other);
    virtual ~gcBufferDesc();

    virtual QString getName();
    virtual bool isVirtual();
    // The real description a virtual one lies on; null for a real one.
    virtual gcBufferDesc* getPhysicalDependsOn();
    virtual organize getOrganize();
    virtual unsigned getBytesPerWord();
    // The block; for a virtual buffer the real buffer's block.
    virtual void* getData();
    // Size of the whole block (for a virtual buffer, of the real block).
    virtual unsigned long getByteSize();
    virtual unsigned long getUsedByteSize();
    // First and last used byte, inclusive. An empty used range ends one
    // byte before it starts.
    virtual unsigned long getUsedByteStartAddr();
    virtual unsigned long getUsedByteEndAddr();
    virtual unsigned long getVisibleByteStartAddr();

    virtual void setRealBuffer(QString name, void* data, unsigned long byteSize, unsigned long usedByteSize,
                               organize org);
    virtual void setVirtualBuffer(QString name, gcBufferDesc* physical, unsigned long byteStart,
                                  unsigned long visibleByteStart, unsigned long byteSize, organize org);
    virtual void setOrganize(organize org);
    virtual void setUsedByteStartAddr(unsigned long addr);
    virtual void setUsedByteSize(unsigned long size);
    virtual void setMerged(bool merged);
    virtual void setVisible(bool visible);
    virtual bool isMerged();
    virtual bool isVisible();
    // On a merged copy of `physical`: adds the window of `virtualBuffer` to
    // the copy's address space. Refused (false) for a window of another
    // block, a window outside the block, or one already merged. The first
    // window merged makes the copy visible and hides `physical`, which the
    // copy now stands for.
    virtual bool mergeAddressSpace(gcBufferDesc* physical, gcBufferDesc* virtualBuffer);
    virtual void clear();
    virtual void copyFrom(gcBufferDesc* source);

private:
    struct Window {
        unsigned long byteStart;
        unsigned long byteSize;
        unsigned long visibleByteStart;
        bool operator==(const Window&) const = default;
    };

    QString mName;
    void* mData = nullptr;
    gcBufferDesc* mPhysical = nullptr;
    unsigned long mByteSize = 0;
    unsigned long mUsedByteStart = 0;
    unsigned long mUsedByteSize = 0;
    unsigned long mVisibleByteStart = 0;
    organize mOrganize = org8Bit;
    bool mVirtual = false;
    bool mMerged = false;
    bool mVisible = false;
    std::vector<Window> mMergedWindows;
};
