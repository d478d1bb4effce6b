// Painting and page-scrolling a data view over a 4 MiB and a 64 MiB buffer:
// a view paints only its visible lines, so the time per paint must not grow
// with the buffer. Each iteration moves one page down and paints the view.
#include "gcAddLog.h"
#include "gcBufferDesc.h"
#include "gcDataViewEditorTabWidget.h"
#include "gcDataViewEditorWidget.h"
#include "gcMainProgDataExchange.h"

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

gcMainProgDataExchange* gpGlobal = nullptr;
void gcAddLog(QString, int) {}

namespace {

void ensureApp()
{
    static std::unique_ptr<QApplication> app;
    static std::unique_ptr<gcMainProgDataExchange> hub;
    if (app)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    static int argc = 1;
    static char name[] = "bench-dataview";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
    hub = std::make_unique<gcMainProgDataExchange>();
    gpGlobal = hub.get();
}

// One shown editor page over a buffer of the given size.
struct View {
    std::vector<unsigned char> data;
    gcBufferDesc desc;
    std::unique_ptr<gcDataViewEditorTabWidget> page;
    int scroll = 0;
    int pageWords = 0;
    int maxScroll = 0;

    explicit View(std::size_t bytes) : data(bytes)
    {
        for (std::size_t i = 0; i < bytes; ++i)
            data[i] = static_cast<unsigned char>(i * 37);
        desc.setRealBuffer("Buffer", data.data(), bytes, bytes, gcBufferDesc::org8Bit);
        page = std::make_unique<gcDataViewEditorTabWidget>(nullptr);
        page->setBuffer(&desc);
        page->resize(800, 600);
        page->show();
        gcDataViewEditorWidget* ed = page->mpDataView;
        pageWords = (ed->getNumLines() - 1) * ed->getBytesPerLine();
        maxScroll = ed->getMaxScrollValue() - pageWords;
    }

    // Page down (wrapping at the end) and paint.
    void pageAndPaint()
    {
        scroll += pageWords;
        if (scroll > maxScroll)
            scroll = 0;
        page->scrollToAddr(static_cast<unsigned>(scroll));
        page->mpDataView->renderAll();
    }
};

void BM_PageScrollPaint(benchmark::State& state)
{
    ensureApp();
    View view(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state)
        view.pageAndPaint();
    state.SetLabel(std::to_string(state.range(0)) + " MiB");
    state.counters["cells"] = view.page->mpDataView->getCellsPerLine() * view.page->mpDataView->getNumLines();
}
BENCHMARK(BM_PageScrollPaint)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);

// Both sizes alternately in one run; ratio = time per paint at 64 MiB / at 4 MiB.
void BM_PaintRatio64To4(benchmark::State& state)
{
    ensureApp();
    View small(4u << 20);
    View large(64u << 20);
    using clock = std::chrono::steady_clock;
    clock::duration smallTime{}, largeTime{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        small.pageAndPaint();
        const auto t1 = clock::now();
        large.pageAndPaint();
        const auto t2 = clock::now();
        smallTime += t1 - t0;
        largeTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_paint_4MiB"] = std::chrono::duration<double, std::micro>(smallTime).count() / n;
    state.counters["us_per_paint_64MiB"] = std::chrono::duration<double, std::micro>(largeTime).count() / n;
    state.counters["ratio"] =
        std::chrono::duration<double>(largeTime).count() / std::chrono::duration<double>(smallTime).count();
}
BENCHMARK(BM_PaintRatio64To4)->Unit(benchmark::kMicrosecond);

} // namespace
