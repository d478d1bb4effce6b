#include "BufferControl.h"

#include <algorithm>
#include <cstring>

#include "QrnmainInterface.h"
#include "RecordHandle.h"

tByteArray::~tByteArray() { DropHandle(); }

void tByteArray::SetSize(unsigned long size, long)
{
    mBytes.resize(size, 0);
    ForgetMovedData();
}

void tByteArray::RemoveAll()
{
    mBytes.clear();
    mBytes.shrink_to_fit();
    ForgetMovedData();
}

void tByteArray::ForgetMovedData()
{
    if (mHandle != 0 && (mBytes.empty() || mBytes.data() != mHandleData))
        DropHandle();
}

void tByteArray::SetAt(unsigned long index, unsigned char value)
{
    if (index < mBytes.size())
        mBytes[index] = value;
}

void tByteArray::Add(unsigned char value)
{
    mBytes.push_back(value);
    ForgetMovedData();
}

uint32_t tByteArray::GetDataHandle()
{
    unsigned char* data = mBytes.empty() ? nullptr : mBytes.data();
    if (data != mHandleData) {
        DropHandle();
        mHandle = RegisterRecordPointer(data);
        mHandleData = data;
    }
    return mHandle;
}

void tByteArray::DropHandle()
{
    if (mHandle != 0)
        ReleaseRecordPointer(mHandle);
    mHandle = 0;
    mHandleData = nullptr;
}

GCBufferControl::~GCBufferControl()
{
    if (pcBC == this)
        pcBC = nullptr;
    mIdCounter = 0;
    for (TAG_BUFFER_LISTDATA& entry : mList)
        delete entry.pArray;
    mList.clear();
    mpCurrent = nullptr;
}

int GCBufferControl::CreateBuffer(int size)
{
    ++mIdCounter;
    auto* array = new tByteArray;
    array->SetSize(static_cast<unsigned long>(std::max(size, 0)));
    const auto id = static_cast<int16_t>(static_cast<uint16_t>(mIdCounter & 0xFFFF));
    mList.push_back({array, id});
    return id;
}

std::list<TAG_BUFFER_LISTDATA>::iterator GCBufferControl::FindBuffer(int id)
{
    return std::find_if(mList.begin(), mList.end(),
                        [id](const TAG_BUFFER_LISTDATA& entry) { return entry.BufferId == id; });
}

bool GCBufferControl::ChooseBuffer(int id)
{
    auto it = FindBuffer(id);
    if (it == mList.end())
        return false;
    mpCurrent = it->pArray;
    mCurrentId = it->BufferId;
    return true;
}

int GCBufferControl::DeleteBuffer(int id)
{
    auto it = FindBuffer(id);
    if (it == mList.end())
        return 0;
    // Deleting the current array leaves no current array.
    if (it->pArray == mpCurrent)
        mpCurrent = nullptr;
    delete it->pArray;
    mList.erase(it);
    return 1;
}

int GCBufferControl::FillBuffer(int from, int to, int value)
{
    if (to > GetSize() - 1)
        return 0;
    for (int i = std::max(from, 0); i <= to; ++i)
        SetData(static_cast<unsigned char>(value), i);
    return 1;
}

void GCBufferControl::SetData(unsigned char value, int index)
{
    if (mpCurrent != nullptr && index >= 0)
        mpCurrent->SetAt(static_cast<unsigned long>(index), value);
}

unsigned char GCBufferControl::GetData(int index)
{
    if (mpCurrent == nullptr || index < 0)
        return 0;
    return mpCurrent->GetAt(static_cast<unsigned long>(index));
}

int GCBufferControl::GetSize() { return mpCurrent != nullptr ? static_cast<int>(mpCurrent->GetSize()) : 0; }

void GCBufferControl::SetSize(int size)
{
    if (mpCurrent != nullptr)
        mpCurrent->SetSize(static_cast<unsigned long>(std::max(size, 0)));
}

void GCBufferControl::SetDataBuffer(unsigned char* data, int length)
{
    if (mpCurrent == nullptr || data == nullptr || length <= 0)
        return;
    if (length > GetSize())
        SetSize(length);
    std::memcpy(mpCurrent->GetData(), data, static_cast<size_t>(length));
}

int GCBufferControl::GetDataBuffer(unsigned char** data)
{
    const int size = GetSize();
    if (data != nullptr)
        *data = GetPointer();
    return size;
}

unsigned char* GCBufferControl::GetPointer() { return mpCurrent != nullptr ? mpCurrent->GetData() : nullptr; }

uint32_t GCBufferControl::GetPointerHandle() { return mpCurrent != nullptr ? mpCurrent->GetDataHandle() : 0; }
