/*
 * Keeps a fixed table of light and sky settings for the three times of day and looks a row up by
 * its code. FindTimeOfDay scans the table, and ApplyTimeOfDay copies the found row's light values
 * into a light.
 */
#include "render/TimeOfDay.h"

#include "core/Light.h"
#include "render/RenderPath.h"

namespace {

// Each row's sky files follow SkyFace order: down, left, back, up, front, right. The morning light
// leans toward +z (z = 1000) and the evening light toward -z (z = -1000). The noon light points
// straight down the y axis and has no specular colour.
const TimeOfDayLighting kTimesOfDay[] = {
    { RenderSetting::kMorning, { 0.0f, 4000.0f, 1000.0f, 0.0f },
        { 208.0f / 255.0f, 227.0f / 255.0f, 235.0f / 255.0f }, { 0.3f, 0.3f, 0.3f },
        { 0.3f, 0.3f, 0.3f },
        { "SkyBox/downmorning.bmp", "SkyBox/leftmorning.bmp", "SkyBox/backmorning.bmp",
            "SkyBox/upmorning.bmp", "SkyBox/frontmorning.bmp", "SkyBox/rightmorning.bmp" } },
    { RenderSetting::kNoon, { 0.0f, 9000.0f, 0.0f, 0.0f },
        { 237.0f / 255.0f, 246.0f / 255.0f, 253.0f / 255.0f },
        { 237.0f / 255.0f, 246.0f / 255.0f, 253.0f / 255.0f }, { 0.0f, 0.0f, 0.0f },
        { "SkyBox/DownNoon.jpg", "SkyBox/LeftNoon.jpg", "SkyBox/BackNoon.jpg", "SkyBox/UpNoon.jpg",
            "SkyBox/FrontNoon.jpg", "SkyBox/RightNoon.jpg" } },
    { RenderSetting::kEvening, { 0.0f, 4000.0f, -1000.0f, 0.0f },
        { 252.0f / 255.0f, 235.0f / 255.0f, 205.0f / 255.0f }, { 0.3f, 0.3f, 0.3f },
        { 0.3f, 0.3f, 0.3f },
        { "SkyBox/DownEvening1.jpg", "SkyBox/LeftEvening1.jpg", "SkyBox/BackEvening1.jpg",
            "SkyBox/UpEvening1.jpg", "SkyBox/FrontEvening1.jpg", "SkyBox/RightEvening1.jpg" } },
};

} // namespace

const TimeOfDayLighting* FindTimeOfDay(int code)
{
    // This is a linear scan of three rows, and the first row with a matching code is returned.
    for (const TimeOfDayLighting& row : kTimesOfDay) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

bool ApplyTimeOfDay(int code, CLight& light)
{
    const TimeOfDayLighting* row = FindTimeOfDay(code);
    if (!row)
        return false;
    // The whole four-float position is passed, so w = 0 keeps the light directional.
    light.SetPosition(row->position);
    // Only r, g and b are passed, which is why the light's alphas stay as they were.
    light.SetAmbient(row->ambient[0], row->ambient[1], row->ambient[2]);
    light.SetDiffuse(row->diffuse[0], row->diffuse[1], row->diffuse[2]);
    light.SetSpecular(row->specular[0], row->specular[1], row->specular[2]);
    return true;
}
