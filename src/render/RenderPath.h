#pragma once

// Render settings, in the number family of the object class codes.
namespace RenderSetting {
constexpr int kSpeed = 11116; // forward path
constexpr int kQuality = 11118; // deferred path
constexpr int kEvening = 11120;
constexpr int kNoon = 11121;
constexpr int kMorning = 11122;
} // namespace RenderSetting

enum class RenderPath {
    Forward,
    Deferred,
};

// The path a frame is drawn with: quality mode uses the deferred path in the orbit and walk-through
// views only; the plan view (0) and speed mode, or any other code, use the forward path.
RenderPath SelectRenderPath(int renderMode, int viewMode);
