/*
 * The value structs start at zero (the matrix at identity) and carry no behaviour; the free
 * functions declared here do the vector arithmetic that mesh post-processing uses. LObject
 * supplies the name that every material, light and mesh carries, with a virtual destructor so
 * derived objects can be deleted through the base. LMaterial hands out its six maps by non-const
 * reference so a reader can fill them in place. Shininess and transparency are the only setters
 * that do more than store.
 */
#pragma once

// The plain in-memory objects the second 3DS reader (L3DS) fills: named materials with colours and
// six texture maps, lights, and the value types shared with the meshes (LMesh.h). Everything copies
// and assigns member-wise; the importer keeps copies.

#include <cstdint>
#include <string>

struct LVector4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // w defaults to 0, so a default LVector4 run through LMesh::TransformByMatrix skips the
    // translation row; LMesh::SetVertexArraySize sets w = 1 on the vertices it adds.
    float w = 0.0f;
};

struct LVector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct LVector2
{
    float x = 0.0f;
    float y = 0.0f;
};

struct LColor3
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// Row-major; identity by default. A point (x, y, z, w) times the matrix gives x * row 0 + ... .
struct LMatrix4
{
    // Row 3 is added in full to a point with w = 1, so it holds the translation; see
    // LMesh::TransformByMatrix.
    float m[4][4] = { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } };
};

LVector3 operator+(const LVector3& a, const LVector3& b);
LVector3 operator-(const LVector3& a, const LVector3& b);
LVector3 operator*(const LVector3& a, float s);
LVector3 Cross(const LVector3& a, const LVector3& b);
// A zero vector stays zero.
LVector3 Normalized(const LVector3& v);
bool operator==(const LVector3& a, const LVector3& b);

// A texture, bump, opacity, reflection or specular map.
struct LMap
{
    static constexpr int kNameSize = 256;

    float strength = 0.0f;
    // Fixed size and zero-filled by default.
    char mapName[kNameSize] = {};
    float uScale = 1.0f;
    float vScale = 1.0f;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    float angle = 0.0f;
};

class LObject
{
public:
    LObject() = default;
    // The copy members are declared explicitly because a user-declared destructor deprecates the
    // implicit ones. No move members are declared, so moves copy, name included.
    LObject(const LObject&) = default;
    LObject& operator=(const LObject&) = default;
    virtual ~LObject() = default;

    // Virtual, so a derived class can change how its name is read or stored.
    virtual const std::string& GetName() const { return m_name; }
    virtual void SetName(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};

// The explicit values keep each enumerator's integer fixed if the list is reordered.
enum class LShading : int { Wire = 0, Flat = 1, Gouraud = 2, Phong = 3, Metal = 4 };

class LMaterial : public LObject
{
public:
    unsigned int GetID() const { return m_id; }
    void SetID(unsigned int id) { m_id = id; }

    const LColor3& GetAmbientColor() const { return m_ambient; }
    const LColor3& GetDiffuseColor() const { return m_diffuse; }
    const LColor3& GetSpecularColor() const { return m_specular; }
    void SetAmbientColor(const LColor3& colour) { m_ambient = colour; }
    void SetDiffuseColor(const LColor3& colour) { m_diffuse = colour; }
    void SetSpecularColor(const LColor3& colour) { m_specular = colour; }

    float GetShininess() const { return m_shininess; }
    float GetTransparency() const { return m_transparency; }
    // Both clamp to 0..1.
    void SetShininess(float value);
    void SetTransparency(float value);

    LShading GetShadingType() const { return m_shading; }
    void SetShadingType(LShading shading) { m_shading = shading; }

    // Non-const references let a reader fill each map in place; only the first texture map also
    // has a const getter.
    LMap& GetTextureMap1() { return m_texMap1; }
    LMap& GetTextureMap2() { return m_texMap2; }
    LMap& GetOpacityMap() { return m_opacityMap; }
    LMap& GetReflectionMap() { return m_reflectionMap; }
    LMap& GetBumpMap() { return m_bumpMap; }
    LMap& GetSpecularMap() { return m_specularMap; }
    const LMap& GetTextureMap1() const { return m_texMap1; }

private:
    unsigned int m_id = 0;
    LMap m_texMap1;
    LMap m_texMap2;
    LMap m_opacityMap;
    LMap m_reflectionMap;
    LMap m_bumpMap;
    LMap m_specularMap;
    LColor3 m_ambient;
    LColor3 m_diffuse;
    LColor3 m_specular;
    float m_shininess = 0.0f;
    float m_transparency = 0.0f;
    // A material starts Gouraud-shaded, with black colours and zero shininess and transparency.
    LShading m_shading = LShading::Gouraud;
};

class LLight : public LObject
{
public:
    const LVector3& GetPosition() const { return m_position; }
    void SetPosition(const LVector3& position) { m_position = position; }
    const LColor3& GetColor() const { return m_colour; }
    void SetColor(const LColor3& colour) { m_colour = colour; }
    bool GetSpotlight() const { return m_spotlight; }
    void SetSpotlight(bool on) { m_spotlight = on; }
    const LVector3& GetTarget() const { return m_target; }
    void SetTarget(const LVector3& target) { m_target = target; }
    float GetHotspot() const { return m_hotspot; }
    void SetHotspot(float value) { m_hotspot = value; }
    float GetFalloff() const { return m_falloff; }
    void SetFalloff(float value) { m_falloff = value; }

private:
    LVector3 m_position;
    LColor3 m_colour;
    // Position, colour and the spot values are stored as given; no setter checks or clamps them.
    bool m_spotlight = false;
    LVector3 m_target;
    float m_hotspot = 0.0f;
    float m_falloff = 0.0f;
};
