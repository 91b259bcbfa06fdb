#pragma once

#include "core/CopyOnWrite.h"
#include "core/Material3D.h"
#include "core/MaterialInfo.h"
#include "core/ModelData.h"
#include "core/Vector.h"

#include <QList>

#include <map>
#include <memory>
#include <vector>

class CBoundingBox;
class C3dsAnimLoader;

// Type codes: the class code and subtype identify an object and are its first two GL pick names.
namespace ObjectType {
constexpr int kBuilding = 11115;
constexpr int kFurniture = 11114;
constexpr int kCarpetClass = 10;

constexpr int kWall = 13;
constexpr int kDoor = 14;
constexpr int kWindow = 15;
constexpr int kFloor = 19;
constexpr int kRoom = 20;
constexpr int kBox = 100;
constexpr int kCeiling = 105;
constexpr int kGroundPick = 120;
constexpr int kRoomFloor = 11125;
constexpr int kWallLike = 11126;
constexpr int kRoomCeiling = 11127;
constexpr int kCarpet = 78;
constexpr int kDefaultFurniture = 19;
constexpr int kRoomFloorPickName = 1000;
} // namespace ObjectType

// GL texture names of an object's materials. Copies of one model share them; the last holder
// deletes them (when a GL context is current), so no copy can free names another still draws.
// Names borrowed from the texture cache (room surfaces) are never deleted here.
class CTextureNameArray
{
public:
    CTextureNameArray(std::vector<unsigned int> names, bool ownsNames);
    ~CTextureNameArray();
    CTextureNameArray(const CTextureNameArray&) = delete;
    CTextureNameArray& operator=(const CTextureNameArray&) = delete;

    const std::vector<unsigned int>& Names() const { return m_names; }

private:
    std::vector<unsigned int> m_names;
    bool m_bOwnsNames;
};

// Root of every object the scene draws or picks, and of the cameras.
class CObject
{
public:
    using IndexLists = std::map<MATERIAL3D, std::vector<unsigned int>>;

    CObject();
    virtual ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Copies the subclass's own placement into translation, rotation and scale.
    virtual void UpdateTransform() = 0;
    // Copies translation and rotation back into the subclass's own placement.
    virtual void UpdateFromTransform() = 0;

    int GetType() const { return m_nClassCode; }
    int& GetClassCode() { return m_nClassCode; }
    int GetSubType() const { return m_nSubType; }
    void SetClassCode(int code) { m_nClassCode = code; }
    void SetSubType(int subType) { m_nSubType = subType; }
    bool IsType(int classCode, int subType) const
    {
        return m_nClassCode == classCode && m_nSubType == subType;
    }

    // The model whose mesh (and GL textures) this object shares with others; empty when none.
    virtual QString GetModelKey() const { return QString(); }

    unsigned char GetInScene() const { return m_bInScene; }
    void SetInScene(unsigned char inScene) { m_bInScene = inScene; }

    void SetPosition(const CVector3& position) { m_translation = position; }
    void SetPosition(float x, float y, float z) { m_translation = CVector3(x, y, z); }
    void SetPositionX(float x) { m_translation.x = x; }
    void SetPositionY(float y) { m_translation.y = y; }
    void SetPositionZ(float z) { m_translation.z = z; }
    CVector3 GetPosition() const { return m_translation; }
    float GetPositionX() const { return m_translation.x; }
    float GetPositionY() const { return m_translation.y; }
    float GetPositionZ() const { return m_translation.z; }

    void SetRotation(float x, float y, float z) { m_rotation = CVector3(x, y, z); }
    CVector3 SetRotation(const CVector3& rotation)
    {
        m_rotation = rotation;
        return m_rotation;
    }
    CVector3 GetRotation() const { return m_rotation; }
    float GetRotationY() const { return m_rotation.y; }
    CVector3 GetScale() const { return m_scale; }
    float GetScaleFactor() const { return m_fScaleFactor; }

    tModelData* GetModelData() const { return m_pModelData.get(); }
    // Takes ownership of the model data read for this object (the previous one is freed).
    void SetModelData(std::unique_ptr<tModelData> modelData);
    C3dsAnimLoader* GetAnimLoader() const { return m_pAnimLoader; }
    void SetAnimLoader(C3dsAnimLoader* loader) { m_pAnimLoader = loader; }

    // Scales every vertex of the mesh and of the model's sub-objects by f.
    void SetScale(float f);
    // Makes this object draw the source's mesh: arrays and texture names shared until changed.
    void CopyMeshFrom(CObject& source);
    // The four mesh arrays together, as copies of one model share them.
    struct MeshArrays
    {
        CopyOnWrite<std::vector<float>> vertices;
        CopyOnWrite<std::vector<float>> normals;
        CopyOnWrite<std::vector<float>> texCoords;
        CopyOnWrite<IndexLists> indexLists;
    };
    // Takes the arrays as they are (shared with whoever else holds them).
    void SetMeshArrays(MeshArrays mesh);
    MeshArrays GetMeshArrays() const
    {
        return { m_aVertices, m_aNormals, m_aTexCoords, m_indexLists };
    }
    // Records f as the scale factor of a mesh that comes already scaled by it (shared with a copy
    // that was), as SetScale would leave it without multiplying again.
    void AdoptScaleFactor(float f);
    int GetCopyCount() const { return m_nCopyCount; }

    // Texture names: the array is copied and shared with mesh copies; with ownsNames the last
    // holder deletes the GL names, otherwise they belong to someone else (the texture cache).
    void SetTextureNames(const unsigned int* names, int count, bool ownsNames = true);
    // Shares the other object's texture names (the same array, as mesh copies do).
    void ShareTextureNamesFrom(const CObject& other) { m_pTextureNames = other.m_pTextureNames; }
    const unsigned int* GetTextureNames() const;
    int GetTextureCount() const;
    unsigned int GetTextureName(int index) const;

    // Mesh arrays. Copies of one model share them: the getters only read, and the Edit forms,
    // for changing them, first make this object's own copy when it shares.
    const std::vector<float>& GetVertices() const { return m_aVertices; }
    const std::vector<float>& GetNormals() const { return m_aNormals; }
    const std::vector<float>& GetTexCoords() const { return m_aTexCoords; }
    const IndexLists& GetIndexLists() const { return m_indexLists; }
    std::vector<float>& EditVertices() { return m_aVertices.Edit(); }
    std::vector<float>& EditNormals() { return m_aNormals.Edit(); }
    std::vector<float>& EditTexCoords() { return m_aTexCoords.Edit(); }
    IndexLists& EditIndexLists()
    {
        m_pOpenIndexList = nullptr; // the caller may change the lists
        return m_indexLists.Edit();
    }
    // True when this object draws the very arrays of the other (copies of one model), all four.
    bool SharesMeshWith(const CObject& other) const
    {
        return m_aVertices.SharesWith(other.m_aVertices) && m_aNormals.SharesWith(other.m_aNormals)
            && m_aTexCoords.SharesWith(other.m_aTexCoords)
            && m_indexLists.SharesWith(other.m_indexLists);
    }
    // Call after changing the vertex array directly, so the next box query measures again.
    void InvalidateBoundingBox() { m_bBoxStale = true; }

    QList<MaterialInfo>& GetMaterialInfos() { return m_aMaterialInfo; }
    const QList<MaterialInfo>& GetMaterialInfos() const { return m_aMaterialInfo; }

    CVector3& ShadowPosition() { return m_shadowPosition; }
    CVector3& ShadowRotation() { return m_shadowRotation; }
    void ResetShadowCache();

    // Box queries; the first one measures the mesh and may re-centre it (see CBoundingBox).
    CBoundingBox* EnsureBoundingBox();
    bool HasBoundingBox() const { return m_pBoundingBox != nullptr; }
    float GetBoxWidth();
    float GetBoxHeight();
    float GetBoxDepth();
    CVector3 GetBoxCenter();
    // Four (x, z) corners of the box footprint around its centre, unturned and unmoved.
    void GetFootprint(float* m);
    // Four (x, z) corners of the footprint in scene coordinates.
    void GetFootprintCorners(float* m);
    // Eight corners of the box, turned and moved like the footprint corners (x, y, z each).
    void GetBoxCorners(float* m);
    void DrawBoundingBox();
    // Translate, then rotate about z, x and y.
    void ApplyTransform() const;

protected:
    // Objects with footprint corners of their own (walls, floors) return them here.
    virtual bool GetOwnFootprintCorners(float* /*m*/) { return false; }

    std::unique_ptr<CBoundingBox> m_pBoundingBox;
    bool m_bBoxStale = false;
    std::unique_ptr<tModelData> m_pModelData;
    C3dsAnimLoader* m_pAnimLoader = nullptr;

    int m_nClassCode = 0;
    int m_nSubType = 0;
    unsigned char m_bInScene = 0;

    std::shared_ptr<CTextureNameArray> m_pTextureNames;
    int m_nCopyCount = 0;

    CVector3 m_shadowPosition;
    CVector3 m_shadowRotation;
    CVector3 m_translation;
    CVector3 m_rotation;
    CVector3 m_scale;
    float m_fScaleFactor = 0.0f;

    CopyOnWrite<std::vector<float>> m_aVertices;
    CopyOnWrite<std::vector<float>> m_aNormals;
    CopyOnWrite<std::vector<float>> m_aTexCoords;
    CopyOnWrite<IndexLists> m_indexLists;
    // The list of the material being drawn (HomeObject::AddVertex), looked up once per material;
    // null whenever the lists may have changed, and not used while another holder shares them.
    std::vector<unsigned int>* m_pOpenIndexList = nullptr;
    QList<MaterialInfo> m_aMaterialInfo;
};
