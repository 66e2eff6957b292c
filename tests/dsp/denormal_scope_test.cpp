// DenormalScope: subnormal results and inputs are zero inside the scope, and the thread's own mode, whichever
// it was, is back when the scope ends.
#include "dsp/denormal_scope.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace velto
{
namespace
{

// Through volatile values, so that the compiler folds nothing and the FPU does the arithmetic.
float subnormalProduct()
{
    volatile float a = 1e-30f;
    volatile float b = 1e-10f;
    return a * b; // 1e-40: below FLT_MIN
}

float subnormalInputTimesOne()
{
    volatile float tiny = FLT_MIN / 4.0f;
    volatile float one = 1.0f;
    return tiny * one;
}

TEST(DenormalScope, FlushesInsideAndRestoresTheThreadsModeAfter)
{
    ASSERT_GT(subnormalProduct(), 0.0f) << "the test thread starts without flushing";
    {
        const DenormalScope scope;
        EXPECT_EQ(subnormalProduct(), 0.0f);
        EXPECT_EQ(subnormalInputTimesOne(), 0.0f);
        {
            const DenormalScope nested; // an entry called from inside another keeps the flush on
            EXPECT_EQ(subnormalProduct(), 0.0f);
        }
        EXPECT_EQ(subnormalProduct(), 0.0f);
    }
    EXPECT_GT(subnormalProduct(), 0.0f);
    EXPECT_GT(subnormalInputTimesOne(), 0.0f);
}

} // namespace
} // namespace velto
