#pragma once

class CLight;

// Sky-box faces, in the order their textures are kept and drawn.
namespace SkyFace {
constexpr int kDown = 0;
constexpr int kLeft = 1;
constexpr int kBack = 2;
constexpr int kUp = 3;
constexpr int kFront = 4;
constexpr int kRight = 5;
constexpr int kCount = 6;
} // namespace SkyFace

// Light 0 and the sky of one time of day (codes RenderSetting::kMorning, kNoon, kEvening).
// Colours are r, g, b; the position is directional (w = 0). Sky files are relative to the
// render resource root.
struct TimeOfDayLighting
{
    int code;
    float position[4];
    float ambient[3];
    float diffuse[3];
    float specular[3];
    const char* skyFiles[SkyFace::kCount];
};

// The row of a time-of-day code; null for any other code.
const TimeOfDayLighting* FindTimeOfDay(int code);

// Gives the light the position and colours of the time of day (alphas are kept). An unknown code
// leaves the light as it was and returns false.
bool ApplyTimeOfDay(int code, CLight& light);
