#include "projectfiles/XMLKeptRecords.h"

#include "building/Wall.h"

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

bool AppendXmlRecord(tinyxml2::XMLElement* parent, const QByteArray& record)
{
    tinyxml2::XMLDocument parsed;
    if (parsed.Parse(record.constData(), size_t(record.size())) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* element = parsed.RootElement();
    if (!element || element->NextSibling())
        return false;
    parent->InsertEndChild(element->DeepClone(parent->GetDocument()));
    return true;
}

void AppendKeptOpenings(const CWall& wall, tinyxml2::XMLElement* wallElement, int maxOpenings)
{
    // What the reader asks of an opening: its extent within the wall (to the rounding of six
    // digits) and its centre in a free stretch.
    const double length = wall.GetLength();
    const double tolerance = std::max(0.01, std::fabs(length) * 2e-5);
    int count = wall.GetOpeningCount();
    std::vector<std::pair<double, double>> spans;
    for (int i = 0; i < count; ++i)
        spans.emplace_back(wall.GetBoundary(2 * i + 1), wall.GetBoundary(2 * i + 2));
    for (const CWall::KeptOpening& kept : wall.KeptOpenings()) {
        const double from = kept.position - kept.halfWidth;
        const double to = kept.position + kept.halfWidth;
        bool fits = count < maxOpenings && kept.position > 0.0 && from >= -tolerance
            && to <= length + tolerance;
        for (const auto& span : spans)
            fits = fits && (kept.position < span.first || kept.position > span.second);
        if (!fits || !AppendXmlRecord(wallElement, kept.record)) {
            qWarning().noquote() << "a door or window without its model no longer fits its wall"
                                 << "and is not saved:" << kept.record;
            continue;
        }
        spans.emplace_back(from, to);
        ++count;
    }
}
