#pragma once

#include "core/HomeObject.h"

#include <QMap>
#include <QString>

#include <atomic>

class C3DModel;
class CRoom;
class QDataStream;

// A piece of furniture placed in the home. Its geometry is its own home-object mesh, read from the
// 3DS file named by the model name; the sizes are centimetres, the angle degrees about y. A
// furniture made from a model name instead shares a normalised model of the model cache and draws
// it in immediate mode.
class CFurniture : public CHomeObject
{
public:
    CFurniture();
    // Attaches the cached model of the name (relative to g_szCurrentPath) and takes its
    // proportions as sizes; an empty name attaches nothing.
    explicit CFurniture(const QString& modelName);
    ~CFurniture() override;

    void UpdateTransform() override;
    void UpdateFromTransform() override;
    // The attached model at the furniture's place, turn and sizes (length, height, width along
    // x, y, z); nothing without a model or height.
    void Draw() override;
    // As Draw, once in the furniture's life and only where the footprint meets the region; true
    // when the furniture counts as drawn (also every time after that once).
    bool DrawInRegion(int unused, CRgn* region) override;

    // Asks g_pModelMan for the model of the name. When one comes back it becomes the name and the
    // model, and with adoptProportions the sizes become its proportions (largest extent 1). When
    // none comes back (or there is no cache) nothing changes. The cache keeps the model.
    void SetModel(const QString& name, bool adoptProportions);
    C3DModel* GetModel() const { return m_pModel; }

    // Setters return the previous value.
    virtual double SetHeight(double height);
    // Also puts the centre at elevation + height / 2.
    virtual double SetElevation(double elevation);
    virtual double SetLength(double length);
    virtual double SetWidth(double width);
    // Plan position; the centre height is kept. The translation follows at UpdateTransform.
    virtual void SetPosition(double x, double z);
    using CObject::SetPosition;
    // Plan position and centre height at once, as the project readers store them.
    void SetCentre(double x, double y, double z);
    double SetAngle(double degrees);

    void GetPosition(double& x, double& y, double& z) const;
    using CObject::GetPosition;
    void GetPlanPosition(int& x, int& z) const;
    double GetElevation() const { return m_elevation; }
    double GetAngle() const { return m_angle; }
    double GetWidth() const { return m_width; }
    double GetLength() const { return m_length; }
    double GetHeight() const { return m_height; }
    // cos a, -sin a, sin a, cos a of the current angle.
    const double* GetRotationMatrix() const { return m_planRotation; }

    // A furniture keeps the first name it is given, but every call counts one more user of name.
    void SetModelName(const QString& name);
    QString GetModelName() const { return m_modelName; }
    QString GetModelKey() const override { return m_modelName; }
    // "Furniture:<name>\t<users of the name>", for the console.
    QString GetReportLine() const;

    void SetJsonPath(const QString& path) { m_jsonPath = path; }
    QString GetJsonPath() const { return m_jsonPath; }
    void SetProperties(const QMap<QString, QString>& properties) { m_properties = properties; }
    QMap<QString, QString> GetProperties() const { return m_properties; }
    // Scales the mesh by the item's "99scale" property, or by 200 when it gives no positive size.
    void ApplyModelScale();
    // Makes size (centimetres, above 0) the furniture's scale factor, its largest measure: the
    // mesh is scaled by size / the current factor, length, width and height follow by the same
    // factor, and the piece keeps its bottom where it was. A furniture without a factor yet takes
    // size as a factor of its model's own unit size.
    void Rescale(float size);
    // The scale factor the user chose, which project files keep; 0 while the furniture has the
    // size its catalogue description gives it.
    float GetChosenScale() const { return m_fChosenScale; }
    void SetChosenScale(float scale) { m_fChosenScale = scale; }

    CRoom* GetRoom() const { return m_pRoom; }
    void SetRoom(CRoom* room) { m_pRoom = room; }

    // Reads the binary project record: eight little-endian doubles (centre x, y, z, angle,
    // elevation, width, length, height), an int32 byte count below 1024 and the model path in
    // GB18030, relative to g_szCurrentPath. A malformed record leaves the furniture unchanged,
    // marks the stream and returns false. The name is taken as it is, not counted as a user.
    bool Read(QDataStream& in);

    // Makes this new furniture a pasted copy of source, 20 further along x and z at the source's
    // centre height and elevation. The mesh is copied separately (CopyMeshFrom).
    void CloneFrom(const CFurniture& source);

    // On: builds the face neighbours the shadow volumes need (run on a worker thread). Off: marks
    // the shadow as not computed.
    void SetCastShadow(bool on) override;
    int GetCastShadow() const override { return m_nCastShadow.load(std::memory_order_acquire); }
    void BuildConnectivity();
    // Entry e of a face names the face (index + 1) that runs the edge from corner e to corner
    // e + 1 the other way, corners meeting by position; shadow meshes are skipped. Idempotent.
    static void BuildConnectivity(tModelData& model);
    // The plane through each face's three vertices, for the sub-objects that are not shadow meshes.
    static void ComputeFacePlanes(tModelData& model);

private:
    void Init();

    C3DModel* m_pModel = nullptr;
    bool m_bDrawn = false;
    QString m_modelName;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
    double m_angle = 0.0;
    double m_elevation = 0.0;
    double m_width = 0.0;
    double m_length = 0.0;
    double m_height = 0.0;
    int m_nPlanX = 0;
    int m_nPlanZ = 0;
    double m_planRotation[4] = { 1.0, 0.0, 0.0, 1.0 };
    // Written by the shadow worker, read by the render system on the GUI thread.
    std::atomic<int> m_nCastShadow { 0 };
    QString m_jsonPath;
    QMap<QString, QString> m_properties;
    float m_fChosenScale = 0.0f;
    CRoom* m_pRoom = nullptr;
};
