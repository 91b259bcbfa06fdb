#pragma once

#include "core/Vector.h"

class CObject;

// Extents and centre of an object's vertex array. Measuring re-centres most meshes on their
// origin; walls, floors and room surfaces are built in plan coordinates and stay where they are.
class CBoundingBox
{
public:
    explicit CBoundingBox(CObject* object);

    void Compute();
    void Draw() const;

    float GetWidth() const { return m_fWidth; }
    float GetHeight() const { return m_fHeight; }
    float GetDepth() const { return m_fDepth; }
    CVector3 GetCenter() const { return m_center; }

private:
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fDepth = 0.0f;
    CVector3 m_center;
    CObject* m_pObject;
};
