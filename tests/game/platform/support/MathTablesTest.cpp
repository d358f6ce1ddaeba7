/*
 * Checks the integer lookup tables that InitMathTables fills and GetMathTables returns. Sine and
 * cosine are stored in thousandths and indexed by whole degrees, the inverse tables go from
 * thousandths back to degrees, and the square roots are capped at 255.
 */
#include "game/platform/support/MathTables.h"

#include <gtest/gtest.h>

namespace {

class MathTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitMathTables(); }
    const TMathTables& t = GetMathTables();
};

TEST_F(MathTablesTest, ArcSineAndArcCosine) {
    EXPECT_EQ(t.arcSin[0], 0);
    EXPECT_EQ(t.arcSin[1000], 90);
    EXPECT_EQ(t.arcCos[0], 90);
    EXPECT_EQ(t.arcCos[1000], 0);
    EXPECT_EQ(t.arcSin[500], 30); // asin(0.5) = 30 degrees
    EXPECT_EQ(t.arcCos[500], 60);
    for (int i = 1; i <= 1000; ++i) {
        ASSERT_GE(t.arcSin[i], t.arcSin[i - 1]);
        ASSERT_LE(t.arcCos[i], t.arcCos[i - 1]);
    }
}

TEST_F(MathTablesTest, SineCosineAndTangentWithTheirRounding) {
    struct Case {
        int degrees, sine, cosine, tangent;
    };
    // Sine and cosine add 0.5 and truncate, which turns -1000 into -999. The tangent is the whole
    // quotient of those two entries: 500 / 866 gives 0 at 30 degrees, and a cosine entry of 0
    // gives 32767.
    const Case cases[] = {
        {0, 0, 1000, 0},       {30, 500, 866, 0},    {45, 707, 707, 1},
        {60, 866, 500, 1},     {90, 1000, 0, 32767}, // cos 1.3e-3 + 0.5 truncates to 0
        {180, 0, -999, 0},                           // -1000 + 0.5 truncates toward zero
        {270, -999, 0, 32767}, {360, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.sin[c.degrees], c.sine) << c.degrees;
        EXPECT_EQ(t.cos[c.degrees], c.cosine) << c.degrees;
        EXPECT_EQ(t.tan[c.degrees], c.tangent) << c.degrees;
    }
    EXPECT_EQ(t.tan[135], -1); // 707 / -706 truncates toward zero
    EXPECT_EQ(t.tan[89], 58);  // 1000 / 17
}

TEST_F(MathTablesTest, SquareRootsRoundAndStopAt255) {
    EXPECT_EQ(t.sqrt[0], 0);
    // 1.41 rounds down to 1, while 1.73 below rounds up to 2.
    EXPECT_EQ(t.sqrt[2], 1);
    EXPECT_EQ(t.sqrt[3], 2);
    EXPECT_EQ(t.sqrt[16], 4);
    EXPECT_EQ(t.sqrt[65280], 255); // 255.499...
    EXPECT_EQ(t.sqrt[65535], 255); // 256 once rounded, kept at 255
}

} // namespace
