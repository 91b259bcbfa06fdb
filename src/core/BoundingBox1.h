#pragma once

#include "core/HomeObject.h"

// The oriented box the edit controller shows around the object being edited: drawn as a red
// outline, and face by face for picking.
class CBoundingBox1 : public CHomeObject
{
public:
    CBoundingBox1();

    void Draw() override;
    virtual void DrawOutline();
    void DrawCornerLines() const;

    void ResetCorners();
    using CObject::SetPosition;
    void SetPosition(double x, double z);
    // Widths of 0 or less are ignored (the old width stays); returns the old width.
    double SetWidth(double width);
    double SetLength(double length);
    double SetElevation(double elevation);
    double SetHeight(double height);
    double SetAngle(double angle);

    double GetX() const { return m_dX; }
    double GetCenterY() const { return m_dCenterY; }
    double GetZ() const { return m_dZ; }
    double GetElevation() const { return m_dElevation; }
    double GetLength() const { return m_dLength; }
    double GetWidth() const { return m_dWidth; }
    double GetHeight() const { return m_dHeight; }
    double GetAngle() const { return m_dAngle; }
    const CVertex3& GetCorner(int i) const { return m_corners[i]; }

    // Corner indices of the six faces, in drawing order.
    static const int kFaces[6][4];

private:
    void ApplyBoxTransform() const;

    double m_dX = 0.0;
    double m_dCenterY = 0.0;
    double m_dZ = 0.0;
    double m_dAngle = 0.0;
    double m_dElevation = 0.0;
    double m_dWidth = 0.0;
    double m_dLength = 0.0;
    double m_dHeight = 0.0;
    CVertex3 m_corners[8];
};
