// Bulk fill and copy of a 16 MiB block through the paged memory, side by side
// with memcpy of the same block; the ratio counters give paged speed / memcpy speed.
#include "gcvmemorymodell.h"
#include "gcvmmbase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

namespace {

constexpr vmm_int imageSize = 16u << 20;

template <class Model>
std::unique_ptr<gcVMM> newMemory()
{
    auto* old = std::cerr.rdbuf(nullptr);
    auto vmm = std::make_unique<gcVMM>();
    vmm->setMemoryModell(new Model);
    std::cerr.rdbuf(old);
    return vmm;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// fill: setBlock from a buffer; copy: getBlock into a buffer.
template <class Model, bool Fill>
void PagedVsMemcpy(benchmark::State& state)
{
    std::vector<char> source(imageSize), target(imageSize);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i * 31 + (i >> 12));
    auto vmm = newMemory<Model>();
    const vmm_int base = 0x00300000;
    // The pages exist before timing: their first touch is not measured.
    auto* old = std::cerr.rdbuf(nullptr);
    vmm->setBlock(base, source.data(), imageSize);
    std::cerr.rdbuf(old);
    double paged = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (Fill)
            vmm->setBlock(base, source.data(), imageSize);
        else
            vmm->getBlock(base, target.data(), imageSize);
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), imageSize);
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        paged += seconds(t1 - t0);
        plain += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    if (!Fill && std::memcmp(target.data(), source.data(), imageSize) != 0)
        state.SkipWithError("copy differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * imageSize);
    state.counters["paged_ms"] = benchmark::Counter(paged * 1000, benchmark::Counter::kAvgIterations);
    state.counters["memcpy_ms"] = benchmark::Counter(plain * 1000, benchmark::Counter::kAvgIterations);
    state.counters["speed_vs_memcpy"] = plain / paged;
}

BENCHMARK_TEMPLATE(PagedVsMemcpy, gcVMM32BitFast, true)->Name("Fill16MiB/fast")->UseManualTime()->Iterations(30);
BENCHMARK_TEMPLATE(PagedVsMemcpy, gcVMM32BitCompact, true)->Name("Fill16MiB/compact")->UseManualTime()->Iterations(30);
BENCHMARK_TEMPLATE(PagedVsMemcpy, gcVMM32BitSmall, true)->Name("Fill16MiB/small")->UseManualTime()->Iterations(30);
BENCHMARK_TEMPLATE(PagedVsMemcpy, gcVMM32BitFast, false)->Name("Copy16MiB/fast")->UseManualTime()->Iterations(30);
BENCHMARK_TEMPLATE(PagedVsMemcpy, gcVMM32BitCompact, false)->Name("Copy16MiB/compact")->UseManualTime()->Iterations(30);
BENCHMARK_TEMPLATE(PagedVsMemcpy, gcVMM32BitSmall, false)->Name("Copy16MiB/small")->UseManualTime()->Iterations(30);

} // namespace
