#pragma once

#include "building/OpeningModel.h"

class CWall;

// A window in a wall: a hole through the wall's full thickness between a bottom and a top height,
// with a 3DS model sized into it. Its place in the wall, its model and its project record are
// those of every opening (CWallOpening).
class CWallWindow : public CWallOpening
{
public:
    // The half-extent a window placed by the user starts with.
    static constexpr double kPlacementWidth = 60.0;

    CWallWindow();
    ~CWallWindow() override;

    // Fits a window of the placement width at (x, z) on the wall. This window's position receives
    // the fitted position; the wall makes and returns the new window, or null when none fits.
    CWallWindow* CreateOnWall(CWall* wall, int x, int z);

    // Not limited here (dragging limits it through the wall).
    void SetWidth(double width);
    // Needs a wall; ignored below bottom + 1 or above the wall's height - 1. A new window (top and
    // bottom 0) therefore takes its top before its bottom.
    void SetTop(double top);
    // Ignored above top - 1 or below 1.
    void SetBottom(double bottom);
    // Keeps the centre height: bottom at least 1, top at most the wall's height - 1. Values of 0
    // or less are ignored.
    void SetHeight(double height);
    // Moves the window up or down keeping its height, and sizes the model.
    void SetCentreHeight(double centre);

    double GetTop() const { return m_dTop; }
    double GetBottom() const { return m_dBottom; }
    double GetHeight() const { return m_dTop - m_dBottom; }
    double GetElevation() const { return m_dBottom; }
    // The height the model is sized to (top - bottom as the setters and the reader leave it).
    double GetModelHeight() const { return m_dModelHeight; }

    // Drags or widens the window through its wall (clamped by the neighbouring openings).
    void MoveTo(int x, int z);
    void ResizeTo(int x, int z);

protected:
    double ModelHeight() const override { return m_dModelHeight; }
    double ModelCentreHeight() const override { return (m_dTop + m_dBottom) / 2.0; }
    // The record holds top, then bottom.
    void SetRecordHeights(double top, double bottom) override;
    void GetRecordHeights(double& top, double& bottom) const override;

private:
    double m_dTop = 0.0;
    double m_dBottom = 0.0;
    double m_dModelHeight = 0.0;
};
