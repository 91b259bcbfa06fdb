/*
 * Places an opening in its wall, fits its 3DS mesh to the opening's size, and reads and writes its
 * binary project record. PlaceOpening turns the wall's start, its direction and the opening's
 * position, half width and half thickness into an angle, a centre, the hole outline and a slightly
 * larger footprint, which BuildMesh keeps as regions. UpdateTransform then sizes the mesh through
 * COpeningModelFit. The fit keeps unit copies of the mesh and of its model records, so repeated
 * sizing never compounds, and shadow data are rebuilt when the model records change. The record
 * holds four doubles and a GB18030 path relative to g_szCurrentPath.
 */
#include "building/OpeningModel.h"

#include "building/Furniture.h"
#include "building/Wall.h"
#include "core/GL.h"
#include "core/GeometryDrawer.h"
#include "core/Globals.h"
#include "core/ModelData.h"
#include "core/Object.h"
#include "core/PlanGeometry.h"
#include "core/SceneHooks.h"
#include "models/Utils.h"

#include <QByteArray>
#include <QDataStream>
#include <QDebug>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Model angles convert with pi written as 3.1415927.
constexpr double kPi = 3.1415927;
// Path counts of 0 to 1023 bytes are accepted; the head holds the four doubles and the int32
// count, 36 bytes in all.
constexpr int kMaxPathBytes = 1023;
constexpr int kRecordHeadBytes = 4 * 8 + 4;

double Clamped(double value, double lo, double hi)
{
    return std::min(hi, std::max(lo, value));
}

// Plan points are integers; TruncateToPlan turns the exact corner coordinates into them.
CPlanPoint PlanPoint(double x, double z)
{
    return CPlanPoint(TruncateToPlan(x), TruncateToPlan(z));
}

// The usable divisor of an extent: a flat or empty axis keeps its coordinates.
float Divisor(float extent)
{
    // For example, a mesh whose x values are all equal has an x extent of 0, so x is only shifted
    // to the centre, not divided; NaN or infinite extents also fall back to 1.
    return std::isfinite(extent) && extent > 0.0f ? extent : 1.0f;
}

// With the centre and divisor taken from the mesh's box, every coordinate on a non-flat axis lands
// in [-0.5, 0.5].
CVector3 Unit(const CVector3& v, const CVector3& centre, const CVector3& divisor)
{
    return CVector3(
        (v.x - centre.x) / divisor.x, (v.y - centre.y) / divisor.y, (v.z - centre.z) / divisor.z);
}

CVector3 Sized(const CVector3& unit, const CVector3& size)
{
    return CVector3(unit.x * size.x, unit.y * size.y, unit.z * size.z);
}

bool SameVector(const CVector3& a, const CVector3& b)
{
    // Uses exact float equality: only an exact match counts as in step, so any change made
    // elsewhere to the mesh forces a new measurement.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

double LittleEndianDouble(const char* bytes)
{
    // The eight bytes are read as a little-endian integer and their bits copied into a double, so
    // the result does not depend on the host's byte order.
    const quint64 bits = qFromLittleEndian<quint64>(bytes);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void AppendLittleEndianDouble(QByteArray& bytes, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char raw[8];
    qToLittleEndian<quint64>(bits, raw);
    bytes.append(raw, 8);
}

bool HasParentSegment(const QString& path)
{
    QString unified = path;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes are unified first, so "a\..\b" is caught as well as "a/../b"; a name that merely
    // contains two dots, such as "a..b", is not a segment and passes.
    return unified.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

bool Reject(QDataStream& in, QDataStream::Status status, const char* kind, const QString& reason)
{
    // Logs the reason with the record kind, then sets the stream status so the caller's later
    // reads see the failure.
    qWarning().noquote() << kind << "record rejected:" << reason;
    in.setStatus(status);
    return false;
}

} // namespace

// Maps a unit direction to a model angle in degrees over the full turn. dx >= 0 gives -90 to 90
// through asin(dz); dx < 0 with dz >= 0 gives 90 to 180 through acos(dx); both negative give 180
// to 270 through atan. For example, (0, 1) gives 90, (-1, 0) gives 180, and (-0.6, -0.8) gives
// atan(1.333) + 180, about 233.13.
double OpeningModelAngle(double dx, double dz)
{
    // Rounding can push a unit component just past 1, where asin and acos have no value.
    if (dx >= 0.0)
        return std::asin(Clamped(dz, -1.0, 1.0)) * 180.0 / kPi;
    if (dz >= 0.0)
        return std::acos(Clamped(dx, -1.0, 1.0)) * 180.0 / kPi;
    return std::atan(dz / dx) * 180.0 / kPi + 180.0;
}

OpeningPlacement PlaceOpening(const CPlanPoint& start, double dx, double dz, double position,
    double width, double halfThickness)
{
    OpeningPlacement placement;
    placement.angle = OpeningModelAngle(dx, dz);
    // With a unit direction, position is the distance of the centre from the wall's start along
    // the wall.
    const double cx = start.x + position * dx;
    const double cz = start.y + position * dz;
    placement.centreX = cx;
    placement.centreZ = cz;

    // n = (d.z, -d.x) points to side 1.
    const double nx = dz;
    const double nz = -dx;
    const auto corner = [&](double along, double across) {
        return PlanPoint(cx + along * dx + across * nx, cz + along * dz + across * nz);
    };
    const double w = width;
    const double t = halfThickness;
    // width and halfThickness are half measures: the hole spans 2 * width along the wall and the
    // wall's full thickness across it, and the fifth point repeats the first to close the outline.
    // For example, start (0, 0), d (1, 0), position 100, width 40 and halfThickness 10 give centre
    // (100, 0) and hole (60, -10), (60, 10), (140, 10), (140, -10), (60, -10).
    placement.hole = { corner(-w, t), corner(-w, -t), corner(w, -t), corner(w, t), corner(-w, t) };
    const double fw = w + 2.0;
    const double ft = t + 2.0;
    // The footprint is the hole grown by 2 on every side, as four points without the closing
    // repeat; in the example it runs from (58, -12) to (142, 12).
    placement.footprint = { corner(-fw, ft), corner(-fw, -ft), corner(fw, -ft), corner(fw, ft) };
    return placement;
}

bool COpeningModelFit::VerticesInStep(const std::vector<float>& vertices) const
{
    // The mesh is in step while it is still exactly the unit copy times the last size; a different
    // float count means a new mesh was loaded.
    if (!m_bHaveUnitVertices || vertices.size() != m_unitVertices.size())
        return false;
    const float size[3] = { m_lastSize.x, m_lastSize.y, m_lastSize.z };
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        for (size_t axis = 0; axis < 3; ++axis) {
            if (vertices[i + axis] != m_unitVertices[i + axis] * size[axis])
                return false;
        }
    }
    return true;
}

bool COpeningModelFit::ModelInStep(const tModelData& model) const
{
    // Applies the same test to each model object: the object count and each object's vertex count
    // must match the unit copy.
    if (!m_bHaveUnitModel || model.objects.size() != m_unitModel.size())
        return false;
    for (size_t o = 0; o < model.objects.size(); ++o) {
        const std::vector<CVector3>& vertices = model.objects[o].vertices;
        const std::vector<CVector3>& unit = m_unitModel[o];
        if (vertices.size() != unit.size())
            return false;
        for (size_t i = 0; i < vertices.size(); ++i) {
            if (!SameVector(vertices[i], Sized(unit[i], m_lastSize)))
                return false;
        }
    }
    return true;
}

bool COpeningModelFit::Apply(CObject& object, const CVector3& requestedSize)
{
    // A size that is not a number would poison the unit copy for good; 0 can be undone.
    const auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const CVector3 size(finite(requestedSize.x), finite(requestedSize.y), finite(requestedSize.z));
    // Read through the shared arrays: a placement at the same size changes nothing.
    const std::vector<float>& vertices = std::as_const(object).GetVertices();
    tModelData* model = object.GetModelData();
    const bool verticesInStep = VerticesInStep(vertices);
    const bool modelInStep = model && ModelInStep(*model);
    // Placed again at the same size (the wall places its openings often): nothing to redo.
    if (verticesInStep && (!model || modelInStep) && SameVector(size, m_lastSize))
        return false;

    // Only a mesh that is out of step is measured again; otherwise the existing unit copy, centre
    // and divisor are reused. Sizing to 80 and then to 40 therefore scales the unit copy by 40,
    // not the 80-wide mesh.
    if (!verticesInStep) {
        // Measured over the mesh itself, not from preset bounds, so any model gets its true box.
        const float big = std::numeric_limits<float>::max();
        CVector3 lo(big, big, big);
        CVector3 hi(-big, -big, -big);
        for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
            lo = CVector3(std::min(lo.x, vertices[i]), std::min(lo.y, vertices[i + 1]),
                std::min(lo.z, vertices[i + 2]));
            hi = CVector3(std::max(hi.x, vertices[i]), std::max(hi.y, vertices[i + 1]),
                std::max(hi.z, vertices[i + 2]));
        }
        // Fewer than three floats leave lo and hi at their sentinels, so the box is reset to the
        // origin, giving centre 0 and divisor 1.
        if (vertices.size() < 3) {
            lo = CVector3();
            hi = CVector3();
        }
        // For example, x from -2 to 6 gives centre 2 and divisor 8, so a vertex at x = 6 becomes
        // 0.5 and, at a size of 80, 40: the sized mesh spans the size and is centred on the
        // origin.
        m_centre = CVector3((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
        m_divisor = CVector3(Divisor(hi.x - lo.x), Divisor(hi.y - lo.y), Divisor(hi.z - lo.z));
        m_unitVertices = vertices;
        for (size_t i = 0; i + 2 < m_unitVertices.size(); i += 3) {
            const CVector3 unit = Unit(
                CVector3(vertices[i], vertices[i + 1], vertices[i + 2]), m_centre, m_divisor);
            m_unitVertices[i] = unit.x;
            m_unitVertices[i + 1] = unit.y;
            m_unitVertices[i + 2] = unit.z;
        }
        m_bHaveUnitVertices = true;
    }
    if (model && !modelInStep) {
        // The model records take the same centre and divisor as the drawn mesh, so the shadow
        // mesh keeps its place relative to it.
        m_unitModel.assign(model->objects.size(), {});
        for (size_t o = 0; o < model->objects.size(); ++o) {
            const std::vector<CVector3>& source = model->objects[o].vertices;
            std::vector<CVector3>& unit = m_unitModel[o];
            unit.reserve(source.size());
            for (const CVector3& v : source)
                unit.push_back(Unit(v, m_centre, m_divisor));
        }
        m_bHaveUnitModel = true;
    }

    // From here on every call rewrites the sized mesh, even when only the model records were out
    // of step.
    const float sizes[3] = { size.x, size.y, size.z };
    std::vector<float>& sized = object.EditVertices();
    for (size_t i = 0; i + 2 < sized.size(); i += 3) {
        for (size_t axis = 0; axis < 3; ++axis)
            sized[i + axis] = m_unitVertices[i + axis] * sizes[axis];
    }
    // The cached bounds no longer match the rewritten vertices.
    object.InvalidateBoundingBox();

    bool modelChanged = false;
    if (model) {
        // The result reports only changes to the model records, which is what callers rebuild
        // shadow data for; when only the drawn mesh changes, the result is false.
        modelChanged = !modelInStep || !SameVector(size, m_lastSize);
        for (size_t o = 0; o < model->objects.size(); ++o) {
            std::vector<CVector3>& target = model->objects[o].vertices.Edit();
            const std::vector<CVector3>& unit = m_unitModel[o];
            for (size_t i = 0; i < target.size(); ++i)
                target[i] = Sized(unit[i], size);
        }
        // Records that the model records now hold sized rather than loaded coordinates.
        m_bModelDataSized = true;
    }
    // Stored after non-finite parts became 0, so the next same-size test compares like with like.
    m_lastSize = size;
    return modelChanged;
}

void COpeningModelFit::Forget()
{
    // After this, the next Apply measures the mesh and the model afresh instead of comparing them
    // with the old unit copies.
    m_unitVertices.clear();
    m_unitModel.clear();
    m_bHaveUnitVertices = false;
    m_bHaveUnitModel = false;
}

void BuildOpeningShadowData(tModelData& model)
{
    // Face planes first, then face neighbours; both passes skip shadow meshes, and together they
    // give the shadow volumes what they need.
    CFurniture::ComputeFacePlanes(model);
    CFurniture::BuildConnectivity(model);
}

bool ReadOpeningRecord(QDataStream& in, const char* kind, OpeningRecord& record)
{
    char head[kRecordHeadBytes];
    // A short read marks the stream ReadPastEnd, and the bad values checked below mark it
    // ReadCorruptData. record is assigned only once every check passes, so a rejected record
    // leaves it as it was.
    if (in.readRawData(head, kRecordHeadBytes) != kRecordHeadBytes)
        return Reject(in, QDataStream::ReadPastEnd, kind, QStringLiteral("truncated record"));
    OpeningRecord read;
    for (int i = 0; i < 4; ++i) {
        read.values[i] = LittleEndianDouble(head + 8 * i);
        // NaN or infinite positions and sizes are refused before they reach the mesh.
        if (!std::isfinite(read.values[i])) {
            return Reject(in, QDataStream::ReadCorruptData, kind,
                QStringLiteral("value %1 is not a finite number").arg(i));
        }
    }
    const qint32 pathBytes = qFromLittleEndian<qint32>(head + 4 * 8);
    // A negative count, or one above 1023, is refused before any buffer is sized from it.
    if (pathBytes < 0 || pathBytes > kMaxPathBytes) {
        return Reject(in, QDataStream::ReadCorruptData, kind,
            QStringLiteral("model path length %1").arg(pathBytes));
    }
    QByteArray bytes(pathBytes, Qt::Uninitialized);
    // An empty path reads no further bytes.
    if (pathBytes > 0 && in.readRawData(bytes.data(), pathBytes) != pathBytes)
        return Reject(in, QDataStream::ReadPastEnd, kind, QStringLiteral("truncated model path"));

    QStringDecoder decoder("GB18030");
    // When no GB18030 codec is available, the bytes are taken as Latin-1.
    QString path = decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
    if (path.contains(QChar(0))) {
        return Reject(in, QDataStream::ReadCorruptData, kind,
            QStringLiteral("model path holds a NUL character"));
    }
    if (HasParentSegment(path)) {
        return Reject(in, QDataStream::ReadCorruptData, kind,
            QStringLiteral("model path \"%1\" leaves the program folder").arg(path));
    }
    // Older projects name the packed model ".3dm"; the file beside it is the ".3ds".
    if (path.endsWith(QLatin1String(".3dm")))
        path.replace(path.size() - 3, 3, QStringLiteral("3ds"));
    // A stored "m/x.3dm" comes back as g_szCurrentPath + "m/x.3ds". The program folder is put in
    // front here, and WriteOpeningRecord strips it again.
    read.modelPath = g_szCurrentPath + path;
    record = read;
    return true;
}

bool WriteOpeningRecord(QDataStream& out, const char* kind, const OpeningRecord& record)
{
    QString path = record.modelPath;
    // Only a path inside g_szCurrentPath is stored relative, with the prefix cut so that reading
    // prepends it again; other paths are written as they are.
    if (!g_szCurrentPath.isEmpty() && path.startsWith(g_szCurrentPath))
        path.remove(0, g_szCurrentPath.size());
    QStringEncoder encoder("GB18030");
    const QByteArray pathBytes
        = encoder.isValid() ? QByteArray(encoder.encode(path)) : path.toLatin1();
    // A path too long for the reader is not written at all, so the stream never gets a record that
    // the reader would reject.
    if (pathBytes.size() > kMaxPathBytes) {
        qWarning().noquote() << kind << "record not written: model path" << path << "is"
                             << pathBytes.size() << "bytes long";
        return false;
    }

    // The record is assembled in memory and written in one call, in the order the reader expects:
    // values[0] to values[3], the int32 count, then the path bytes. The result is true only when
    // every byte was written.
    QByteArray bytes;
    for (double value : record.values)
        AppendLittleEndianDouble(bytes, value);
    char length[4];
    qToLittleEndian<qint32>(qint32(pathBytes.size()), length);
    bytes.append(length, 4);
    bytes.append(pathBytes);
    return out.writeRawData(bytes.constData(), int(bytes.size())) == int(bytes.size());
}

// The empty regions let SubtractHole and the footprint be used before the first BuildMesh;
// recordKind labels the record messages.
CWallOpening::CWallOpening(int subType, const char* recordKind)
    : m_recordKind(recordKind)
{
    SetClassCode(ObjectType::kBuilding);
    SetSubType(subType);
    m_rgn.CreateRectRgn(0, 0, 0, 0);
    m_holeRgn.CreateRectRgn(0, 0, 0, 0);
}

CWallOpening::~CWallOpening() = default;

void CWallOpening::UpdateTransform()
{
    // The centre comes from the last BuildMesh, and the turn about y is the negated model angle.
    SetPosition(float(m_dModelPosition[0]), float(m_dModelPosition[1]), float(m_dModelPosition[2]));
    SetRotation(0.0f, float(-m_dModelAngle), 0.0f);
    // m_dWidth and m_dThickness are halves, so x is the full width, y the model height and z the
    // wall's full thickness divided by 1.5; for example, a half thickness of 12 gives 16.
    m_scale
        = CVector3(float(2.0 * m_dWidth), float(ModelHeight()), float(2.0 * m_dThickness / 1.5));
    // Apply reports a change only when the model records were resized, and only then are the
    // shadow data rebuilt.
    if (m_fit.Apply(*this, m_scale))
        RefreshShadowData();
}

void CWallOpening::RefreshShadowData()
{
    // Volumes built for the old size must not be reused at the same placement.
    ResetShadowCache();
    // Planes and neighbours are rebuilt only while the opening casts shadows and has model
    // records.
    if (m_bCastShadow && m_pModelData)
        BuildOpeningShadowData(*m_pModelData);
}

void CWallOpening::Draw()
{
    // An opening without height draws nothing.
    if (ModelHeight() <= 0.0)
        return;
    glMatrixMode(GL_MODELVIEW);
    DrawObjectGeometry(*this);
}

void CWallOpening::SetWall(CWall* wall)
{
    m_pWall = wall;
    if (wall)
        TakeWallDirection();
}

void CWallOpening::TakeWallDirection()
{
    // Side 0's normal is (dz, -dx) and side 1's is its opposite; for example, a wall running along
    // +x gives (0, -1) and (0, 1).
    m_pWall->GetDirection(m_dDirection[0], m_dDirection[1]);
    m_dNormal[0][0] = m_dDirection[1];
    m_dNormal[0][1] = -m_dDirection[0];
    m_dNormal[1][0] = -m_dDirection[1];
    m_dNormal[1][1] = m_dDirection[0];
}

void CWallOpening::SetPosition(double position)
{
    m_dPosition = position;
    // Without a wall BuildMesh returns at once, so the position is only stored until a wall is set
    // and the mesh is built.
    BuildMesh();
}

void CWallOpening::GetPlanPosition(int& x, int& z) const
{
    // Truncated like the outline corners; the centre height is not part of the plan position.
    x = TruncateToPlan(m_dModelPosition[0]);
    z = TruncateToPlan(m_dModelPosition[2]);
}

CPlanPoint CWallOpening::GetPlanPosition() const
{
    CPlanPoint point;
    GetPlanPosition(point.x, point.y);
    return point;
}

void CWallOpening::GetCorners(CPlanPoint corners[4]) const
{
    std::copy(m_ptCorner, m_ptCorner + 4, corners);
}

void CWallOpening::GetSideNormal(int which, double& x, double& z) const
{
    // Any non-zero side means side 1, here and for the rooms.
    const double* normal = m_dNormal[which != 0 ? 1 : 0];
    x = normal[0];
    z = normal[1];
}

CRoom* CWallOpening::GetRoom(int side) const
{
    return m_pRoom[side != 0 ? 1 : 0];
}

void CWallOpening::SetRoom(int side, CRoom* room)
{
    m_pRoom[side != 0 ? 1 : 0] = room;
}

bool CWallOpening::LoadModel(const QString& path)
{
    if (!LoadModelMesh(path))
        return false;
    // Only a mesh that loads is added to the scene.
    AddObjectToScene(this);
    return true;
}

bool CWallOpening::LoadModelMesh(const QString& path)
{
    if (!Utils::GetInstance()->Load3ds(this, path))
        return false;
    // The old unit copies describe the previous mesh, so they are dropped before the new mesh is
    // sized.
    m_fit.Forget();
    UpdateTransform();
    return true;
}

void CWallOpening::BuildMesh()
{
    if (!m_pWall)
        return;
    // The direction and the half thickness are read again from the wall on every build.
    TakeWallDirection();
    CPlanPoint start;
    m_pWall->GetEndpoint(0, start);
    m_dThickness = double(m_pWall->GetHalfThickness());
    const OpeningPlacement placement = PlaceOpening(
        start, m_dDirection[0], m_dDirection[1], m_dPosition, m_dWidth, m_dThickness);
    m_dModelAngle = placement.angle;
    m_dModelPosition[0] = placement.centreX;
    m_dModelPosition[1] = ModelCentreHeight();
    m_dModelPosition[2] = placement.centreZ;
    std::copy(placement.hole.begin(), placement.hole.end(), m_ptCorner);
    // Both regions are built from four points; the polygon region does not need the hole's closing
    // fifth point.
    m_holeRgn.CreatePolygonRgn(m_ptCorner, 4, ALTERNATE);
    m_rgn.CreatePolygonRgn(placement.footprint.data(), 4, ALTERNATE);
}

void CWallOpening::SubtractHole(CRgn& region) const
{
    // Removes the hole outline from region in place; the opening's own regions are untouched.
    region.CombineRgn(&region, &m_holeRgn, RGN_DIFF);
}

void CWallOpening::SetCastShadow(bool on)
{
    m_bCastShadow = on;
    if (!on) {
        ResetShadowCache();
        return;
    }
    // Turning shadows on builds the data at once when model records exist; a model loaded later
    // gets them through RefreshShadowData, because its first sizing reports a change.
    if (m_pModelData)
        BuildOpeningShadowData(*m_pModelData);
}

bool CWallOpening::Read(QDataStream& in)
{
    if (!ReadRecord(in))
        return false;
    // The result of loading the model is not checked: true means only that the record was read.
    LoadModel(m_modelPath);
    return true;
}

bool CWallOpening::ReadRecord(QDataStream& in)
{
    OpeningRecord record;
    // A rejected record changes nothing here, so the opening keeps its earlier values and path.
    if (!ReadOpeningRecord(in, m_recordKind, record))
        return false;
    TakeRecordValues(record.values[0], record.values[1], record.values[2], record.values[3]);
    m_modelPath = record.modelPath;
    return true;
}

void CWallOpening::TakeRecordValues(double position, double width, double third, double fourth)
{
    m_dPosition = position;
    m_dWidth = width;
    // The third and fourth values go to the heights through SetRecordHeights before the mesh is
    // rebuilt with the new position and width.
    SetRecordHeights(third, fourth);
    BuildMesh();
}

bool CWallOpening::Write(QDataStream& out) const
{
    OpeningRecord record;
    record.values[0] = m_dPosition;
    record.values[1] = m_dWidth;
    // Mirrors ReadRecord: position, then width, then the two height values from GetRecordHeights.
    GetRecordHeights(record.values[2], record.values[3]);
    record.modelPath = m_modelPath;
    return WriteOpeningRecord(out, m_recordKind, record);
}
