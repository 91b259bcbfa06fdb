#pragma once

#include "core/PlanPoint.h"
#include "core/Vector.h"

#include <QString>

#include <vector>

// Sweeps a 2D profile along 3D paths and draws the surfaces as triangle strips in one colour. The
// profile is given in tenths of the paths' units, measured from its reference point, and stands
// across the path; paths that meet end to start are joined and their corners chamfered 4 units
// either side before drawing (the stored paths stay as given).
class CExtrude
{
public:
    struct Profile
    {
        std::vector<CPlanPoint> points;
        int x0 = 0;
        int y0 = 0;
        double a = 0.0;
        double b = 0.0;
        bool operator==(const Profile& other) const;
    };
    using Path = std::vector<CVector3>;

    CExtrude() = default;
    virtual ~CExtrude();

    // Empties the name, the profiles and the paths; returns 1.
    int Clear();
    // Appends a copy unless an equal profile is stored; leaves named mode.
    void AddProfile(const CPlanPoint* points, int count, int x0, int y0, double a, double b);
    // Appends a copy, or continues a stored path that ends where this one begins (or that begins
    // where this one ends); points are compared exactly. Nothing for no points.
    void AddPath(const CVector3* points, unsigned count);
    void SetName(const QString& name) { m_name = name; }
    // A shape known by name: nothing is drawn for it.
    void SetNamedShape(const QString& name);

    // Sweeps the first profile along every path (nothing in named mode or without both).
    void Draw() const;

    const QString& GetName() const { return m_name; }
    bool IsNamedShape() const { return m_bNamed; }
    const std::vector<Profile>& GetProfiles() const { return m_profiles; }
    const std::vector<Path>& GetPaths() const { return m_paths; }
    int GetLargestProfile() const { return m_nLargestProfile; }

    // The paths as drawn: joined end to start, then corners chamfered (3n - 4 points for n > 2).
    static std::vector<Path> PreparePaths(const std::vector<Path>& paths);

private:
    void Sweep(const Path& path, const Profile& profile) const;

    bool m_bNamed = false;
    QString m_name;
    std::vector<Profile> m_profiles;
    std::vector<Path> m_paths;
    int m_nLargestProfile = 0;
};
