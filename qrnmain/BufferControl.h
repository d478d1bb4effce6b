// Buffer control: the byte arrays into which the programmer plug-in maps a device's buffers,
// each known by a numeric id. One array is current; most operations work on it.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

// The plug-in's view of the buffer control.
class AbstractBufferControlBase {
public:
    virtual bool ChooseBuffer(int id) = 0;
    virtual int FillBuffer(int from, int to, int value) = 0;
    virtual void SetData(unsigned char value, int index) = 0;
    virtual unsigned char GetData(int index) = 0;
    virtual int DeleteBuffer(int id) = 0;
    virtual int CreateBuffer() = 0;
    virtual int GetSize() = 0;
    virtual void SetDataBuffer(unsigned char* data, int length) = 0;
    virtual int GetDataBuffer(unsigned char** data) = 0;
    virtual void SetMdiActiveBufferId(int id) = 0;
    virtual int GetMdiActiveBufferId() = 0;
    virtual ~AbstractBufferControlBase() = default;
};

// A growable byte vector. Its data can also be named by a 32-bit record handle, which is
// what the algorithm data record keeps for a buffer range.
class tByteArray {
public:
    tByteArray() = default;
    virtual ~tByteArray();
    tByteArray(const tByteArray&) = delete;
    tByteArray& operator=(const tByteArray&) = delete;

    // New bytes are 0; the second argument is ignored.
    void SetSize(unsigned long size, long growBy = -1);
    unsigned long GetSize() const { return mBytes.size(); }
    long GetUpperBound() const { return static_cast<long>(mBytes.size()) - 1; }
    void RemoveAll();
    unsigned char GetAt(unsigned long index) const { return index < mBytes.size() ? mBytes[index] : 0; }
    void SetAt(unsigned long index, unsigned char value);
    unsigned char* GetData() { return mBytes.data(); }
    void Add(unsigned char value);
    // The record handle of GetData() as it is now (0 for an empty array); released when the
    // bytes move or the array is destroyed.
    uint32_t GetDataHandle();

private:
    void DropHandle();
    void ForgetMovedData();

    std::vector<unsigned char> mBytes;
    uint32_t mHandle = 0;
    unsigned char* mHandleData = nullptr;
};

struct TAG_BUFFER_LISTDATA {
    tByteArray* pArray;
    int16_t BufferId;
};

class GCBufferControl : public AbstractBufferControlBase {
public:
    GCBufferControl() = default;
    ~GCBufferControl() override;
    GCBufferControl(const GCBufferControl&) = delete;
    GCBufferControl& operator=(const GCBufferControl&) = delete;

    bool ChooseBuffer(int id) override;
    int FillBuffer(int from, int to, int value) override;
    void SetData(unsigned char value, int index) override;
    unsigned char GetData(int index) override;
    int DeleteBuffer(int id) override;
    int CreateBuffer() override { return CreateBuffer(0x400000); }
    int GetSize() override;
    void SetDataBuffer(unsigned char* data, int length) override;
    int GetDataBuffer(unsigned char** data) override;
    void SetMdiActiveBufferId(int id) override { mMdiActiveId = id; }
    int GetMdiActiveBufferId() override { return mMdiActiveId; }

    // A new zeroed array of size bytes (none for a negative size) under the next id; it does
    // not become current.
    int CreateBuffer(int size);
    unsigned char* GetPointer();
    // Record handle of the current array's data; 0 without a current array.
    uint32_t GetPointerHandle();
    std::list<TAG_BUFFER_LISTDATA>::iterator FindBuffer(int id);
    void SetSize(int size);

private:
    std::list<TAG_BUFFER_LISTDATA> mList;
    tByteArray* mpCurrent = nullptr;
    int16_t mCurrentId = 0;
    int mIdCounter = 0;
    int mMdiActiveId = -1;
};
