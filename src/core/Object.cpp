/*
 * Holds what every drawable object shares: mesh arrays and GL texture names held together by
 * copies of one model, its model records, a bounding box measured on demand, and the placement
 * used for footprints and the GL transform. Calls that change the mesh or model wait for the
 * object's queued work first, then mark the box stale.
 */
#include "core/Object.h"

#include "core/BoundingBox.h"
#include "core/GL.h"
#include "core/ObjectWork.h"
#include "platform/GLContext.h"

#include <algorithm>
#include <cassert>
#include <cmath>

CTextureNameArray::CTextureNameArray(std::vector<unsigned int> names, bool ownsNames)
    : m_names(std::move(names))
    , m_bOwnsNames(ownsNames)
{
}

CTextureNameArray::~CTextureNameArray()
{
    // Slots that never got a texture hold 0: nothing to give back, and no need to ask for a GL
    // context (objects that outlive the application, such as static templates, end here).
    const bool anyName
        = std::any_of(m_names.begin(), m_names.end(), [](unsigned int name) { return name != 0; });
    // glDeleteTextures ignores the zero entries among the names, so the whole array can be passed.
    if (m_bOwnsNames && anyName && HasCurrentGLContext())
        glDeleteTextures(static_cast<GLsizei>(m_names.size()), m_names.data());
}

CObject::CObject()
{
    ResetShadowCache();
}

CObject::~CObject() = default;

void CObject::SetModelData(std::unique_ptr<tModelData> modelData)
{
    // Waits for this object's queued work before the old model data is freed.
    WaitForObjectWork(this);
    m_pModelData = std::move(modelData);
}

void CObject::ResetShadowCache()
{
    m_shadowPosition = CVector3(-1.1f, -1.1f, -1.1f);
    m_shadowRotation = CVector3(-1.1f, -1.1f, -1.1f);
}

void CObject::SetScale(float f)
{
    WaitForObjectWork(this);
    // Multiplies the vertices as they stand, not relative to the old factor: 2.0 at factor 1.5,
    // scaled with f = 2, becomes 4.0 and the factor recorded is 2.
    ScaleCoordinates(m_aVertices.Edit(), f);
    if (m_pModelData)
        ScaleModelVertices(*m_pModelData, f);
    AdoptScaleFactor(f);
}

void CObject::AdoptScaleFactor(float f)
{
    m_fScaleFactor = f;
    m_bBoxStale = true;
    // Shadow volumes kept for the old size are stale.
    ResetShadowCache();
}

void CObject::SetMeshArrays(MeshArrays mesh)
{
    WaitForObjectWork(this);
    // The open list pointer would still point into the replaced lists.
    m_aVertices = std::move(mesh.vertices);
    m_aNormals = std::move(mesh.normals);
    m_aTexCoords = std::move(mesh.texCoords);
    m_indexLists = std::move(mesh.indexLists);
    m_pOpenIndexList = nullptr;
    m_bBoxStale = true;
}

void CObject::CopyMeshFrom(CObject& source)
{
    // The source's face records may still be filled by a shadow worker.
    WaitForObjectWork(&source);
    m_pTextureNames = source.m_pTextureNames;
    m_aVertices = source.m_aVertices;
    m_aNormals = source.m_aNormals;
    m_aTexCoords = source.m_aTexCoords;
    m_indexLists = source.m_indexLists;
    m_pOpenIndexList = nullptr;
    // The source's open list now lies in shared lists: it must look it up (and copy) again.
    source.m_pOpenIndexList = nullptr;
    // The source counts its copies and each copy keeps the count at its making: the first copy
    // gets 1, the next 2.
    ++source.m_nCopyCount;
    m_nCopyCount = source.m_nCopyCount;
    // Fresh model records with only the object copies; the source's materials are not carried
    // over.
    auto modelData = std::make_unique<tModelData>();
    if (source.m_pModelData)
        modelData->CopyObjectsFrom(*source.m_pModelData);
    m_pModelData = std::move(modelData);
    m_aMaterialInfo = source.m_aMaterialInfo;
    // The vertices come scaled; the next rescale of the copy measures from the same factor.
    m_fScaleFactor = source.m_fScaleFactor;
    m_bBoxStale = true;
}

void CObject::SetTextureNames(const unsigned int* names, int count, bool ownsNames)
{
    // A null array or a count of 0 or less drops only this object's hold on the names; other
    // holders keep them.
    if (!names || count <= 0) {
        m_pTextureNames.reset();
        return;
    }
    m_pTextureNames = std::make_shared<CTextureNameArray>(
        std::vector<unsigned int>(names, names + count), ownsNames);
}

const unsigned int* CObject::GetTextureNames() const
{
    return m_pTextureNames ? m_pTextureNames->Names().data() : nullptr;
}

int CObject::GetTextureCount() const
{
    return m_pTextureNames ? static_cast<int>(m_pTextureNames->Names().size()) : 0;
}

unsigned int CObject::GetTextureName(int index) const
{
    if (!m_pTextureNames || index < 0 || index >= GetTextureCount())
        return 0;
    return m_pTextureNames->Names()[static_cast<size_t>(index)];
}

CBoundingBox* CObject::EnsureBoundingBox()
{
    // The box is made on the first call with the stale flag cleared; later calls measure again
    // only after a change has marked it stale.
    if (!m_pBoundingBox) {
        m_pBoundingBox = std::make_unique<CBoundingBox>(this);
        m_bBoxStale = false;
    } else if (m_bBoxStale) {
        m_pBoundingBox->Compute();
        m_bBoxStale = false;
    }
    return m_pBoundingBox.get();
}

float CObject::GetBoxWidth()
{
    return EnsureBoundingBox()->GetWidth();
}
float CObject::GetBoxHeight()
{
    return EnsureBoundingBox()->GetHeight();
}
float CObject::GetBoxDepth()
{
    return EnsureBoundingBox()->GetDepth();
}
CVector3 CObject::GetBoxCenter()
{
    return EnsureBoundingBox()->GetCenter();
}

void CObject::GetFootprint(float* m)
{
    assert(m);
    const CBoundingBox* box = EnsureBoundingBox();
    const CVector3 c = box->GetCenter();
    const float hw = box->GetWidth() / 2.0f;
    const float hd = box->GetDepth() / 2.0f;
    // (x, z) pairs going round the box: with centre (0, 0, 0), width 2 and depth 4 they are (-1,
    // 2), (1, 2), (1, -2), (-1, -2).
    const float corners[8]
        = { c.x - hw, c.z + hd, c.x + hw, c.z + hd, c.x + hw, c.z - hd, c.x - hw, c.z - hd };
    for (int i = 0; i < 8; ++i)
        m[i] = corners[i];
}

namespace {
// Turns (x, z) about the vertical axis by the object's rotation and moves it by its translation.
void PlaceOnPlan(float& x, float& z, float cosA, float sinA, const CVector3& t)
{
    // The same turn glRotatef gives about +y: at 90 degrees (cos 0, sin 1) the point (1, 0) goes
    // to (0, -1) before the translation is added.
    const float px = x * cosA + z * sinA + t.x;
    const float pz = -x * sinA + z * cosA + t.z;
    x = px;
    z = pz;
}
} // namespace

void CObject::GetFootprintCorners(float* m)
{
    assert(m);
    if (GetOwnFootprintCorners(m))
        return;
    GetFootprint(m);
    // Only the turn about y applies; 0.01745329 is pi / 180, degrees to radians.
    const float a = m_rotation.y * 0.01745329f;
    const float cosA = std::cos(a);
    const float sinA = std::sin(a);
    for (int i = 0; i < 4; ++i)
        PlaceOnPlan(m[2 * i], m[2 * i + 1], cosA, sinA, m_translation);
}

void CObject::GetBoxCorners(float* m)
{
    assert(m);
    const CBoundingBox* box = EnsureBoundingBox();
    const CVector3 c = box->GetCenter();
    const float hw = box->GetWidth() / 2.0f;
    const float hh = box->GetHeight() / 2.0f;
    const float hd = box->GetDepth() / 2.0f;
    const float a = m_rotation.y * 0.01745329f;
    const float cosA = std::cos(a);
    const float sinA = std::sin(a);
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the x, z and y sides: i = 5 is (+hw, -hd, +hh). Height is
        // moved, never turned.
        float x = c.x + ((i & 1) ? hw : -hw);
        float z = c.z + ((i & 2) ? hd : -hd);
        const float y = c.y + ((i & 4) ? hh : -hh) + m_translation.y;
        PlaceOnPlan(x, z, cosA, sinA, m_translation);
        m[3 * i] = x;
        m[3 * i + 1] = y;
        m[3 * i + 2] = z;
    }
}

void CObject::DrawBoundingBox()
{
    EnsureBoundingBox()->Draw();
}

void CObject::ApplyTransform() const
{
    // GL multiplies each call onto the current matrix, so a vertex is turned about y first, then
    // x, then z, and moved last.
    glTranslatef(m_translation.x, m_translation.y, m_translation.z);
    glRotatef(m_rotation.z, 0.0f, 0.0f, 1.0f);
    glRotatef(m_rotation.x, 1.0f, 0.0f, 0.0f);
    glRotatef(m_rotation.y, 0.0f, 1.0f, 0.0f);
}
