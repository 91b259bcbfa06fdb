/*
 * Checks the time-of-day table. For each known RenderSetting code, ApplyTimeOfDay writes that
 * row's position, ambient, diffuse and specular into a CLight. FindTimeOfDay gives the same row
 * with its six sky box file names. A code with no row finds nothing and leaves the light as it
 * was.
 */
#include "render/TimeOfDay.h"

#include "core/Light.h"
#include "render/RenderPath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One expected row: the light position, whose w of 0 makes it a directional light in GL terms,
// three colour terms without alpha, and the sky's up face.
struct Expected
{
    const char* name;
    int code;
    float position[4];
    float ambient[3];
    float diffuse[3];
    float specular[3];
    const char* upFace;
};

const Expected kExpected[] = {
    { "morning", RenderSetting::kMorning, { 0, 4000, 1000, 0 }, { 0.815686f, 0.890196f, 0.921569f },
        { 0.3f, 0.3f, 0.3f }, { 0.3f, 0.3f, 0.3f }, "SkyBox/upmorning.bmp" },
    { "noon", RenderSetting::kNoon, { 0, 9000, 0, 0 }, { 0.929412f, 0.964706f, 0.992157f },
        { 0.929412f, 0.964706f, 0.992157f }, { 0, 0, 0 }, "SkyBox/UpNoon.jpg" },
    { "evening", RenderSetting::kEvening, { 0, 4000, -1000, 0 },
        { 0.988235f, 0.921569f, 0.803922f }, { 0.3f, 0.3f, 0.3f }, { 0.3f, 0.3f, 0.3f },
        "SkyBox/UpEvening1.jpg" },
};

TEST(TimeOfDayTest, LightZeroTakesTheRowOfTheTime)
{
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.name);
        CLight light;
        // A non-default ambient gives an alpha to compare after the call, since the table sets
        // only three components and the fourth must stay.
        light.SetAmbient(0.5f, 0.5f, 0.5f);
        const float alpha = light.GetAmbient()[3];
        ASSERT_TRUE(ApplyTimeOfDay(e.code, light));
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(light.GetPosition4()[i], e.position[i]);
        for (int i = 0; i < 3; ++i) {
            // A tolerance of 1e-6 absorbs the rounding of the six-digit literals.
            EXPECT_NEAR(light.GetAmbient()[i], e.ambient[i], 1e-6);
            EXPECT_NEAR(light.GetDiffuse()[i], e.diffuse[i], 1e-6);
            EXPECT_NEAR(light.GetSpecular()[i], e.specular[i], 1e-6);
        }
        EXPECT_FLOAT_EQ(light.GetAmbient()[3], alpha);
        EXPECT_EQ(std::string(FindTimeOfDay(e.code)->skyFiles[SkyFace::kUp]), e.upFace);
    }
}

TEST(TimeOfDayTest, UnknownCodeLeavesTheLight)
{
    CLight light;
    light.SetPosition(1.0f, 2.0f, 3.0f, 1.0f);
    // A code with no row makes ApplyTimeOfDay return false without touching the position set
    // above.
    EXPECT_FALSE(ApplyTimeOfDay(11119, light));
    EXPECT_EQ(FindTimeOfDay(11119), nullptr);
    EXPECT_FLOAT_EQ(light.GetPosition4()[1], 2.0f);
    EXPECT_FLOAT_EQ(light.GetPosition4()[3], 1.0f);
}

TEST(TimeOfDayTest, SkyFilesAreInFaceOrderWithTheirExactNames)
{
    const TimeOfDayLighting* morning = FindTimeOfDay(RenderSetting::kMorning);
    const TimeOfDayLighting* evening = FindTimeOfDay(RenderSetting::kEvening);
    ASSERT_TRUE(morning && evening);
    // Faces run down, left, back, up, front, right, so kUp is index 3; names are compared exactly,
    // case and extension included.
    const char* morningFaces[]
        = { "SkyBox/downmorning.bmp", "SkyBox/leftmorning.bmp", "SkyBox/backmorning.bmp",
              "SkyBox/upmorning.bmp", "SkyBox/frontmorning.bmp", "SkyBox/rightmorning.bmp" };
    const char* eveningFaces[]
        = { "SkyBox/DownEvening1.jpg", "SkyBox/LeftEvening1.jpg", "SkyBox/BackEvening1.jpg",
              "SkyBox/UpEvening1.jpg", "SkyBox/FrontEvening1.jpg", "SkyBox/RightEvening1.jpg" };
    for (int face = 0; face < SkyFace::kCount; ++face) {
        SCOPED_TRACE(face);
        EXPECT_EQ(std::string(morning->skyFiles[face]), morningFaces[face]);
        EXPECT_EQ(std::string(evening->skyFiles[face]), eveningFaces[face]);
    }
}

} // namespace
