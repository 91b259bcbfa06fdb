/*
 * Places one catalogue model in the scene and keeps its placement in three forms: centre
 * coordinates with plan integers beside them, an angle with its plan rotation matrix, and the
 * transform that Draw and scene editing share. Sizes and elevation feed the centre height, the
 * model found through the model manager is drawn at the centre, and Rescale and
 * UpdateFromTransform bring changes made through the transform back into the placement. Read
 * checks a whole project record before it changes anything, and CloneFrom copies a source offset
 * by 20 units. Shadow support builds face neighbours and publishes the shadow flag atomically, for
 * workers the destructor waits on.
 */
#include "building/Furniture.h"

#include "building/ModelMan.h"
#include "building/ShadowFaces.h"
#include "core/GL.h"
#include "core/Globals.h"
#include "core/ModelRefCounts.h"
#include "core/ObjectWork.h"
#include "core/PlanGeometry.h"
#include "models/3DModel.h"
#include "platform/GLContext.h"

#include <QByteArray>
#include <QDataStream>
#include <QStringDecoder>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>
#include <utility>

namespace {

// The drawn mesh sits 2 above the stored centre; UpdateFromTransform subtracts the same amount
// back out.
constexpr double kDrawLift = 2.0; // the mesh is drawn this far above the furniture's own y
// The default mesh scale, also used when no valid scale property is set.
constexpr float kMeshScale = 200.0f;
constexpr int kMaxModelNameBytes = 1023;
// Angles convert with pi as the single-precision constant, carried in double arithmetic.
constexpr double kPi = double(3.1415927f);

bool FitsPlanInt(double value)
{
    // The bounds are exclusive and one beyond the int range, so any value passing truncates toward
    // zero into int: -2147483648.5 truncates to -2147483648.
    return std::isfinite(value) && value > -2147483649.0 && value < 2147483648.0;
}

double LittleEndianDouble(const char* bytes)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes);
    double value;
    // Copies the bits rather than casting, so the byte pattern becomes a double without an
    // aliasing breach.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool HasParentSegment(const QString& path)
{
    // Backslashes count as separators too: "a\\..\\b" is caught, while "..a" is not a parent
    // segment.
    QString unified = path;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList segments = unified.split(QLatin1Char('/'));
    return segments.contains(QStringLiteral(".."));
}

void RejectRecord(QDataStream& in, QDataStream::Status status, const QString& reason)
{
    qWarning().noquote() << "Furniture record rejected:" << reason;
    // Setting a failing status tells the caller's later reads that the stream is unusable.
    in.setStatus(status);
}

} // namespace

CFurniture::CFurniture()
{
    Init();
    // The flag starts at 0, so a reader never sees shadows on before connectivity exists.
    m_nCastShadow.store(0, std::memory_order_release);
}

CFurniture::CFurniture(const QString& modelName)
    : CFurniture()
{
    if (!modelName.isEmpty())
        SetModel(modelName, true);
}

// A shadow worker may still fill this furniture's face records.
CFurniture::~CFurniture()
{
    // Destruction blocks until pending work on this object ends, so a worker never writes into
    // freed face records.
    WaitForObjectWork(this);
}

void CFurniture::SetModel(const QString& name, bool adoptProportions)
{
    C3DModel* model = g_pModelMan ? g_pModelMan->GetModel(name) : nullptr;
    // An unknown name, or no model manager, leaves the model, the name and the sizes all as they
    // were.
    if (!model)
        return;
    m_modelName = name;
    m_pModel = model;
    if (adoptProportions) {
        // The model's y scale becomes the height, z the width and x the length.
        m_height = double(model->GetScaleY());
        m_width = double(model->GetScaleZ());
        m_length = double(model->GetScaleX());
    }
}

// Every size and the placement start at zero: creation paths set them afterwards, but a furniture
// read or measured before that must not see garbage.
void CFurniture::Init()
{
    SetClassCode(ObjectType::kFurniture);
    SetSubType(ObjectType::kDefaultFurniture);
    m_x = m_y = m_z = 0.0;
    m_elevation = m_width = m_length = m_height = 0.0;
    m_nPlanX = m_nPlanZ = 0;
    SetAngle(0.0);
    m_rgn.CreateRectRgn(0, 0, 0, 0);
    m_pRoom = nullptr;
    m_pModel = nullptr;
    m_modelName.clear();
}

void CFurniture::UpdateTransform()
{
    // The angle goes into the y rotation unchanged, in degrees.
    m_translation = CVector3(float(m_x), float(m_y + kDrawLift), float(m_z));
    m_rotation = CVector3(0.0f, float(m_angle), 0.0f);
    m_scale = CVector3(kMeshScale, kMeshScale, kMeshScale);
}

void CFurniture::UpdateFromTransform()
{
    // Goes through SetPosition and SetAngle so the plan integers and the plan rotation follow the
    // moved transform.
    SetPosition(double(m_translation.x), double(m_translation.z));
    m_y = double(m_translation.y) - kDrawLift;
    SetAngle(double(m_rotation.y));
}

void CFurniture::Draw()
{
    // A height that is zero, negative or NaN draws nothing.
    if (!(m_height > 0.0) || !m_pModel || !HasCurrentGLContext())
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(m_x, m_y, m_z);
    glRotated(m_angle, 0.0, 1.0, 0.0);
    // Length, height and width line up with the model's x, y and z axes.
    const float size[3] = { float(m_length), float(m_height), float(m_width) };
    m_pModel->Draw(size);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

bool CFurniture::DrawInRegion(int unused, CRgn* region)
{
    // Once drawn, later calls report success without drawing again until m_bDrawn is cleared.
    if (m_bDrawn)
        return true;
    if (!CHomeObject::DrawInRegion(unused, region) || !(m_height > 0.0) || !m_pModel)
        return false;
    m_bDrawn = true;
    if (HasCurrentGLContext())
        glEnable(GL_LIGHTING);
    Draw();
    return true;
}

double CFurniture::SetHeight(double height)
{
    const double previous = m_height;
    m_height = height;
    return previous;
}

double CFurniture::SetElevation(double elevation)
{
    const double previous = m_elevation;
    m_elevation = elevation;
    // The centre stands half the height above the elevation, so the height has to be set first:
    // elevation 0 and height 80 put the centre at 40.
    m_y = elevation + m_height / 2.0;
    return previous;
}

double CFurniture::SetLength(double length)
{
    const double previous = m_length;
    m_length = length;
    return previous;
}

double CFurniture::SetWidth(double width)
{
    const double previous = m_width;
    m_width = width;
    return previous;
}

void CFurniture::SetPosition(double x, double z)
{
    m_x = x;
    m_z = z;
    // Keeps the integer plan position in step with every move.
    m_nPlanX = TruncateToPlan(x);
    m_nPlanZ = TruncateToPlan(z);
}

void CFurniture::SetCentre(double x, double y, double z)
{
    SetPosition(x, z);
    m_y = y;
}

double CFurniture::SetAngle(double degrees)
{
    const double previous = m_angle;
    m_angle = degrees;
    const double radians = degrees * kPi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // Row-major 2x2 rotation: at 90 degrees it is about (0, -1, 1, 0).
    m_planRotation[0] = c;
    m_planRotation[1] = -s;
    m_planRotation[2] = s;
    m_planRotation[3] = c;
    return previous;
}

void CFurniture::GetPosition(double& x, double& y, double& z) const
{
    x = m_x;
    y = m_y;
    z = m_z;
}

void CFurniture::GetPlanPosition(int& x, int& z) const
{
    // Worked out from the current centre, not read from the stored plan integers.
    x = TruncateToPlan(m_x);
    z = TruncateToPlan(m_z);
}

void CFurniture::SetModelName(const QString& name)
{
    // Only the first name sticks, but the reference count is raised on every call.
    if (m_modelName.isEmpty())
        m_modelName = name;
    ModelRefCounts::Add(name);
}

QString CFurniture::GetReportLine() const
{
    return QStringLiteral("Furniture:") + m_modelName + QLatin1Char('\t')
        + QString::number(ModelRefCounts::Count(m_modelName));
}

void CFurniture::ApplyModelScale()
{
    bool ok = false;
    // The property is parsed as base 10; a missing, unparsable or non-positive value falls back to
    // 200.
    const int scale = m_properties.value(QStringLiteral("99scale")).toInt(&ok, 10);
    SetScale(ok && scale > 0 ? float(scale) : kMeshScale);
}

void CFurniture::Rescale(float size)
{
    if (!(size > 0.0f))
        return;
    // The placement as dragged, before it is changed here.
    UpdateFromTransform();
    const float current = GetScaleFactor();
    // Without a current scale the sizes are kept: the factor is 1.
    const double factor = current > 0.0f ? double(size) / double(current) : 1.0;
    float lowest = 0.0f;
    const std::vector<float>& vertices = std::as_const(*this).GetVertices();
    // Every third float from index 1 is a y coordinate; the lowest is taken from the mesh as it
    // stands before rescaling.
    for (std::size_t i = 1; i < vertices.size(); i += 3)
        lowest = i == 1 ? vertices[i] : std::min(lowest, vertices[i]);
    // SetScale multiplies the mesh and records its argument as the factor: back to the model's
    // own size first, then up to the new one, so the factor ends up as size.
    if (current > 0.0f)
        SetScale(1.0f / current);
    SetScale(size);
    m_fChosenScale = size;
    m_length *= factor;
    m_width *= factor;
    m_height *= factor;
    // The mesh shrank or grew about its origin; its lowest point goes back to where it was.
    m_y += (1.0 - factor) * double(lowest);
    UpdateTransform();
}

bool CFurniture::Read(QDataStream& in)
{
    // Eight doubles and the name's byte count.
    char head[8 * 8 + 4];
    // Eight doubles in the order x, y, z, angle, elevation, width, length, height, then an int32
    // name length, all little-endian.
    if (in.readRawData(head, int(sizeof head)) != int(sizeof head)) {
        RejectRecord(in, QDataStream::ReadPastEnd, QStringLiteral("truncated placement"));
        return false;
    }
    double values[8];
    for (int i = 0; i < 8; ++i) {
        values[i] = LittleEndianDouble(head + 8 * i);
        if (!std::isfinite(values[i])) {
            RejectRecord(in, QDataStream::ReadCorruptData,
                QStringLiteral("value %1 is not a finite number").arg(i));
            return false;
        }
    }
    if (!FitsPlanInt(values[0]) || !FitsPlanInt(values[2])) {
        RejectRecord(in, QDataStream::ReadCorruptData,
            QStringLiteral("position %1, %2 is off the plan").arg(values[0]).arg(values[2]));
        return false;
    }
    const qint32 nameBytes = qFromLittleEndian<qint32>(head + 64);
    // A length of 0 is allowed and gives an empty name.
    if (nameBytes < 0 || nameBytes > kMaxModelNameBytes) {
        RejectRecord(in, QDataStream::ReadCorruptData,
            QStringLiteral("model name length %1").arg(nameBytes));
        return false;
    }
    QByteArray bytes(nameBytes, Qt::Uninitialized);
    if (nameBytes > 0 && in.readRawData(bytes.data(), nameBytes) != nameBytes) {
        RejectRecord(in, QDataStream::ReadPastEnd, QStringLiteral("truncated model name"));
        return false;
    }

    QStringDecoder decoder("GB18030");
    // GB18030 is used when the platform provides it; otherwise the bytes are read as Latin-1.
    QString name = decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
    if (name.contains(QChar(0))) {
        RejectRecord(
            in, QDataStream::ReadCorruptData, QStringLiteral("model path holds a NUL character"));
        return false;
    }
    if (HasParentSegment(name)) {
        RejectRecord(in, QDataStream::ReadCorruptData,
            QStringLiteral("model path \"%1\" leaves the program folder").arg(name));
        return false;
    }
    // Older projects name the packed model ".3dm"; the file beside it is the ".3ds".
    if (name.endsWith(QLatin1String(".3dm")))
        name.replace(name.size() - 3, 3, QStringLiteral("3ds"));

    // All checks passed: the record is applied only here, and the centre height comes straight
    // from the record rather than from the elevation.
    SetCentre(values[0], values[1], values[2]);
    SetAngle(values[3]);
    m_elevation = values[4];
    m_width = values[5];
    m_length = values[6];
    m_height = values[7];
    m_modelName = g_szCurrentPath + name;
    return true;
}

void CFurniture::CloneFrom(const CFurniture& source)
{
    SetClassCode(ObjectType::kFurniture);
    SetSubType(source.GetSubType());
    // Goes through SetModelName, so the copy also raises the model's reference count.
    SetModelName(source.GetModelName());
    // The copy is the same item: every size is the source's own, width included.
    SetHeight(source.m_height);
    SetElevation(source.m_elevation);
    // The source's centre height, not the one its elevation implies: the sizes are the
    // catalogue's millimetres, the centre stands in plan units.
    SetCentre(double(source.CObject::GetPositionX()) + 20.0, source.m_y,
        double(source.CObject::GetPositionZ()) + 20.0);
    SetLength(source.m_length);
    SetWidth(source.m_width);
    SetAngle(source.m_angle);
    // The copy starts without shadows and without connectivity of its own.
    SetCastShadow(false);
    UpdateTransform();
    m_aMaterialInfo = source.m_aMaterialInfo;
    m_jsonPath = source.m_jsonPath;
    m_properties = source.m_properties;
    m_fChosenScale = source.m_fChosenScale;
}

void CFurniture::SetCastShadow(bool on)
{
    if (on) {
        // Neighbours are linked before the flag is stored.
        BuildConnectivity();
        // Published after the faces are complete, so a reader that sees 1 sees the neighbours.
        m_nCastShadow.store(1, std::memory_order_release);
    } else {
        m_nCastShadow.store(0, std::memory_order_release);
        // The flag drops before the cache is reset, so a reader seeing 0 stops using the shadow
        // data first.
        ResetShadowCache();
    }
}

void CFurniture::BuildConnectivity()
{
    // Without model data there is nothing to link and the call does nothing.
    if (m_pModelData)
        BuildConnectivity(*m_pModelData);
}

void CFurniture::BuildConnectivity(tModelData& model)
{
    for (t3DObject& object : model.objects) {
        if (!IsShadowMeshRecord(object))
            ShadowFaces::LinkNeighboursByPosition(object);
    }
}

void CFurniture::ComputeFacePlanes(tModelData& model)
{
    for (t3DObject& object : model.objects) {
        // Shadow mesh records are skipped, and faces with out-of-range indices keep their old
        // plane.
        if (IsShadowMeshRecord(object))
            continue;
        for (tTriangleFace& face : object.faces.Edit()) {
            if (ShadowFaces::IndicesValid(face, object.vertices.size()))
                ShadowFaces::ComputePlane(face, object);
        }
    }
}
