// The factory rows of the EPROM, OTP, PROM and electrically erasable EPROM algorithms.
#include "FamilyAlgoRows.h"

#include "EpDevices.h"
#include "EpErasable.h"
#include "MX26C.h"

namespace {

// clang-format off
constexpr AlgoRow kSecondStage[] = {
    AlgoRowOf<EpM27C1024>(1, "EpM27C1024", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27C4002>(2, "EpM27C4002", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27C512>(3, "EpM27C512", AlgoFamily::EpromFlash),
    AlgoRowOf<EpAM27C2048>(5, "EpAM27C2048", AlgoFamily::EpromFlash),
    AlgoRowOf<EpTMS27C210A>(6, "EpTMS27C210A", AlgoFamily::EpromFlash),
    AlgoRowOf<EpTMS27C240>(7, "EpTMS27C240", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27C256B>(9, "EpM27C256B", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27C64A>(10, "EpM27C64A", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27C2001>(11, "EpM27C2001", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27C1001>(12, "EpM27C1001", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27C4001>(13, "EpM27C4001", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27128A>(14, "EpM27128A", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM2732A>(15, "EpM2732A", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM2716>(16, "EpM2716", AlgoFamily::EpromFlash),
    AlgoRowOf<EpAM27C512>(17, "EpAM27C512", AlgoFamily::EpromFlash),
    AlgoRowOf<EpAM27C080>(18, "EpAM27C080", AlgoFamily::EpromFlash),
    AlgoRowOf<NewEp512>(19, "NewEp512", AlgoFamily::EpromFlash),
    AlgoRowOf<NewEp4096>(20, "NewEp4096", AlgoFamily::EpromFlash),
    AlgoRowOf<NewEp256>(21, "NewEp256", AlgoFamily::EpromFlash),
    AlgoRowOf<NewEp1024>(22, "NewEp1024", AlgoFamily::EpromFlash),
    AlgoRowOf<NewEp1024W>(23, "NewEp1024W", AlgoFamily::EpromFlash),
    AlgoRowOf<NewEp2048W>(24, "NewEp2048W", AlgoFamily::EpromFlash),
    AlgoRowOf<NewEp4096W>(25, "NewEp4096W", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27C801>(27, "EpM27C801", AlgoFamily::EpromFlash),
    AlgoRowOf<NewEp32>(30, "NewEp32", AlgoFamily::EpromFlash),
    AlgoRowOf<NewEp64>(31, "NewEp64", AlgoFamily::EpromFlash),
    AlgoRowOf<NewEp128>(32, "NewEp128", AlgoFamily::EpromFlash),
    AlgoRowOf<W27E257>(35, "W27E257", AlgoFamily::EpromFlash),
    AlgoRowOf<W27E512>(36, "W27E512", AlgoFamily::EpromFlash),
    AlgoRowOf<W27E010>(38, "W27E010", AlgoFamily::EpromFlash),
    AlgoRowOf<W27E040>(39, "W27E040", AlgoFamily::EpromFlash),
    AlgoRowOf<W27E4096>(40, "W27E4096", AlgoFamily::EpromFlash),
    AlgoRowOf<MX27C4100>(78, "MX27C4100", AlgoFamily::EpromFlash),
    AlgoRowOf<PromBCCY7C2>(80, "PromBCCY7C2", AlgoFamily::EpromFlash),
    AlgoRowOf<MX26C512A>(324, "MX26C512A", AlgoFamily::EpromFlash),
    AlgoRowOf<MX26C1000A>(325, "MX26C1000A", AlgoFamily::EpromFlash),
    AlgoRowOf<MX26C2000B>(384, "MX26C2000B", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27C1001_GT>(389, "EpM27C1001_GT", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27C2001_GT>(390, "EpM27C2001_GT", AlgoFamily::EpromFlash),
    AlgoRowOf<EpM27C4001_GT>(391, "EpM27C4001_GT", AlgoFamily::EpromFlash),
};
// clang-format on
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows EpromAlgoRows() { return {{}, kSecondStage}; }
