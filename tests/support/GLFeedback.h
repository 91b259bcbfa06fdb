#pragma once

// Captures what a drawing call sends down the GL pipeline, in object coordinates, through feedback
// mode: an orthographic view of +-range on every axis with identity model-view, so immediate-mode
// drawing code can be checked vertex by vertex. Needs a current context (GLTest).

#include <functional>
#include <vector>

struct FeedbackVertex
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    float colour[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float texture[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
};

using FeedbackPolygon = std::vector<FeedbackVertex>;

struct FeedbackCapture
{
    std::vector<FeedbackPolygon> polygons;
    std::vector<FeedbackPolygon> lines;
};

FeedbackCapture CaptureFeedback(const std::function<void()>& draw, double range = 1000.0);

// The box around every polygon vertex of a capture (low above high when there is none).
struct FeedbackBox
{
    double low[3] = { 1e9, 1e9, 1e9 };
    double high[3] = { -1e9, -1e9, -1e9 };
    double Extent(int axis) const { return high[axis] - low[axis]; }
    double Centre(int axis) const { return (high[axis] + low[axis]) / 2.0; }
};

FeedbackBox FeedbackBounds(const FeedbackCapture& capture);
