/*
 * Tests FrameFifo, which hands out sub-blocks of any size from frames of kFrame samples that a
 * callback renders on demand. RampSource is that callback: it writes one continuous ramp across
 * the whole stream and counts how often it is called. The tests can therefore check two things:
 * when a new frame gets rendered, and that the samples come out in stream order. Each test calls
 * Init with the frame length before any Lecture call, and passes the source as the user pointer
 * that render casts back.
 */
#include "engine/frame_fifo.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace velto
{
namespace
{

// Frame length shared by the FIFO under test and the source; render always writes exactly this
// many samples, so every output buffer here is sized to it.
constexpr int32_t kFrame = 44;

// Renders frames whose samples count up from 0 over the whole stream, and counts the frames.
struct RampSource
{
    int frames = 0;
    float next = 0.0f;

    // Has the callback shape Lecture takes; user is the RampSource passed with it. The right
    // channel carries the negated ramp so a swapped channel shows; with a null right pointer only
    // the left is written, but the ramp still advances.
    static void render(void* user, float* left, float* right)
    {
        auto* self = static_cast<RampSource*>(user);
        ++self->frames;
        for (int i = 0; i < kFrame; ++i)
        {
            left[i] = self->next;
            if (right)
                right[i] = -self->next;
            self->next += 1.0f;
        }
    }
};

// Single samples: the 45th needs the second frame.
std::vector<int> oneThenTwo()
{
    // Forty-four one-sample calls drain the first frame exactly, so the count stays 1 through call
    // 44 and call 45 forces the second render.
    std::vector<int> frames(44, 1);
    frames.push_back(2);
    return frames;
}

TEST(FrameFifo, RendersANewFrameOnlyWhenTooFewSamplesAreBuffered)
{
    struct Case
    {
        int32_t subBlock;
        std::vector<int> framesAfterCall; // frames rendered after calls 1, 2, ...
    };
    // With 44 each call empties the buffer, so every call renders. With 10, call 1 leaves 34 and
    // call 4 leaves 4, too few for call 5, which renders and leaves 48 - 10 = 38; the same runs
    // out before calls 9 and 14.
    const Case cases[] = {
        {44, {1, 2, 3, 4}},
        {10, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4}}, // new frames at calls 1, 5, 9 and 14
        {1, oneThenTwo()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        FrameFifo fifo;
        fifo.Init(kFrame);
        RampSource source;
        std::vector<float> left(kFrame), right(kFrame);
        for (std::size_t call = 0; call < c.framesAfterCall.size(); ++call)
        {
            // The expected counts check that render is called only when fewer than subBlock
            // samples remain buffered.
            fifo.Lecture(left.data(), right.data(), c.subBlock, &RampSource::render, &source);
            EXPECT_EQ(source.frames, c.framesAfterCall[call])
                << "sub-block " << c.subBlock << ", call " << call + 1;
        }
    }
}

TEST(FrameFifo, HandsOutTheStreamInOrderWhateverTheSubBlockSizes)
{
    for (int32_t subBlock : {1, 7, 10, 43, 44})
    {
        FrameFifo fifo;
        fifo.Init(kFrame);
        RampSource source;
        std::vector<float> left, right;
        std::vector<float> l(kFrame), r(kFrame);
        // Sub-blocks 7 and 43 make reads straddle frame boundaries, so a sample dropped or
        // repeated at a boundary breaks the ramp check below.
        while (left.size() < 500)
        {
            fifo.Lecture(l.data(), r.data(), subBlock, &RampSource::render, &source);
            left.insert(left.end(), l.begin(), l.begin() + subBlock);
            right.insert(right.end(), r.begin(), r.begin() + subBlock);
        }
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            // Integers up to about 500 are exact in float, so exact equality is meaningful here.
            ASSERT_EQ(left[i], static_cast<float>(i)) << "sub-block " << subBlock;
            ASSERT_EQ(right[i], -static_cast<float>(i)) << "sub-block " << subBlock;
        }
    }
}

TEST(FrameFifo, MonoReadsLeaveTheRightOutputAlone)
{
    FrameFifo fifo;
    fifo.Init(kFrame);
    RampSource source;
    std::vector<float> left(kFrame, -1.0f);
    // A null right pointer reads mono. The first render buffers 44 samples and reading 20 leaves
    // 24 buffered, with the read position at 20.
    fifo.Lecture(left.data(), nullptr, 20, &RampSource::render, &source);
    EXPECT_EQ(left[19], 19.0f);
    // The -1 fill survives past the 20th sample, so Lecture writes only subBlock samples.
    EXPECT_EQ(left[20], -1.0f);
    EXPECT_EQ(fifo.nbrEchFifo(), 24);
    EXPECT_EQ(fifo.positionFifo(), 20);
}

} // namespace
} // namespace velto
