// The hardware object factory of the programmer control: object id -> class, id checks, and
// replacing the current hardware object.
#include <array>

#include "AvrFujitsuHdw.h"
#include "EpFlashHdw.h"
#include "EpHdw.h"
#include "Hdw.h"
#include "HdwCtrl.h"
#include "HdwFactoryTable.h"
#include "HdwFileData.h"
#include "HdwTiming.h"
#include "McuHdw.h"
#include "PicHdw.h"
#include "PldHdw.h"
#include "Q4HdwObjects.h"
#include "SerialHdw.h"
#include "TestHdw.h"

namespace {

template <class T>
AbstractHdwBase* Make(short fileId)
{
    return new T(fileId);
}

struct HdwClassRow {
    short objectId;
    AbstractHdwBase* (*make)(short fileId);
};

// clang-format off
constexpr HdwClassRow kHdwClasses[] = {
    {1, Make<Hdw>},             {2, Make<Ep16Hdw>},          {3, Make<Ep8Hdw>},
    {4, Make<Pic1Hdw>},         {5, Make<Pic2Hdw>},          {6, Make<Pce16v8Hdw>},
    {7, Make<Flash8Hdw>},       {8, Make<BattimerHdw>},      {9, Make<Gal16v8Hdw>},
    {10, Make<Q4TestInHdw>},    {11, Make<TestInHdw>},       {12, Make<TestOutHdw>},
    {13, Make<Mcu87C5xHdw>},    {14, Make<Gal22v10Hdw>},     {15, Make<Gal6000Hdw>},
    {16, Make<Serial93Hdw>},    {17, Make<Serial24Hdw>},     {18, Make<At89C10xHdw>},
    {19, Make<M87C575Hdw>},     {20, Make<M87C748Hdw>},      {21, Make<Scanp1Hdw>},
    {22, Make<Ep513Hdw>},       {23, Make<Pic3Hdw>},         {24, Make<Serial25Hdw>},
    {25, Make<W78C5XHdw>},      {26, Make<PIC17CXXHdw>},     {27, Make<Pce22v10Hdw>},
    {28, Make<Atf22v10Hdw>},    {29, Make<Atf16v8Hdw>},      {30, Make<At90sxxHdw>},
    {31, Make<Cyp16v8Hdw>},     {32, Make<Mcu89C53xHdw>},    {33, Make<Fl28F002Hdw>},
    {34, Make<Xc17sxxHdw>},     {35, Make<Sx18ACHdw>},       {36, Make<Sx28ACHdw>},
    {37, Make<Pce26v12Hdw>},    {38, Make<Pce24v10Hdw>},     {39, Make<SST89C5xHdw>},
    {40, Make<MB90F523Hdw>},    {41, Make<MB91F361Hdw>},     {42, Make<AM29F400Hdw>},
    {43, Make<C505Hdw>},        {44, Make<MB90F562Hdw>},     {45, Make<P87LPC762Hdw>},
    {46, Make<C164CIHdw>},      {47, Make<Mcu89C51RCHdw>},   {48, Make<ATmegaHdw>},
    {49, Make<CPDTST2Hdw>},     {50, Make<Q4ManufactureTest>},
    {52, Make<Ep16And8Hdw>},    {54, Make<Q4DataReg8Hdw>},   {55, Make<Q4DataReg16Hdw>},
};
// clang-format on
static_assert(std::size(kHdwClasses) == 53);

constexpr bool RowsAscendWithoutRepeats()
{
    for (std::size_t i = 1; i < std::size(kHdwClasses); ++i)
        if (kHdwClasses[i].objectId <= kHdwClasses[i - 1].objectId)
            return false;
    return true;
}
static_assert(RowsAscendWithoutRepeats());

} // namespace

// 0 to 52, 54, 55, ended by -1. The first word is not an accepted id; 51 is accepted although
// no class has it.
// clang-format off
const int32_t hdwObjectData[kHdwObjectDataWords] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
    38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 54, 55, -1,
};
// clang-format on

bool HdwClassExists(short objectId)
{
    for (const HdwClassRow& row : kHdwClasses)
        if (row.objectId == objectId)
            return true;
    return false;
}

AbstractHdwBase* MakeHdwObject(short objectId, short fileId)
{
    for (const HdwClassRow& row : kHdwClasses)
        if (row.objectId == objectId)
            return row.make(fileId);
    return nullptr;
}

AbstractHdwBase* GCHdwCtrl::CreateHdw_xPointer(short objectId, short fileId) { return MakeHdwObject(objectId, fileId); }

AbstractHdwBase* GCHdwCtrl::CreateHdwPointer(short objectId, short fileId)
{
    AbstractHdwBase* obj = CreateHdw_xPointer(objectId, fileId);
    if (!obj)
        return nullptr;
    if (static_cast<uint16_t>(obj->GetHdwObjectId()) != static_cast<uint16_t>(objectId)) {
        delete obj;
        ::ErrFkt(2036);
        return nullptr;
    }
    if (!PostPointerCreationInit(obj)) {
        delete obj;
        return nullptr;
    }
    return obj;
}

int GCHdwCtrl::PostPointerCreationInit(AbstractHdwBase*) { return 1; }

int GCHdwCtrl::CreateHdwClass(short objectId, short fileId)
{
    DropHdw();
    AbstractHdwBase* obj = CreateHdwPointer(objectId, fileId);
    if (!obj)
        return 0;
    MakeCurrent(obj);
    return 1;
}

int GCHdwCtrl::TestHdwIds(unsigned short objectId, unsigned short fileId)
{
    int files = 0;
    while (hdwFileData[files].Name3 != nullptr)
        ++files;
    if (fileId >= files) {
        ::ErrFkt(2036);
        return 0;
    }
    for (const int32_t* id = hdwObjectData + 1; *id != -1; ++id)
        if (*id == objectId)
            return 1;
    ::ErrFkt(2036);
    return 0;
}

int GCHdwCtrl::CreateHdw(short objectId, short fileId)
{
    if (!TestHdwIds(static_cast<unsigned short>(objectId), static_cast<unsigned short>(fileId)))
        return 0;
    if (mpHdw)
        mpHdw->FpgaTest(0xAA, nullptr);
    // The switch's own result decides: an object left current after a failed load or a
    // refused port address is no success.
    return ConfigFpgaFkt(objectId, fileId) && mpHdw ? 1 : 0;
}
