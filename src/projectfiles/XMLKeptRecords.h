#pragma once

// Elements of a project that a load could not build (their model file was not there) are kept as
// read and written back on save, so saving such a project loses nothing and a later open can
// still fetch the models.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class CWall;

// The element with its attributes and children, as compact XML text.
QByteArray KeepXmlRecord(const tinyxml2::XMLElement* element);
// Appends a copy of the kept element to parent; false (and nothing added) when the text is no
// single element.
bool AppendXmlRecord(tinyxml2::XMLElement* parent, const QByteArray& record);

// The line that names a door or window of a wall (counted from 1) shown without its model.
QString KeptOpeningLine(int wallNumber, bool door, const QString& path);

// How far a door or window may reach over a neighbour or past its wall's ends and still fit: what
// writing the numbers of a project can move them by (files written before offsets were written
// exactly hold six digits). A hundredth of a unit on walls up to 5 m, a fifth of a millimetre at
// 10 m.
double OpeningFitTolerance(double wallLength);

// Whether a door or window centred at position with the half width has room on the wall, with a
// model or kept without one: its centre on the wall, its stretch over no opening the wall holds
// nor over the stretches taken by more than the tolerance, and fewer than a wall's openings with
// those. Whether it reaches beyond the wall's ends is the caller's to say.
bool OpeningHasRoom(const CWall& wall, double position, double halfWidth,
    const std::vector<std::pair<double, double>>& taken, double tolerance);
// The stretches along the wall of its kept doors and windows (those the wall has lost aside).
std::vector<std::pair<double, double>> KeptStretches(const CWall& wall);

// Writes the wall's kept doors and windows into its element after the openings it holds. A kept
// one the wall has lost (where it drops a placed one) or that no longer fits (beyond the wall's
// length, over an opening placed since, past the number of openings a wall holds) would make the
// file unreadable: it is left out, named on the console and, by its line, in leftOut.
void AppendKeptOpenings(
    const CWall& wall, tinyxml2::XMLElement* wallElement, int wallNumber, QStringList* leftOut);
