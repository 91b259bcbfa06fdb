/*
 * Checks each CameraMatrices builder against the matrix that fixed-function GL or GLU leaves for
 * the same arguments. FromGL loads the identity on the chosen stack, runs the GL call, reads the
 * stack back and restores it. ExpectMatrixNear then compares the sixteen floats one by one. Each
 * test walks a table of cases under SCOPED_TRACE so a failure names its case, and the refused
 * cases expect CameraMatrices to give whatever GL leaves when it rejects the arguments.
 */
#include "render/CameraMatrices.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// GL keeps single precision: allow 1e-5, relative for elements larger than 1.
void ExpectMatrixNear(const CMatrix4& actual, const CMatrix4& expected)
{
    for (int i = 0; i < 16; ++i) {
        // The bound grows with the expected value: an element of 2.4142 gets about 2.4e-5, while
        // any element of magnitude up to 1 gets the plain 1e-5.
        const float tolerance = 1e-5f * std::max(1.0f, std::fabs(expected.m[i]));
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

// What GL leaves on the given stack after a load of the identity and the call.
CMatrix4 FromGL(GLenum mode, GLenum query, const std::function<void()>& call)
{
    // The mode is set first because push, load and pop act on the current stack, and the query
    // passed in must name that same stack or the read returns another matrix.
    glMatrixMode(mode);
    // Pushing before the identity load keeps what the stack held, and the pop after the read puts
    // it back, so one case cannot leak into the next or into later tests.
    glPushMatrix();
    glLoadIdentity();
    call();
    CMatrix4 result;
    glGetFloatv(query, result.m);
    glPopMatrix();
    return result;
}

class CameraMatricesGL : public GLTest
{
};

} // namespace

TEST_F(CameraMatricesGL, LookAtMatchesGlu)
{
    struct Case
    {
        const char* name;
        CVector3 eye, center, up;
    };
    const Case cases[] = {
        { "plan camera, straight down", { 0, 1000, 0 }, { 0, 0, 0 }, { 0, 0, -1 } },
        { "orbit camera", { 0, 2000, 2000 }, { 0, 0, 0 }, { 0, 1, 0 } },
        { "walker towards -z", { 0, 170, 1 }, { 0, 170, 0 }, { 0, 1, 0 } },
        { "oblique, far from the origin", { 123.5f, -40, 77 }, { -3, 12, 900 }, { 0, 1, 0 } },
        { "eye on the -z side", { 300, 500, -2500 }, { 10, 0, 20 }, { 0, 1, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMatrix4 gl = FromGL(GL_MODELVIEW, GL_MODELVIEW_MATRIX, [&c] {
            gluLookAt(c.eye.x, c.eye.y, c.eye.z, c.center.x, c.center.y, c.center.z, c.up.x, c.up.y,
                c.up.z);
        });
        ExpectMatrixNear(CameraMatrices::LookAt(c.eye, c.center, c.up), gl);
    }
}

TEST_F(CameraMatricesGL, PerspectiveMatchesGlu)
{
    struct Case
    {
        const char* name;
        double fovy, aspect, zNear, zFar;
    };
    // For fovy 45 the focal value is 1/tan(22.5°) ≈ 2.4142, so the first case puts near at 2.4142
    // / aspect, the value the camera itself picks for near.
    const Case cases[] = {
        { "wide view, near at the focal value", 45, 1366.0 / 768.0, 2.4142 / (1366.0 / 768.0),
            10000 },
        { "tall view", 45, 0.5, 1, 10000 },
        { "square, right angle", 90, 1, 0.1, 100 },
        { "refused: zero aspect", 45, 0, 1, 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMatrix4 gl = FromGL(GL_PROJECTION, GL_PROJECTION_MATRIX,
            [&c] { gluPerspective(c.fovy, c.aspect, c.zNear, c.zFar); });
        ExpectMatrixNear(CameraMatrices::Perspective(c.fovy, c.aspect, c.zNear, c.zFar), gl);
    }
}

TEST_F(CameraMatricesGL, OrthoAndFrustumMatchGL)
{
    struct Case
    {
        const char* name;
        float left, right, bottom, top, zNear, zFar;
    };
    const Case cases[] = {
        { "plan view 1000 x 700", -1428.5714f, 1428.5714f, -1000, 1000, 1, 10000 },
        { "asymmetric", -30, 250, -7, 90, 0.5f, 400 },
        { "flipped vertically", -100, 100, 1000, -1000, 1, 10000 },
        { "refused: empty width", 5, 5, -1, 1, 1, 100 },
        { "refused for a frustum: near 0", -1, 1, -1, 1, 0, 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMatrix4 ortho = FromGL(GL_PROJECTION, GL_PROJECTION_MATRIX,
            [&c] { glOrtho(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar); });
        ExpectMatrixNear(
            CameraMatrices::Ortho(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar), ortho);
        const CMatrix4 frustum = FromGL(GL_PROJECTION, GL_PROJECTION_MATRIX,
            [&c] { glFrustum(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar); });
        ExpectMatrixNear(
            CameraMatrices::Frustum(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar), frustum);
        // The refused Ortho and Frustum cases raise GL errors, and draining them here keeps them
        // from being seen by later checks.
        while (glGetError() != GL_NO_ERROR) { }
    }
}
