#include "projectfiles/XMLKeptRecords.h"

#include "building/Wall.h"
#include "projectfiles/XMLNumbers.h"

#include <QtDebug>

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

QByteArray KeepXmlRecord(const tinyxml2::XMLElement* element)
{
    tinyxml2::XMLPrinter printer(nullptr, true);
    element->Accept(&printer);
    return QByteArray(printer.CStr(), qsizetype(printer.CStrSize()) - 1);
}

namespace {

// The single element of a kept record, parsed into document; null for anything else.
tinyxml2::XMLElement* ParseRecord(tinyxml2::XMLDocument& document, const QByteArray& record)
{
    if (document.Parse(record.constData(), size_t(record.size())) != tinyxml2::XML_SUCCESS)
        return nullptr;
    tinyxml2::XMLElement* element = document.RootElement();
    return element && !element->NextSibling() ? element : nullptr;
}

} // namespace

bool AppendXmlRecord(tinyxml2::XMLElement* parent, const QByteArray& record)
{
    tinyxml2::XMLDocument parsed;
    const tinyxml2::XMLElement* element = ParseRecord(parsed, record);
    if (!element)
        return false;
    parent->InsertEndChild(element->DeepClone(parent->GetDocument()));
    return true;
}

QString KeptOpeningLine(int wallNumber, bool door, const QString& path)
{
    return (door ? QStringLiteral("墙 %1 的门：%2") : QStringLiteral("墙 %1 的窗：%2"))
        .arg(wallNumber)
        .arg(path);
}

double OpeningFitTolerance(double wallLength)
{
    return std::max(0.01, std::fabs(wallLength) * 2e-5);
}

bool OpeningHasRoom(const CWall& wall, double position, double halfWidth,
    const std::vector<std::pair<double, double>>& taken, double tolerance)
{
    const int count = wall.GetOpeningCount();
    if (count + taken.size() >= size_t(CWall::kMaxOpenings))
        return false;
    // Where the wall finds a gap for an opening's centre at all.
    if (!(position > 0.0 && position <= wall.GetBoundary(2 * count + 1)))
        return false;
    // Overlapping stretches would be saved as boundaries that do not ascend, which no open
    // accepts; touching ones may meet to within the tolerance.
    const double from = position - halfWidth;
    const double to = position + halfWidth;
    const auto clear = [from, to, tolerance](double otherFrom, double otherTo) {
        return std::min(to, otherTo) - std::max(from, otherFrom) <= tolerance;
    };
    for (int i = 0; i < count; ++i) {
        if (!clear(wall.GetBoundary(2 * i + 1), wall.GetBoundary(2 * i + 2)))
            return false;
    }
    for (const auto& [otherFrom, otherTo] : taken) {
        if (!clear(otherFrom, otherTo))
            return false;
    }
    return true;
}

std::vector<std::pair<double, double>> KeptStretches(const CWall& wall)
{
    std::vector<std::pair<double, double>> stretches;
    for (const CWall::KeptOpening& kept : wall.KeptOpenings()) {
        if (!kept.lost)
            stretches.emplace_back(kept.position - kept.halfWidth, kept.position + kept.halfWidth);
    }
    return stretches;
}

namespace {

// The line of a kept record, read from the record itself.
QString KeptRecordLine(int wallNumber, const QByteArray& record)
{
    tinyxml2::XMLDocument parsed;
    parsed.Parse(record.constData(), size_t(record.size()));
    const tinyxml2::XMLElement* element = parsed.RootElement();
    const bool door
        = element && QString::fromUtf8(element->Name()).trimmed() == QLatin1String("WallDoor");
    const tinyxml2::XMLElement* path = element ? element->FirstChildElement("filePath") : nullptr;
    return KeptOpeningLine(
        wallNumber, door, path ? QString::fromUtf8(path->GetText()).trimmed() : QString());
}

bool AppendKeptOpening(tinyxml2::XMLElement* wallElement, const CWall::KeptOpening& kept)
{
    tinyxml2::XMLDocument parsed;
    tinyxml2::XMLElement* element = ParseRecord(parsed, kept.record);
    tinyxml2::XMLElement* position = element ? element->FirstChildElement("position") : nullptr;
    if (!position)
        return false;
    // A record is written as read unless its wall moved it (a split in front of it, a moved
    // start): the position then counts from the wall's start as it is now.
    double read = 0.0;
    if (!XmlChildDouble(element, "position", read) || read != kept.position)
        position->SetText(FormatExact(kept.position).c_str());
    wallElement->InsertEndChild(element->DeepClone(wallElement->GetDocument()));
    return true;
}

} // namespace

void AppendKeptOpenings(
    const CWall& wall, tinyxml2::XMLElement* wallElement, int wallNumber, QStringList* leftOut)
{
    // The reader's rules: the extent within the wall, room among the openings placed since and
    // the kept ones written before.
    const double length = wall.GetLength();
    const double tolerance = OpeningFitTolerance(length);
    std::vector<std::pair<double, double>> written;
    for (const CWall::KeptOpening& kept : wall.KeptOpenings()) {
        const double from = kept.position - kept.halfWidth;
        const double to = kept.position + kept.halfWidth;
        const bool fits = !kept.lost && from >= -tolerance && to <= length + tolerance
            && OpeningHasRoom(wall, kept.position, kept.halfWidth, written, tolerance);
        if (!fits || !AppendKeptOpening(wallElement, kept)) {
            qWarning().noquote() << "a door or window without its model no longer fits its wall"
                                 << "and is not saved:" << kept.record;
            if (leftOut)
                leftOut->append(KeptRecordLine(wallNumber, kept.record));
            continue;
        }
        written.emplace_back(from, to);
    }
}
