// Kit drawing figures: a full-window redraw of a 1000 x 720 frame holding 300 bitmap views, and an idle
// tick with nothing to draw.
#include "platform/gui/draw_context.h"
#include "platform/gui/headless_frame.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace velto;

constexpr int kWidth = 1000;
constexpr int kHeight = 720;
constexpr int kViews = 300;
// The grid pitch is 49 px across and 47 px down. 300 views in 20 columns make 15 rows, so the last
// tile ends at x 981 and y 708, inside the 1000 x 720 frame.
constexpr int kColumns = 20;
constexpr int kTile = 40;

// A frame with a background picture and 300 views, each drawing a 40 x 40 picture.
struct Scene
{
    // The headless frame is built at full window size before the constructor body runs.
    Scene() : headless(CRect(0, 0, kWidth, kHeight))
    {
        background = picture(kWidth, kHeight, kGreyCColor);
        tile = picture(kTile, kTile, CColor{200, 120, 40, 255});
        headless.frame()->setBackground(background.get());
        for (int i = 0; i < kViews; ++i)
        {
            const CCoord x = 10 + (i % kColumns) * (kTile + 9);
            const CCoord y = 10 + (i / kColumns) * (kTile + 7);
            auto* view = new CView(CRect(x, y, x + kTile, y + kTile));
            view->setBackground(tile.get());
            headless.frame()->addView(view);
        }
        // One idle in the constructor, outside any timed loop.
        headless.idle();
    }

    // A filled rectangle with a black ellipse inset by 2 px, taken as a bitmap after endDraw.
    static SharedPointer<CBitmap> picture(int width, int height, const CColor& color)
    {
        auto context = COffscreenContext::create(width, height);
        context->setFillColor(color);
        context->drawRect(CRect(0, 0, width, height), kDrawFilled);
        context->setFrameColor(kBlackCColor);
        context->drawEllipse(CRect(2, 2, width - 2, height - 2));
        context->endDraw();
        return SharedPointer<CBitmap>(context->getBitmap());
    }

    gui::HeadlessFrame headless;
    SharedPointer<CBitmap> background;
    SharedPointer<CBitmap> tile;
};

void BM_FullWindowRedraw(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        // Marking the whole frame dirty makes every redrawDirty draw the background and all 300
        // views.
        scene.headless.frame()->setDirty(true);
        benchmark::DoNotOptimize(scene.headless.frame()->redrawDirty());
    }
}
BENCHMARK(BM_FullWindowRedraw)->Unit(benchmark::kMillisecond);

void BM_IdleWithNothingDirty(benchmark::State& state)
{
    Scene scene;
    // Nothing is marked dirty between ticks, so this times an idle with nothing to draw.
    for (auto _ : state)
        scene.headless.idle();
}
BENCHMARK(BM_IdleWithNothingDirty)->Unit(benchmark::kMicrosecond);

} // namespace
