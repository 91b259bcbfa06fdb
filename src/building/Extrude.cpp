/*
 * Sweeps a cross-section along 3D polylines and draws each one as OpenGL triangle strips.
 * AddProfile and AddPath collect profiles without duplicates and paths merged at shared end
 * points. Draw passes a copy of the paths through PreparePaths, then Sweep uses Frame and Ring to
 * build one ring of profile points per path point and stitches each ring to the next. Only the
 * first profile is swept, and a named shape or a missing GL context draws nothing.
 */
#include "building/Extrude.h"

#include "core/GL.h"
#include "platform/GLContext.h"

#include <cmath>

namespace {

// Corners are cut this far back along each segment meeting at the corner, in path units.
constexpr float kChamfer = 4.0f;
// Turns profile units into path units: a profile offset of 30 becomes 3.
constexpr float kProfileScale = 0.1f;

CVector3 Unit(const CVector3& v)
{
    return v.Normalized();
}

// Side and up directions across the path at a point where it runs along d.
void Frame(const CVector3& d, CVector3& side, CVector3& up)
{
    // A vertical direction has no horizontal perpendicular, so the x axis is used; otherwise side
    // is d turned a quarter turn in the x-z plane, e.g. d = (1, 0, 0) gives side (0, 0, 1).
    side = std::fabs(d.y) == 1.0f ? CVector3(1.0f, 0.0f, 0.0f) : Unit(CVector3(-d.z, 0.0f, d.x));
    up = side.Cross(d);
}

std::vector<CVector3> Ring(const CVector3& at, const CVector3& d, const CExtrude::Profile& profile)
{
    CVector3 side;
    CVector3 up;
    Frame(d, side, up);
    std::vector<CVector3> ring;
    ring.reserve(profile.points.size());
    for (const CPlanPoint& p : profile.points) {
        // Offsets are taken from the profile's reference point: with x0 = y0 = 0, a point (30, 10)
        // lands 3 along side and 1 along up from at.
        ring.push_back(at + side * (float(p.x - profile.x0) * kProfileScale)
            + up * (float(p.y - profile.y0) * kProfileScale));
    }
    return ring;
}

} // namespace

bool CExtrude::Profile::operator==(const Profile& other) const
{
    return points == other.points && x0 == other.x0 && y0 == other.y0 && a == other.a
        && b == other.b;
}

CExtrude::~CExtrude()
{
    Clear();
}

int CExtrude::Clear()
{
    m_name.clear();
    m_profiles.clear();
    m_paths.clear();
    // The named flag is left as it is.
    m_nLargestProfile = 0;
    return 1;
}

void CExtrude::AddProfile(const CPlanPoint* points, int count, int x0, int y0, double a, double b)
{
    Profile profile;
    // A null array or a count of 0 or less still stores a profile with no points, which Sweep
    // skips.
    if (points && count > 0)
        profile.points.assign(points, points + count);
    profile.x0 = x0;
    profile.y0 = y0;
    profile.a = a;
    profile.b = b;
    // A duplicate returns before m_bNamed is cleared, so adding a stored profile again keeps named
    // mode.
    for (const Profile& stored : m_profiles) {
        if (stored == profile)
            return;
    }
    m_profiles.push_back(profile);
    m_bNamed = false;
    if (int(profile.points.size()) > m_nLargestProfile)
        m_nLargestProfile = int(profile.points.size());
}

void CExtrude::AddPath(const CVector3* points, unsigned count)
{
    if (!points || count == 0)
        return;
    const Path added(points, points + count);
    for (Path& stored : m_paths) {
        // Stored A-B plus added B-C becomes A-B-C, with B kept once; only the first matching path
        // grows, so two stored paths that now meet stay apart until PreparePaths.
        if (stored.back() == added.front()) {
            stored.insert(stored.end(), added.begin() + 1, added.end());
            return;
        }
    }
    for (Path& stored : m_paths) {
        if (stored.front() == added.back()) {
            // All but the added path's last point go in front, since that point is already the
            // stored path's first.
            stored.insert(stored.begin(), added.begin(), added.end() - 1);
            return;
        }
    }
    m_paths.push_back(added);
}

void CExtrude::SetNamedShape(const QString& name)
{
    m_name = name;
    m_bNamed = true;
}

std::vector<CExtrude::Path> CExtrude::PreparePaths(const std::vector<Path>& paths)
{
    std::vector<Path> joined = paths;
    for (size_t i = 0; i < joined.size(); ++i) {
        // The while loop keeps merging into path i, so a chain of three end-to-start pieces
        // becomes one path; only neighbours in list order are compared.
        while (i + 1 < joined.size() && !joined[i].empty() && !joined[i + 1].empty()
            && joined[i].back() == joined[i + 1].front()) {
            joined[i].insert(joined[i].end(), joined[i + 1].begin() + 1, joined[i + 1].end());
            joined.erase(joined.begin() + std::ptrdiff_t(i + 1));
        }
    }
    for (Path& path : joined) {
        const size_t n = path.size();
        if (n <= 2)
            continue;
        Path chamfered;
        // Each interior point becomes three, giving 2 + 3(n - 2) points: n = 3 gives 5.
        chamfered.reserve(3 * n - 4);
        chamfered.push_back(path.front());
        for (size_t i = 1; i + 1 < n; ++i) {
            chamfered.push_back(path[i] - Unit(path[i] - path[i - 1]) * kChamfer);
            chamfered.push_back(path[i]);
            chamfered.push_back(path[i] + Unit(path[i + 1] - path[i]) * kChamfer);
        }
        chamfered.push_back(path.back());
        path = std::move(chamfered);
    }
    return joined;
}

void CExtrude::Draw() const
{
    if (m_bNamed || m_profiles.empty() || m_paths.empty() || !HasCurrentGLContext())
        return;
    glColor3ub(211, 118, 49);
    for (const Path& path : PreparePaths(m_paths))
        Sweep(path, m_profiles.front());
}

void CExtrude::Sweep(const Path& p, const Profile& profile) const
{
    const size_t n = p.size();
    if (n < 2 || profile.points.empty())
        return;
    const bool closed = p.front() == p.back();
    CVector3 d = Unit(p[1] - p[0]);
    // A closed path's first ring faces the average of its last and first segments, the same
    // direction the loop uses at the closing point, so the two rings at the seam line up.
    if (closed && n > 3)
        d = Unit(d + Unit(p[n - 1] - p[n - 2]));
    std::vector<CVector3> a = Ring(p[0], d, profile);
    const size_t m = a.size();
    for (size_t i = 1; i < n; ++i) {
        if (i + 1 < n)
            d = Unit(Unit(p[i] - p[i - 1]) + Unit(p[i + 1] - p[i]));
        else if (closed)
            d = Unit(Unit(p[i] - p[i - 1]) + Unit(p[1] - p[0]));
        else
            d = Unit(p[i] - p[i - 1]);
        const std::vector<CVector3> b = Ring(p[i], d, profile);
        glBegin(GL_TRIANGLE_STRIP);
        CVector3 normal;
        for (size_t h = 0; h < m; ++h) {
            // The normal comes from the quad between this and the next profile point; the last
            // point has no next one and reuses the previous normal.
            if (h + 1 < m)
                normal = Unit((a[h + 1] - a[h]).Cross(b[h] - a[h]));
            glNormal3f(normal.x, normal.y, normal.z);
            glVertex3f(a[h].x, a[h].y, a[h].z);
            glVertex3f(b[h].x, b[h].y, b[h].z);
        }
        glEnd();
        // Each ring is built once and becomes the start of the next segment.
        a = b;
    }
}
