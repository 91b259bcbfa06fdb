#pragma once

#include "building/TextureHold.h"
#include "core/HomeObject.h"
#include "core/Vector.h"

#include <QString>

// A textured rectangle laid on a room's floor or hung on a wall face, placed relative to that
// parent. A room makes and owns its carpets (CRoom::CreateCarpet); the parent is not owned.
//
// On a room the carpet lies flat 1.5 above the floor, centred on the room's first node moved by
// the offset, width along x and length along z. On a wall it stands 3.5 off a face (face 0: from
// corner c1 to c2, any other value: from c0 to c3), width along the face and length upward, its
// centre at the offset from the face's first corner (the offset's y being the centre's height).
class CCarpet : public CHomeObject
{
public:
    CCarpet();
    ~CCarpet() override;

    // Sends the quad with texture coordinates (0,0), (1,0), (1,1), (0,1), under whatever texture
    // and state the caller set. Nothing without a room or wall as parent.
    void Draw() override;
    // The quad with its own texture, lighting off; nothing without a texture.
    void DrawTextured();
    // Mode 2 draws textured; every other mode draws nothing.
    void Update(int mode);

    // Takes the cached texture of a new path; the same path again changes nothing.
    void SetTexture(const QString& path);
    const QString& GetTexturePath() const { return m_texturePath; }
    CTexture* GetTexture() const { return m_texture.Get(); }
    void ReleaseTexture();

    void SetParent(CHomeObject* parent) { m_pParent = parent; }
    CHomeObject* GetParent() const { return m_pParent; }
    void SetWidth(float width) { m_fWidth = width; }
    float GetWidth() const { return m_fWidth; }
    void SetLength(float length) { m_fLength = length; }
    float GetLength() const { return m_fLength; }
    void SetOffset(float x, float y, float z) { m_offset = CVector3(x, y, z); }
    CVector3 GetOffset() const { return m_offset; }
    void SetFace(int face) { m_nFace = face; }
    int GetFace() const { return m_nFace; }

private:
    // The quad's corners and, for a wall, the shift off its face; false without a parent that
    // is a room or a wall.
    bool Corners(CVector3 corners[4], CVector3& shift) const;
    void SendQuad();

    QString m_texturePath;
    CTextureHold m_texture;
    CHomeObject* m_pParent = nullptr;
    float m_fWidth = 0.0f;
    float m_fLength = 0.0f;
    CVector3 m_offset;
    int m_nFace = 0;
};
