/*
 * Checks CLight against real OpenGL state inside the GLTest fixture's context: that the default
 * light comes out grey at the origin, that Apply raises no GL error, and that the setters keep
 * alpha at 1 and report the position back.
 */
#include "core/Light.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

class LightGL : public GLTest
{
};

TEST_F(LightGL, DefaultLightIsGreyAtTheOrigin)
{
    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms a light position by the current modelview, so an identity matrix makes the
    // read-back position equal the stored one.
    glLoadIdentity();
    CLight light;
    light.SetLightId(GL_LIGHT1);
    light.Apply();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    float ambient[4] = {}, diffuse[4] = {}, position[4] = {};
    glGetLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glGetLightfv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_FLOAT_EQ(ambient[0], 0.9f);
    EXPECT_FLOAT_EQ(diffuse[2], 0.9f);
    EXPECT_FLOAT_EQ(position[3], 1.0f);
    // The light is switched off again so later tests start with it disabled.
    glDisable(GL_LIGHT1);
}

// Passing the shininess under GL_SHININESS raised GL_INVALID_ENUM on every frame.
TEST_F(LightGL, ApplyRaisesNoGLError)
{
    CLight light;
    light.SetLightId(GL_LIGHT0);
    light.SetShininess(0.3f);
    light.SetDiffuse(CVector3(0.2f, 0.4f, 0.6f));
    light.SetPosition(1.0f, 2.0f, 3.0f, 0.0f);
    light.Apply();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    float diffuse[4] = {};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[1], 0.4f);
    // SetDiffuse takes three components, and the fourth stays at 1.
    EXPECT_FLOAT_EQ(diffuse[3], 1.0f); // alpha kept
    glDisable(GL_LIGHT0);
}

TEST(Light, SettersKeepAlphaAndReportPosition)
{
    CLight light;
    light.SetAmbient(CVector3(0.1f, 0.2f, 0.3f));
    EXPECT_FLOAT_EQ(light.GetAmbient()[3], 1.0f);
    const float position[4] = {5, 6, 7, 1};
    light.SetPosition(position);
    EXPECT_EQ(light.GetPosition(), CVector3(5, 6, 7));
    // SetFlags returns the previous flags, which start at 0.
    EXPECT_EQ(light.SetFlags(3), 0);
    EXPECT_EQ(light.GetFlags(), 3);
}
