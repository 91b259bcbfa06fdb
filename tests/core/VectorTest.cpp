/*
 * Checks the vector and colour value types. Normalizing must be bit-exact for zero and unit
 * vectors, division by zero must not give infinities, cross products are right-handed, and
 * rotations turn counter-clockwise in degrees. It also covers ordering by z then x, the
 * homogeneous conversion of CVector4 and the colour constants. SameBits and ExpectNear are the two
 * comparisons used: exact bytes and a per-component tolerance.
 */
#include "core/Vector.h"
#include "core/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Compares raw bytes, so -0 differs from 0 and a one-ulp change is caught, which == would miss.
bool SameBits(const CVector3& a, const CVector3& b)
{
    return std::memcmp(&a, &b, sizeof(CVector3)) == 0;
}

// Each component is compared separately against the same absolute tolerance.
void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(VectorTest, NormalizeLeavesZeroAndUnitLengthVectorsBitForBit)
{
    // The last two have a length of exactly 1 in float but not in double; rescaling them by the
    // double length changes the last one's bits. -0 must keep its sign.
    const CVector3 cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 1.0f, 0.0f, 0.0f },
        { 0.0f, -1.0f, 0.0f },
        { -0.0f, 0.0f, 1.0f },
        { 0.6f, 0.8f, 0.0f },
        { -0.611598909f, -0.117017128f, 0.782466531f },
    };
    for (const CVector3& v : cases) {
        SCOPED_TRACE(testing::Message() << v.x << ", " << v.y << ", " << v.z);
        const float length = v.Length();
        // Guards the case table: only vectors whose float length is exactly 0 or 1 belong in this
        // test.
        ASSERT_TRUE(length == 0.0f || length == 1.0f);
        CVector3 normalized = v;
        normalized.Normalize();
        // Both the in-place Normalize and the copying Normalized must leave the bits unchanged.
        EXPECT_TRUE(SameBits(normalized, v));
        EXPECT_TRUE(SameBits(v.Normalized(), v));

        VECTOR2D flat(v.x, v.y);
        // The 2D check runs only when the xy part is also of length 0 or 1, as for (1,0,0),
        // (0,-1,0) and (-0,0,1).
        if (flat.Length() == 0.0f || flat.Length() == 1.0f) {
            const VECTOR2D before = flat;
            flat.Normalize();
            EXPECT_EQ(std::memcmp(&flat, &before, sizeof(VECTOR2D)), 0);
        }
    }
}

TEST(VectorTest, NormalizeGivesUnitLengthInTheSameDirection)
{
    const CVector3 cases[] = {
        { 3.0f, 4.0f, 0.0f },
        { -1e-3f, 2e-3f, 5e-4f },
        { 1e4f, -2e4f, 3e4f },
        { 0.0f, 0.0f, -7.0f },
    };
    for (const CVector3& v : cases) {
        SCOPED_TRACE(testing::Message() << v.x << ", " << v.y << ", " << v.z);
        CVector3 n = v;
        // Normalize returns a reference to the same object, so calls can be chained.
        EXPECT_EQ(&n.Normalize(), &n);
        EXPECT_NEAR(n.Length(), 1.0f, 1e-6f);
        // A zero cross product means the result is parallel to v. Dividing by v's length keeps the
        // tolerance meaningful for the 3e4-sized case.
        ExpectNear(n.Cross(v) / v.Length(), CVector3(), 1e-6f);
        // A positive dot product rules out the opposite direction.
        EXPECT_GT(n.Dot(v), 0.0f);

        // Uses x and z, the floor-plane pair.
        const VECTOR2D flat = VECTOR2D(v.x, v.z).Normalized();
        EXPECT_NEAR(flat.Length(), 1.0f, 1e-6f);
    }
}

TEST(VectorTest, DivisionByZeroNeverProducesInfinities)
{
    const CVector3 v(2.0f, -4.0f, 6.0f);
    // CVector3 divided by zero becomes the zero vector.
    EXPECT_EQ(v / 0.0f, CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(v / 2.0f, CVector3(1.0f, -2.0f, 3.0f));

    VECTOR2D flat(2.0f, -4.0f);
    flat /= 0.0f;
    // VECTOR2D divided by zero keeps its value, unlike CVector3.
    EXPECT_EQ(flat, VECTOR2D(2.0f, -4.0f));
    flat /= 2.0f;
    EXPECT_EQ(flat, VECTOR2D(1.0f, -2.0f));
}

TEST(VectorTest, CrossProductIsRightHanded)
{
    struct Case
    {
        CVector3 a, b, expected;
    };
    // The last case worked out: (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    const Case cases[] = {
        { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } },
        { { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 0 } },
        { { 0, 0, 1 }, { 1, 0, 0 }, { 0, 1, 0 } },
        { { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, -1 } },
        { { 1, 2, 3 }, { 4, 5, 6 }, { -3, 6, -3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.a.x << c.a.y << c.a.z << " x " << c.b.x << c.b.y << c.b.z);
        EXPECT_EQ(c.a.Cross(c.b), c.expected);
    }
}

TEST(VectorTest, RotationsTurnCounterClockwiseAboutTheirAxis)
{
    enum Axis { X, Y, Z };
    struct Case
    {
        const char* name;
        Axis axis;
        double degrees;
        CVector3 v, expected;
    };
    // Angles are in degrees. In the x 45 case, y' = -1*sin45 and z' = 1*cos45, while x stays at 5.
    const Case cases[] = {
        { "x 90: y to z", X, 90.0, { 0, 1, 0 }, { 0, 0, 1 } },
        { "y 90: z to x", Y, 90.0, { 0, 0, 1 }, { 1, 0, 0 } },
        { "z 90: x to y", Z, 90.0, { 1, 0, 0 }, { 0, 1, 0 } },
        { "z -90: x to -y", Z, -90.0, { 1, 0, 0 }, { 0, -1, 0 } },
        { "y 180", Y, 180.0, { 1, 2, 3 }, { -1, 2, -3 } },
        { "x 45 keeps x", X, 45.0, { 5, 0, 1 }, { 5, -std::sqrt(0.5f), std::sqrt(0.5f) } },
    };
    const CVector3 axes[] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVector3 rotated = c.axis == X ? c.v.RotatedX(c.degrees)
            : c.axis == Y                    ? c.v.RotatedY(c.degrees)
                                             : c.v.RotatedZ(c.degrees);
        ExpectNear(rotated, c.expected);
        // The arbitrary-axis form must agree, whatever the axis length.
        ExpectNear(c.v.RotatedAxis(c.degrees, axes[c.axis] * 3.0f), c.expected);

        CVector3 inPlace = c.v;
        // RotateAxis, the in-place form, must match the returning forms.
        inPlace.RotateAxis(c.degrees, axes[c.axis]);
        ExpectNear(inPlace, c.expected);

        const CVector4 four
            = CVector4(c.v.x, c.v.y, c.v.z, 7.0f).RotatedAxis(c.degrees, axes[c.axis]);
        ExpectNear(CVector3(four.x, four.y, four.z), c.expected);
        EXPECT_EQ(four.w, 7.0f);
    }
}

TEST(VectorTest, RotationByZeroOrAboutNoAxisChangesNothing)
{
    const CVector3 v(0.1f, -0.2f, 0.3f);
    // A zero angle, and in the last call a zero axis, must return the input bit for bit.
    EXPECT_TRUE(SameBits(v.RotatedX(0.0), v));
    EXPECT_TRUE(SameBits(v.RotatedY(0.0), v));
    EXPECT_TRUE(SameBits(v.RotatedZ(0.0), v));
    EXPECT_TRUE(SameBits(v.RotatedAxis(0.0, CVector3(1, 1, 0)), v));
    EXPECT_TRUE(SameBits(v.RotatedAxis(90.0, CVector3()), v));
}

TEST(VectorTest, FloorPointOrderComparesZThenXAndIgnoresY)
{
    struct Case
    {
        const char* name;
        CVector3 a, b;
        bool less;
    };
    // Because y is ignored, the last two pairs compare as equal: neither is less than the other.
    const Case cases[] = {
        { "smaller z", { 9, 0, 1 }, { 0, 0, 2 }, true },
        { "larger z", { 0, 0, 2 }, { 9, 0, 1 }, false },
        { "same z, smaller x", { 1, 5, 2 }, { 2, 0, 2 }, true },
        { "same z and x, y differs", { 1, 0, 2 }, { 1, 5, 2 }, false },
        { "same z and x, y differs reversed", { 1, 5, 2 }, { 1, 0, 2 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a < c.b, c.less);
    }
}

TEST(VectorTest, Vector4ToVector3DividesOnlyByAProperW)
{
    struct Case
    {
        CVector4 v;
        CVector3 expected;
    };
    // A w of 0 or 1 returns xyz as they are. Any other w divides, so w = -0.5 gives (2,4,6) / -0.5
    // = (-4,-8,-12).
    const Case cases[] = {
        { { 2, 4, 6, 0 }, { 2, 4, 6 } },
        { { 2, 4, 6, 1 }, { 2, 4, 6 } },
        { { 2, 4, 6, 2 }, { 1, 2, 3 } },
        { { 2, 4, 6, -0.5f }, { -4, -8, -12 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "w " << c.v.w);
        EXPECT_EQ(c.v.ToVector3(), c.expected);
    }
}

TEST(VectorTest, ToColorPacksTheDirectionIntoUnitRange)
{
    // The direction is normalized and mapped by (c + 1) / 2 with alpha 1. (0,0,-5) becomes
    // (0,0,-1) and then (0.5, 0.5, 0); (3,0,0) becomes (1, 0.5, 0.5).
    EXPECT_EQ(CVector3(0.0f, 0.0f, -5.0f).ToColor(), CColor(0.5f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(CVector3(3.0f, 0.0f, 0.0f).ToColor(), CColor(1.0f, 0.5f, 0.5f, 1.0f));
}

TEST(VectorTest, ColourConstants)
{
    // This compiles only if COLOR_BLACK can be read in a constant expression. Black is also the
    // one constant with alpha 0.
    static_assert(COLOR_BLACK.a == 0.0f, "usable in constant expressions");
    struct Case
    {
        const char* name;
        // A reference, so the global constant itself is compared, not a copy.
        const CColor& colour;
        CColor expected;
    };
    const Case cases[] = {
        { "white", COLOR_WHITE, { 1, 1, 1, 1 } },
        { "black", COLOR_BLACK, { 0, 0, 0, 0 } },
        { "red", COLOR_RED, { 1, 0, 0, 1 } },
        { "green", COLOR_GREEN, { 0, 1, 0, 1 } },
        { "blue", COLOR_BLUE, { 0, 0, 1, 1 } },
        { "cyan", COLOR_CYAN, { 0, 1, 1, 1 } },
        { "magenta", COLOR_MAGENTA, { 1, 0, 1, 1 } },
        { "yellow", COLOR_YELLOW, { 1, 1, 0, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.colour, c.expected);
    }
    CColor bright(1.5f, -0.5f, 0.25f, 2.0f);
    // Clamp limits every channel, alpha included, to 0..1: 1.5 becomes 1, -0.5 becomes 0, and
    // alpha 2 becomes 1.
    EXPECT_EQ(bright.Clamp(), CColor(1.0f, 0.0f, 0.25f, 1.0f));
}
