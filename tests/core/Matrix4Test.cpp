/*
 * Checks CMatrix4 against a double-precision reference product and, through a GL test context,
 * against the fixed-function matrix stack and the GLU builders. Elements sit in one flat array of
 * 16, with entry (row, column) at index row + 4 * column. GetRow(i) reads the stored elements 4i
 * to 4i+3, and GetColumn(j) reads j, j+4, j+8 and j+12. A default-constructed CMatrix4 is the
 * identity, and the tests use it both as an expected result and as the fallback for singular or
 * degenerate input. The random inputs come from fixed seeds, so every run sees the same matrices.
 */
#include "core/Matrix4.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Tolerance relative to the size of the expected element, absolute near zero.
void ExpectMatrixNear(const CMatrix4& actual, const CMatrix4& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        // The allowed error grows with the expected value. With tolerance 1e-5, an expected 250
        // allows 2.5e-3, while an expected 0.01 is held to 1e-5 by the floor of 1.
        const float scale = std::max(1.0f, std::fabs(expected.m[i]));
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance * scale) << "element " << i;
    }
}

// Only x, y and z are compared; w of the actual vector is ignored, so tests that care about w
// check it on their own.
void ExpectVectorNear(const CVector4& actual, const CVector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Textbook product in double, the yardstick for the written-out float version.
CMatrix4 ReferenceProduct(const CMatrix4& a, const CMatrix4& b)
{
    // Starts as the identity, but the loops below overwrite all 16 entries.
    CMatrix4 c;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Summing in double and rounding once to float keeps the reference error below that of
            // the float product, so the tight tolerance in the shortcut test measures the float
            // version's rounding.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += double(a.m[row + 4 * k]) * double(b.m[k + 4 * column]);
            c.m[row + 4 * column] = float(sum);
        }
    }
    return c;
}

// Diagonally dominant, hence comfortably invertible; affine ones keep 0, 0, 0, 1 in the last row.
CMatrix4 RandomMatrix(std::mt19937& random, bool affine)
{
    std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
    CMatrix4 m;
    for (float& e : m.m)
        e = entry(random);
    // Entries start in -1..1. Moving the four diagonal entries to magnitudes of 2 to 4, one of
    // them negative, makes the diagonal outweigh the other entries in its block.
    m.m[0] += 3.0f;
    m.m[5] -= 3.0f;
    m.m[10] += 3.0f;
    m.m[15] += 3.0f;
    // Elements 12 and 13 hold the x and y translation in this layout, so scaling them by 20 gives
    // offsets of up to 20 units.
    m.m[12] *= 20.0f;
    m.m[13] *= 20.0f;
    // Elements 3, 7 and 11 and element 15 form the bottom row in this layout. Setting them to 0,
    // 0, 0 and 1 is what IsAffine recognises in the shortcut test.
    if (affine) {
        m.m[3] = m.m[7] = m.m[11] = 0.0f;
        m.m[15] = 1.0f;
    }
    return m;
}

CMatrix4 Translation(float x, float y, float z)
{
    // SetTranslationMatrix returns the matrix, so the builder fits in one expression; the
    // translation lands in elements 12 to 14.
    return CMatrix4().SetTranslationMatrix(CVector3(x, y, z));
}

} // namespace

TEST(Matrix4Test, OutOfRangeIndicesReadZeroAndWriteNothing)
{
    CMatrix4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const CMatrix4 before = m;
    // Indices -1 and 16 lie just outside 0..15, and writing to them must leave all 16 elements as
    // they were.
    m.SetElement(-1, 99.0f);
    m.SetElement(16, 99.0f);
    EXPECT_EQ(m, before);
    m.SetElement(15, 99.0f);
    EXPECT_EQ(m.GetElement(15), 99.0f);

    // Out-of-range reads return 0 rather than reading past the array.
    EXPECT_EQ(m.GetElement(16), 0.0f);
    EXPECT_EQ(m.GetElement(-1), 0.0f);
    EXPECT_EQ(m.GetElement(7), 7.0f);

    const CVector4 zero(0, 0, 0, 0);
    EXPECT_EQ(m.GetRow(4), zero);
    EXPECT_EQ(m.GetRow(-1), zero);
    EXPECT_EQ(m.GetColumn(4), zero);
    // Row 3 is elements 12 to 15, so the 99 written to element 15 appears as its last entry.
    EXPECT_EQ(m.GetRow(3), CVector4(12, 13, 14, 99));
    EXPECT_EQ(m.GetColumn(1), CVector4(1, 5, 9, 13));
    // The float pointer conversion exposes the element array itself, which the GL calls below rely
    // on to load and read matrices.
    EXPECT_EQ(static_cast<const float*>(m), &m.m[0]);
}

TEST(Matrix4Test, SingularMatrixInvertsToIdentity)
{
    struct Case
    {
        const char* name;
        CMatrix4 m;
    };
    // The third case repeats its first four stored values in the next four, so its determinant is
    // 0.
    const Case cases[] = {
        { "all zero", CMatrix4().SetZero() },
        { "scale with a zero axis", CMatrix4().SetScale(CVector3(2, 0, 2)) },
        { "two equal columns", CMatrix4(1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 5, 6, 7, 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a zero determinant, both Inverse and InverseTranspose fall back to the identity
        // rather than a zero or non-finite matrix.
        EXPECT_EQ(c.m.Inverse(), CMatrix4());
        EXPECT_EQ(c.m.InverseTranspose(), CMatrix4());
    }
}

TEST(Matrix4Test, InverseTimesMatrixIsIdentity)
{
    // A fixed seed keeps the 40 matrices the same on every run.
    std::mt19937 random(20240611);
    for (int i = 0; i < 40; ++i) {
        // Even iterations are affine and odd ones general, so both kinds go through Inverse.
        const bool affine = i % 2 == 0;
        SCOPED_TRACE(testing::Message() << "matrix " << i << (affine ? " affine" : " general"));
        const CMatrix4 m = RandomMatrix(random, affine);
        const CMatrix4 inverse = m.Inverse();
        ExpectMatrixNear(m * inverse, CMatrix4(), 1e-5f);
        ExpectMatrixNear(inverse * m, CMatrix4(), 1e-5f);
        // Compared with EXPECT_EQ rather than a tolerance, so InverseTranspose must agree with
        // transposing Inverse under CMatrix4's own equality.
        EXPECT_EQ(m.InverseTranspose(), inverse.Transposed());
        CMatrix4 inPlace = m;
        // Invert works in place and returns the matrix, and the result must match the
        // copy-returning Inverse.
        EXPECT_EQ(inPlace.Invert(), inverse);
    }
}

TEST(Matrix4Test, InverseTransposeOfATranslationMovesItIntoTheLastRow)
{
    const CMatrix4 it = Translation(3.0f, -4.0f, 5.0f).InverseTranspose();
    // Worked example: the inverse of translation (3, -4, 5) is translation (-3, 4, -5) in elements
    // 12 to 14. Transposing moves these to elements 3, 7 and 11, which is how the constructor
    // below lists them in storage order.
    EXPECT_EQ(it, CMatrix4(1, 0, 0, -3, 0, 1, 0, 4, 0, 0, 1, -5, 0, 0, 0, 1));
}

TEST(Matrix4Test, DivisionByZeroOrOneReturnsTheMatrixUnchanged)
{
    const CMatrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // A divisor of 0 returns the matrix unchanged instead of filling it with infinities, and 1
    // gives the same result.
    EXPECT_EQ(m / 0.0f, m);
    EXPECT_EQ(m / 1.0f, m);
    // Other divisors scale by the reciprocal; with 2 this matches multiplying by 0.5.
    EXPECT_EQ(m / 2.0f, m * 0.5f);
    CMatrix4 inPlace = m;
    // The compound operator follows the same zero rule as operator/.
    inPlace /= 0.0f;
    EXPECT_EQ(inPlace, m);
}

TEST(Matrix4Test, ProductShortCutsMatchTheFullProduct)
{
    std::mt19937 random(7);
    struct Case
    {
        const char* name;
        bool aAffine, bAffine;
    };
    const Case cases[] = {
        { "both affine", true, true },
        { "left affine", true, false },
        { "right affine", false, true },
        { "neither affine", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMatrix4 a = RandomMatrix(random, c.aAffine);
        const CMatrix4 b = RandomMatrix(random, c.bAffine);
        // Checks that RandomMatrix produced the intended kind; otherwise the case would not reach
        // the shortcut it is named for.
        ASSERT_EQ(a.IsAffine(), c.aAffine);
        ASSERT_EQ(b.IsAffine(), c.bAffine);
        // The relative tolerance is 1e-6, tighter than in the inverse tests, because only one
        // product's rounding is involved.
        ExpectMatrixNear(a * b, ReferenceProduct(a, b), 1e-6f);
        if (c.aAffine && c.bAffine) {
            // The product of two affine matrices must itself be recognised as affine.
            EXPECT_TRUE((a * b).IsAffine());
        }
    }
}

TEST(Matrix4Test, TransformVectorAppliesTheRightOperandFirst)
{
    const CMatrix4 translate = Translation(10.0f, 0.0f, 0.0f);
    const CMatrix4 turn = CMatrix4().SetRotationZ(90.0);
    const CVector4 p(1.0f, 0.0f, 0.0f, 1.0f);
    // Turn first: (1,0,0) -> (0,1,0), then move.
    ExpectVectorNear((translate * turn).TransformVector(p), CVector3(10, 1, 0), 1e-6f);
    // Move first: (11,0,0), then turn.
    ExpectVectorNear((turn * translate).TransformVector(p), CVector3(0, 11, 0), 1e-5f);
    // Directions (w 0) ignore the translation and an affine matrix keeps w.
    const CVector4 direction = translate.TransformVector(CVector4(0, 0, 1, 0));
    // A direction has w 0, so the translation column adds nothing; exact equality is expected.
    EXPECT_EQ(direction, CVector4(0, 0, 1, 0));

    const CMatrix4 projection = CMatrix4().SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    // For this perspective matrix the output w is the negated input z, so a point at z -5 gets w
    // 5.
    EXPECT_FLOAT_EQ(projection.TransformVector(CVector4(0, 0, -5, 1)).w, 5.0f);
}

TEST(Matrix4Test, RigidInverseMatchesTheGeneralInverse)
{
    // The pose is translation times rotation, so it turns a point about the origin and then moves
    // it by (4, -2, 7).
    const CMatrix4 pose = Translation(4.0f, -2.0f, 7.0f)
        * CMatrix4().SetRotationAxis(33.0, CVector3(1.0f, 2.0f, -0.5f));
    // RigidInverse must agree with the general Inverse on a rotation-plus-translation matrix.
    ExpectMatrixNear(pose.RigidInverse(), pose.Inverse(), 1e-5f);
    ExpectMatrixNear(pose.RigidInverseTranspose(), pose.Inverse().Transposed(), 1e-5f);

    const CVector3 v(0.5f, 1.5f, -2.0f);
    // Rotating and then translating with the separate helpers must match TransformVector with w 1.
    const CVector3 moved = pose.TranslateVector(pose.RotateVector(v));
    ExpectVectorNear(pose.TransformVector(CVector4(v.x, v.y, v.z, 1.0f)), moved, 1e-5f);
    // The steps are undone in reverse order, inverse translation first and then inverse rotation,
    // which must give v back.
    const CVector3 back = pose.InverseRotateVector(pose.InverseTranslateVector(moved));
    EXPECT_NEAR(back.x, v.x, 1e-5f);
    EXPECT_NEAR(back.y, v.y, 1e-5f);
    EXPECT_NEAR(back.z, v.z, 1e-5f);
}

TEST(Matrix4Test, EulerRotationTurnsXThenYThenZ)
{
    // The three angles are all different, so swapping any two axes in SetRotationEuler would
    // change the result.
    const double a = 20.0, b = -35.0, c = 110.0;
    const CMatrix4 expected
        = CMatrix4().SetRotationZ(c) * CMatrix4().SetRotationY(b) * CMatrix4().SetRotationX(a);
    // Because the right operand acts first, the expected product turns by a about X, then b about
    // Y, then c about Z.
    ExpectMatrixNear(CMatrix4().SetRotationEuler(a, b, c), expected, 1e-6f);

    CMatrix4 posed = Translation(1.0f, 2.0f, 3.0f);
    // SetRotationPartEuler replaces only the rotation part and keeps the translation (1, 2, 3), so
    // the result equals the translation times the rotation.
    posed.SetRotationPartEuler(a, b, c);
    ExpectMatrixNear(posed, Translation(1.0f, 2.0f, 3.0f) * expected, 1e-6f);
}

TEST(Matrix4Test, FrustumSpecialCases)
{
    struct Case
    {
        const char* name;
        float l, r, b, t, n, f;
    };
    // Each case has zero width, height or depth, which the frustum formulas divide by.
    const Case degenerate[] = {
        { "left == right", 1, 1, -1, 1, 1, 10 },
        { "bottom == top", -1, 1, 2, 2, 1, 10 },
        { "near == far", -1, 1, -1, 1, 5, 5 },
    };
    for (const Case& c : degenerate) {
        SCOPED_TRACE(c.name);
        // A degenerate frustum gives the all-zero matrix, unlike SetOrtho, which falls back to the
        // identity.
        EXPECT_EQ(CMatrix4().SetFrustum(c.l, c.r, c.b, c.t, c.n, c.f), CMatrix4().SetZero());
    }

    for (const float zNear : { 0.5f, 2.0f }) {
        SCOPED_TRACE(testing::Message() << "far at infinity, near " << zNear);
        // A far value of -1 selects the form with the far plane at infinity.
        const CMatrix4 m = CMatrix4().SetFrustum(-1, 1, -1, 1, zNear, -1.0f);
        EXPECT_FLOAT_EQ(m.m[10], -0.999f);
        // Worked example: near 0.5 gives element 14 = -0.999, and near 2 gives -3.996. Element 10
        // does not depend on near.
        EXPECT_FLOAT_EQ(m.m[14], -1.998f * zNear);
        // Elements 11 and 15 keep their perspective values, so w still becomes minus z.
        EXPECT_EQ(m.m[11], -1.0f);
        EXPECT_EQ(m.m[15], 0.0f);
    }
}

// Regression: an empty ortho volume used to fill the matrix with infinities.
TEST(Matrix4Test, DegenerateOrthoAndAxisRotationGiveTheIdentity)
{
    // Each call has exactly one zero extent: left equals right, bottom equals top, or near equals
    // far.
    EXPECT_EQ(CMatrix4().SetOrtho(2, 2, -1, 1, -1, 1), CMatrix4());
    EXPECT_EQ(CMatrix4().SetOrtho(-1, 1, 3, 3, -1, 1), CMatrix4());
    EXPECT_EQ(CMatrix4().SetOrtho(-1, 1, -1, 1, 4, 4), CMatrix4());
    // Regression: a zero axis used to give cos(angle) times the identity, a shrink.
    EXPECT_EQ(CMatrix4().SetRotationAxis(90.0, CVector3()), CMatrix4());
}

// The GL reference matrices below are what the cameras read back, so ours must agree with them.
class Matrix4GLTest : public GLTest
{
protected:
    CMatrix4 Read(GLenum which)
    {
        CMatrix4 m;
        // Zeroing first means a failed read leaves an all-zero matrix, which fails the comparison
        // instead of passing on leftover values.
        m.SetZero();
        // The matrix converts to a float pointer, and GL writes its 16 values in the same order
        // the class stores them.
        glGetFloatv(which, m);
        return m;
    }
    void TearDown() override
    {
        // Any GL error raised by the test body fails the test here, before the stacks are reset.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Both stacks return to the identity, leaving modelview current, so the next test starts
        // from a known state.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The base teardown runs last, while the GL calls above still have their context.
        GLTest::TearDown();
    }
};

TEST_F(Matrix4GLTest, InverseOfLookAtGivesCameraAxesAndEye)
{
    struct Case
    {
        const char* name;
        CVector3 eye, centre, up;
    };
    const Case cases[] = {
        { "looking down -z", { 0, 0, 5 }, { 0, 0, 0 }, { 0, 1, 0 } },
        { "oblique", { 300, 170, -420 }, { 20, 0, 35 }, { 0, 1, 0 } },
        { "from above", { 10, 900, 10 }, { 10, 0, 10 }, { 0, 0, -1 } },
        { "tilted up vector", { -3, 2, 8 }, { 1, 1, 1 }, { 0.3f, 1, 0.2f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(
            c.eye.x, c.eye.y, c.eye.z, c.centre.x, c.centre.y, c.centre.z, c.up.x, c.up.y, c.up.z);
        // gluLookAt builds a world-to-camera matrix, so its inverse maps camera space back to
        // world space.
        const CMatrix4 toWorld = Read(GL_MODELVIEW_MATRIX).Inverse();

        // This builds the camera basis the way gluLookAt does. Right is forward cross up, and up
        // is recomputed from right and forward, so the three axes are orthonormal even for the
        // tilted up vector.
        const CVector3 forward = (c.centre - c.eye).Normalized();
        const CVector3 right = forward.Cross(c.up).Normalized();
        const CVector3 up = right.Cross(forward);
        ExpectVectorNear(toWorld.GetRow(0), right, 1e-5f);
        ExpectVectorNear(toWorld.GetRow(1), up, 1e-5f);
        // The camera looks down its negative z axis, so the third axis of the inverse is minus
        // forward.
        ExpectVectorNear(toWorld.GetRow(2), -forward, 1e-5f);
        // Eye lengths reach about 900 in the "from above" case, which gives a tolerance of about
        // 9e-3 there.
        const float eyeTolerance = 1e-5f * std::max(1.0f, c.eye.Length());
        // Row 3 holds the translation, which for the inverse view matrix is the eye position.
        ExpectVectorNear(toWorld.GetRow(3), c.eye, eyeTolerance);
        EXPECT_NEAR(toWorld.m[15], 1.0f, 1e-5f);
    }
}

TEST_F(Matrix4GLTest, ProjectionBuildersMatchGL)
{
    struct Case
    {
        const char* name;
        float l, r, b, t, n, f;
    };
    const Case frusta[] = {
        { "symmetric", -1, 1, -0.75f, 0.75f, 1, 1000 },
        { "off centre", -0.2f, 0.6f, -0.1f, 0.5f, 0.5f, 50 },
        { "wide and near", -4, 4, -3, 3, 0.1f, 20000 },
    };
    // The mode is set once. Each builder starts from glLoadIdentity because glFrustum, glOrtho and
    // gluPerspective multiply onto the current matrix.
    glMatrixMode(GL_PROJECTION);
    for (const Case& c : frusta) {
        SCOPED_TRACE(c.name);
        glLoadIdentity();
        glFrustum(c.l, c.r, c.b, c.t, c.n, c.f);
        ExpectMatrixNear(
            CMatrix4().SetFrustum(c.l, c.r, c.b, c.t, c.n, c.f), Read(GL_PROJECTION_MATRIX));
        glLoadIdentity();
        glOrtho(c.l, c.r, c.b, c.t, c.n, c.f);
        ExpectMatrixNear(
            CMatrix4().SetOrtho(c.l, c.r, c.b, c.t, c.n, c.f), Read(GL_PROJECTION_MATRIX));
    }

    struct Perspective
    {
        float fovy, aspect, n, f;
    };
    const Perspective perspectives[] = {
        { 45, 1.6f, 1, 5000 },
        { 60, 0.75f, 0.1f, 100 },
        { 90, 1, 10, 20 },
        { 20, 2.5f, 5, 30000 },
    };
    for (const Perspective& p : perspectives) {
        SCOPED_TRACE(testing::Message() << "fovy " << p.fovy << " aspect " << p.aspect);
        glLoadIdentity();
        gluPerspective(p.fovy, p.aspect, p.n, p.f);
        ExpectMatrixNear(
            CMatrix4().SetPerspective(p.fovy, p.aspect, p.n, p.f), Read(GL_PROJECTION_MATRIX));
    }
}

TEST_F(Matrix4GLTest, ProductAndBuildersFollowGLOrder)
{
    std::mt19937 random(99);
    glMatrixMode(GL_MODELVIEW);
    for (const bool aAffine : { true, false }) {
        for (const bool bAffine : { true, false }) {
            SCOPED_TRACE(testing::Message() << "affine " << aAffine << bAffine);
            const CMatrix4 a = RandomMatrix(random, aAffine);
            const CMatrix4 b = RandomMatrix(random, bAffine);
            // glMultMatrixf multiplies the current matrix on the right, so the stack ends up
            // holding a times b. Matching it fixes the operand order of operator* for all four
            // affine combinations.
            glLoadMatrixf(a);
            glMultMatrixf(b);
            ExpectMatrixNear(a * b, Read(GL_MODELVIEW_MATRIX));
        }
    }

    struct Case
    {
        const char* name;
        double degrees;
        CVector3 axis;
        CMatrix4 built;
    };
    const Case rotations[] = {
        { "x", 30.0, { 1, 0, 0 }, CMatrix4().SetRotationX(30.0) },
        { "y", -75.0, { 0, 1, 0 }, CMatrix4().SetRotationY(-75.0) },
        { "z", 200.0, { 0, 0, 1 }, CMatrix4().SetRotationZ(200.0) },
        { "axis", 47.0, { 1, -2, 0.5f }, CMatrix4().SetRotationAxis(47.0, { 1, -2, 0.5f }) },
    };
    for (const Case& c : rotations) {
        SCOPED_TRACE(c.name);
        glLoadIdentity();
        // glRotated normalises its axis, so the non-unit axis (1, -2, 0.5) also checks that
        // SetRotationAxis gives the same rotation for an unnormalised axis.
        glRotated(c.degrees, c.axis.x, c.axis.y, c.axis.z);
        ExpectMatrixNear(c.built, Read(GL_MODELVIEW_MATRIX));
    }

    glLoadIdentity();
    // Each GL call multiplies on the right, so the stack holds translation times scale, and the
    // scale acts on a point first.
    glTranslatef(3, -4, 5);
    glScalef(2, 0.5f, -1);
    ExpectMatrixNear(Translation(3, -4, 5) * CMatrix4().SetScale(CVector3(2, 0.5f, -1)),
        Read(GL_MODELVIEW_MATRIX));
}
