#pragma once

#include "building/OpeningModel.h"

class CWall;

// A door standing in a wall: a hole through the wall's full thickness from the floor up to the
// door's height, with a 3DS model (leaf and frame) sized into it. Its place in the wall, its model
// and its project record are those of every opening (CWallOpening).
class CWallDoor : public CWallOpening
{
public:
    static constexpr double kMinWidth = 70.0;
    static constexpr double kMaxWidth = 250.0;
    // The half-extent a door placed by the user starts with.
    static constexpr double kPlacementWidth = 70.0;

    CWallDoor();
    ~CWallDoor() override;

    // Fits a door of the placement width at (x, z) on the wall. This door's position receives the
    // fitted position; the wall makes and returns the new door, or null when none fits.
    CWallDoor* CreateOnWall(CWall* wall, int x, int z);

    // Kept within kMinWidth .. kMaxWidth.
    void SetWidth(double width);
    // With a wall, values of 1 or less and of the wall's height - 1 or more become the wall's
    // height - 1; without a wall, values of 1 or less are ignored. Moves only the model's centre.
    void SetHeight(double height);
    // Kept with the door for the project files; no geometry uses it.
    void SetBottom(double bottom) { m_dBottom = bottom; }

    double GetBottom() const { return m_dBottom; }
    double GetHeight() const { return m_dHeight; }
    double GetTop() const { return m_dHeight; }
    double GetElevation() const { return 0.0; }

    // Drags or widens the door through its wall (clamped by the neighbouring openings).
    void MoveTo(int x, int z);
    void ResizeTo(int x, int z);

protected:
    // The model stands on the floor: its height is the door's, its centre half way up.
    double ModelHeight() const override { return m_dHeight; }
    double ModelCentreHeight() const override { return m_dHeight / 2.0; }
    // The record holds bottom, then height.
    void SetRecordHeights(double bottom, double height) override;
    void GetRecordHeights(double& bottom, double& height) const override;

private:
    double m_dBottom = 0.0;
    double m_dHeight = 0.0;
};
