#pragma once

// The edit-reopen property test's harness: starting designs, random edits carried out through the
// functions the views call, materials laid on every room floor and wall side, the save and the
// reopen with the comparison of what the user had and what came back, the shrinker and the case
// files kept in edit-reopen-regressions/.
//
// A case is a starting design (an XML project) and a list of edits. Running it opens the design,
// floors every room and papers both sides of every wall, carries the edits out, lays a material on
// every floor and wall side still bare, saves, reopens (delivering the queued material records
// before it looks) and compares walls, doors and windows, rooms and materials.

#include "core/MaterialInfo.h"
#include "editing/SurfaceMaterials.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

class CDataModel;

namespace EditReopen {

// Deterministic on every platform: raw engine output only, no library distributions.
class Random
{
public:
    explicit Random(std::uint32_t seed)
        : m_engine(seed)
    {
    }
    int Int(int lo, int hi) { return lo + int(m_engine() % std::uint32_t(hi - lo + 1)); }
    double Unit() { return double(m_engine()) / 4294967296.0; }
    bool Chance(double p) { return Unit() < p; }

private:
    std::mt19937 m_engine;
};

// One edit as a line of words: the operation, then wall and opening numbers (taken modulo what
// the design has when the edit runs, so a shrunk sequence still means something) and values.
using Edit = std::vector<std::string>;

std::string EditText(const Edit& edit);
Edit ParseEdit(const std::string& line);

// What the user lays on surfaces: the catalogue records for floors and for wall sides, and the
// view's laying of records on a surface (the texture made from the first record).
struct MaterialKit
{
    std::vector<MaterialInfo> floors;
    std::vector<MaterialInfo> papers;
    std::function<bool(QList<MaterialInfo>& items, const SurfaceTarget& target)> lay;
};

struct Case
{
    QByteArray design;
    std::vector<Edit> edits;
};

struct Outcome
{
    std::string failure; // empty: the design reopened the same
    int editsRun = 0;
    int leftOut = 0; // kept openings the save left out, with its question
    int flooredRooms = 0; // rooms saved with a floor material
    int paperedSides = 0; // wall sides saved with a material
};

// A starting design and up to a dozen edits from the seed.
Case SeedCase(std::uint32_t seed);

Outcome RunCase(const Case& c, const MaterialKit& kit);

// The failure with the edit's words and the numbers taken out: failures alike in all but those
// are one fault.
std::string FailureSignature(const std::string& failure);

// Drops edits, then openings of the design, as long as the same failure (numbers aside) stays.
Case Shrink(Case c, const std::string& failure, const MaterialKit& kit);

// A case as a file: a comment with the failure, one edit per line, then the design.
QByteArray CaseText(const Case& c, const std::string& failure);
bool ParseCase(const QByteArray& text, Case& c);

} // namespace EditReopen
