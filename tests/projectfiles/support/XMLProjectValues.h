#pragma once

// Whether a saved XML project holds the values of the project it was opened from: every number
// of every door, window and furniture, as the file gave it or to the six digits the writer keeps
// (a door's bottom as the writer gives it: 0).
// A value the loader changed or dropped on the way (a setter that quietly ignored it) shows here
// before the saved file is ever opened. Shared by the tests and the XML fuzzer.

#include "projectfiles/XMLNumbers.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <tinyxml2.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace XMLTest {

namespace ValuesDetail {

// One element's numbers, in a fixed order, with the element's kind first.
using Values = std::vector<double>;
constexpr double kDoor = 0;
constexpr std::size_t kDoorBottom = 4; // after the kind, position, width and height

inline bool IsNamed(const tinyxml2::XMLElement& element, const char* name)
{
    return QString::fromUtf8(element.Name()).trimmed() == QLatin1String(name);
}

inline bool ChildValues(const tinyxml2::XMLElement& element, double kind,
    const std::vector<const char*>& children, Values& values)
{
    values = { kind };
    for (const char* child : children) {
        double value = 0.0;
        if (!XmlChildDouble(&element, child, value))
            return false;
        values.push_back(value);
    }
    return true;
}

// The opening values of each wall, and the furniture values (in file order; a wall keeps its
// openings along it, so the saved order may differ). False when a number does not read.
inline bool Collect(
    const QByteArray& text, std::vector<std::vector<Values>>& walls, std::vector<Values>& furniture)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(text.constData(), size_t(text.size())) != tinyxml2::XML_SUCCESS
        || !document.RootElement())
        return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    for (const auto* wall = root->FirstChildElement("Wall"); wall;
         wall = wall->NextSiblingElement("Wall")) {
        std::vector<Values> openings;
        for (const auto* child = wall->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            Values values;
            if (IsNamed(*child, "WallDoor")) {
                if (!ChildValues(*child, kDoor, { "position", "width", "height", "bottom" }, values))
                    return false;
            } else if (IsNamed(*child, "WallWindow")) {
                if (!ChildValues(*child, 1, { "position", "width", "top", "bottom" }, values))
                    return false;
            } else {
                continue;
            }
            openings.push_back(values);
        }
        walls.push_back(openings);
    }
    for (const auto* piece = root->FirstChildElement("Furniture"); piece;
         piece = piece->NextSiblingElement("Furniture")) {
        Values values;
        if (!ChildValues(*piece, 2, { "yAngle", "width", "bottom", "length", "height" }, values))
            return false;
        const tinyxml2::XMLElement* centre = piece->FirstChildElement("center");
        for (const char* axis : { "x", "y", "z" }) {
            double value = 0.0;
            if (!XmlAttributeDouble(centre, axis, value))
                return false;
            values.push_back(value);
        }
        furniture.push_back(values);
    }
    return true;
}

// The value as the writer leaves it: six significant digits, read back.
inline double SixDigits(double value)
{
    double read = 0.0;
    return ParseXmlDouble(FormatG6(value).c_str(), read) ? read : value;
}

// A door's bottom is written as 0 whatever the file said (nothing is built on it); a door kept
// without its model is written back as it was read.
inline bool IsDoorBottom(const Values& values, std::size_t i)
{
    return values[0] == kDoor && i == kDoorBottom;
}

inline bool Kept(const Values& opened, const Values& saved)
{
    if (opened.size() != saved.size())
        return false;
    for (size_t i = 0; i < opened.size(); ++i) {
        if (saved[i] != opened[i] && saved[i] != SixDigits(opened[i])
            && !(IsDoorBottom(opened, i) && saved[i] == 0.0))
            return false;
    }
    return true;
}

// Pairs each opened element with a saved one holding its values, exact matches first.
inline bool AllKept(const std::vector<Values>& opened, std::vector<Values> saved)
{
    if (opened.size() != saved.size())
        return false;
    for (const Values& values : opened) {
        auto match = std::find(saved.begin(), saved.end(), values);
        if (match == saved.end()) {
            match = std::find_if(saved.begin(), saved.end(),
                [&values](const Values& candidate) { return Kept(values, candidate); });
        }
        if (match == saved.end())
            return false;
        saved.erase(match);
    }
    return true;
}

} // namespace ValuesDetail

// Empty when `saved` holds every door, window and furniture value of `opened`, wall by wall;
// otherwise what differs.
inline QString ValuesSavedOtherwise(const QByteArray& opened, const QByteArray& saved)
{
    using namespace ValuesDetail;
    std::vector<std::vector<Values>> openedWalls, savedWalls;
    std::vector<Values> openedFurniture, savedFurniture;
    if (!Collect(opened, openedWalls, openedFurniture))
        return QStringLiteral("the opened file's numbers do not read");
    if (!Collect(saved, savedWalls, savedFurniture))
        return QStringLiteral("the saved file's numbers do not read");
    if (openedWalls.size() != savedWalls.size())
        return QStringLiteral("the number of walls");
    for (size_t i = 0; i < openedWalls.size(); ++i) {
        if (!AllKept(openedWalls[i], savedWalls[i]))
            return QStringLiteral("the doors and windows of wall %1").arg(i + 1);
    }
    if (!AllKept(openedFurniture, savedFurniture))
        return QStringLiteral("the furniture");
    return QString();
}

} // namespace XMLTest
