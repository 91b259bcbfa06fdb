#pragma once

// What doors and windows share: their place in the wall (hole, footprint, model angle), the sizing
// of their 3DS model into the hole, their shadow data, their binary project record, and the base
// class that puts these together.

#include "core/HomeObject.h"
#include "core/PlanPoint.h"
#include "core/Vector.h"

#include <QString>

#include <array>
#include <vector>

class CObject;
class CRoom;
class CWall;
class QDataStream;
struct tModelData;

// Turn of an opening's model about the vertical axis, in degrees, for the wall direction d.
double OpeningModelAngle(double dx, double dz);

// Where an opening of half-extent `width` sits at `position` along a wall from `start` with unit
// direction (dx, dz) and half-thickness `halfThickness`.
struct OpeningPlacement
{
    double angle = 0.0;
    double centreX = 0.0;
    double centreZ = 0.0;
    // c0, c1, c2, c3 and c0 again: c0 and c3 on side 1 (+n), c1 and c2 on side 2.
    std::array<CPlanPoint, 5> hole;
    // The hole widened by 2 on every side.
    std::array<CPlanPoint, 4> footprint;
};

OpeningPlacement PlaceOpening(const CPlanPoint& start, double dx, double dz, double position,
    double width, double halfThickness);

// Sizes an opening's model (its vertex array and the sub-objects of its model data) to a box of
// the given extents centred on its origin. The mesh is kept at unit size here and every call
// scales that copy, so sizing is repeatable and a zero size (a door of height 0) loses nothing;
// a mesh that changed since the last call (a new model) is taken as the new unit source.
class COpeningModelFit
{
public:
    // Returns true when the model data's vertices changed (shadow planes are then stale).
    bool Apply(CObject& object, const CVector3& size);
    // Forgets the unit copy, so the next call measures the object's mesh afresh.
    void Forget();
    // True once the model data has been sized.
    bool ModelDataSized() const { return m_bModelDataSized; }

private:
    bool VerticesInStep(const std::vector<float>& vertices) const;
    bool ModelInStep(const tModelData& model) const;

    std::vector<float> m_unitVertices;
    std::vector<std::vector<CVector3>> m_unitModel;
    CVector3 m_centre;
    CVector3 m_divisor { 1.0f, 1.0f, 1.0f };
    CVector3 m_lastSize;
    bool m_bHaveUnitVertices = false;
    bool m_bHaveUnitModel = false;
    bool m_bModelDataSized = false;
};

// The shadow data of an opening's model: face planes, then face neighbours through per-vertex
// edge lists, for every sub-object that is not a ready-made shadow mesh.
void BuildOpeningShadowData(tModelData& model);

// The binary project record of a door (position, width, bottom, height) or a window (position,
// width, top, bottom): four little-endian doubles, an int32 byte count below 1024 and the model
// path in GB18030 relative to g_szCurrentPath.
struct OpeningRecord
{
    double values[4] = { 0.0, 0.0, 0.0, 0.0 };
    // Absolute: g_szCurrentPath in front, a ".3dm" suffix read as ".3ds".
    QString modelPath;
};

// A malformed record (short, non-finite values, bad length, a path leaving the program folder)
// marks the stream, is reported on the console with `kind` and returns false.
bool ReadOpeningRecord(QDataStream& in, const char* kind, OpeningRecord& record);
// Writes the record with g_szCurrentPath cut off the path's front when it is there. A path too
// long for the record is reported and nothing is written (false).
bool WriteOpeningRecord(QDataStream& out, const char* kind, const OpeningRecord& record);

// A door or a window in a wall: a hole through the wall's full thickness with a 3DS model sized
// into it. The wall owns its openings and keeps them sorted along it; an opening works out its
// hole, footprint and model placement from the wall whenever its position or width changes.
// What differs is the opening's heights: the subclass says how high the model is and where its
// centre stands, and which two heights its project record holds. Lengths are centimetres, the
// angle degrees.
class CWallOpening : public CHomeObject
{
public:
    ~CWallOpening() override;

    // Sizes the model to the hole (2 x width along the wall, the model height upward, 2/3 of the
    // wall's thickness across) at the opening's centre. Repeatable: the same sizes give the same
    // mesh.
    void UpdateTransform() override;
    // Draws the mesh positions for picking, through the renderer's geometry hook, when the model
    // has a height.
    void Draw() override;

    // Takes the wall's direction and side normals; the hole follows at BuildMesh.
    void SetWall(CWall* wall);
    CWall* GetWall() const { return m_pWall; }

    void SetPosition(double position);
    using CObject::SetPosition;

    double GetPosition() const { return m_dPosition; }
    double GetWidth() const { return m_dWidth; }
    double GetAngle() const { return m_dModelAngle; }
    double GetWallHalfThickness() const { return m_dThickness; }
    // The model's centre (x, centre height, z).
    const double* GetModelPosition() const { return m_dModelPosition; }
    // The model's centre on the plan, truncated toward zero.
    void GetPlanPosition(int& x, int& z) const;
    CPlanPoint GetPlanPosition() const;
    // The four hole corners c0..c3: c0 and c3 on side 1, c1 and c2 on side 2, c0 and c1 at the
    // opening's begin along the wall.
    void GetCorners(CPlanPoint corners[4]) const;
    const CPlanPoint* GetCorners() const { return m_ptCorner; }
    const CRgn& GetHoleRegion() const { return m_holeRgn; }
    // 0 gives the wall's normal n = (d.z, -d.x), which points to side 1; any other value -n.
    void GetSideNormal(int which, double& x, double& z) const;

    // The room the opening faces on a side: index 1 for side 1, 0 for side 2.
    CRoom* GetRoom(int side) const;
    void SetRoom(int side, CRoom* room);

    void SetModelPath(const QString& path) { m_modelPath = path; }
    QString GetModelPath() const { return m_modelPath; }
    // Reads the 3DS file into the opening's mesh; on success sizes it and puts the opening into
    // the scene. The path is not stored.
    bool LoadModel(const QString& path);
    // As LoadModel, without the scene: for openings read ahead of the document taking them.
    bool LoadModelMesh(const QString& path);

    // Recomputes the model angle and centre, the hole and the footprint from the wall; nothing
    // without a wall.
    void BuildMesh();
    // Takes the hole out of the region.
    void SubtractHole(CRgn& region) const;

    // On: face planes and face neighbours of the model for shadow volumes. Off: the shadow is
    // marked as never built.
    void SetCastShadow(bool on) override;
    int GetCastShadow() const override { return m_bCastShadow ? 1 : 0; }
    bool IsModelDataScaled() const { return m_fit.ModelDataSized(); }

    // The binary project record: position, width, the subclass's two heights, then the model
    // path, which is loaded (a model that cannot be loaded is reported by the loader; the record
    // still counts as read). A malformed record changes nothing, marks the stream and returns
    // false.
    bool Read(QDataStream& in);
    // The record alone: the opening takes its place and model path, but no model is loaded.
    bool ReadRecord(QDataStream& in);
    bool Write(QDataStream& out) const;
    // The record's four values as a project file holds them (position, width, the subclass's
    // two heights), kept as they are: a file must save back what it opened with, so none of the
    // editing limits of the setters applies. Builds the hole when the opening has a wall.
    void TakeRecordValues(double position, double width, double third, double fourth);

protected:
    // subType: ObjectType::kDoor or kWindow; recordKind names the record on the console.
    CWallOpening(int subType, const char* recordKind);

    // The height the model is sized to, and the height of its centre that BuildMesh sets.
    virtual double ModelHeight() const = 0;
    virtual double ModelCentreHeight() const = 0;
    // The third and fourth values of the project record.
    virtual void SetRecordHeights(double third, double fourth) = 0;
    virtual void GetRecordHeights(double& third, double& fourth) const = 0;

    CWall* m_pWall = nullptr;
    double m_dPosition = 0.0;
    double m_dWidth = 0.0;
    double m_dModelPosition[3] = { 0.0, 0.0, 0.0 };

private:
    void TakeWallDirection();
    void RefreshShadowData();

    const char* m_recordKind;
    CRoom* m_pRoom[2] = { nullptr, nullptr };
    double m_dDirection[2] = { 1.0, 0.0 };
    double m_dNormal[2][2] = { { 0.0, -1.0 }, { 0.0, 1.0 } };
    CPlanPoint m_ptCorner[5];
    CRgn m_holeRgn;
    QString m_modelPath;
    double m_dModelAngle = 0.0;
    double m_dThickness = 0.0;
    bool m_bCastShadow = false;
    COpeningModelFit m_fit;
};
