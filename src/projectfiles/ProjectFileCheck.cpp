/*
 * Collects the model and texture paths a parsed project names and checks each one on disk.
 * ProjectFilePaths walks the wall document for side materials and door and window models, then the
 * furniture document for furniture models, then the wall document again for floor materials.
 * ParseAndCheckProject parses the file and normalises each of those texts. It looks up each
 * distinct path once at its place on disk, and lists those that are absent or that the caller's
 * test rejects.
 */
#include "projectfiles/ProjectFileCheck.h"

#include "projectfiles/XMLNumbers.h"

#include <QFileInfo>
#include <QSet>

#include <tinyxml2.h>

namespace {

void AppendWallAndRoomPaths(const tinyxml2::XMLElement* root, QStringList& paths)
{
    for (const auto* wall = root->FirstChildElement("Wall"); wall;
         wall = wall->NextSiblingElement("Wall")) {
        if (const auto* material = wall->FirstChildElement("WallMaterial")) {
            // A matPath splits into sides by ';' and each side into files by ','; "a;b,c" gives
            // "a", "b" and "c".
            for (const QString& side : XmlAttributeText(material, "matPath").split(u';'))
                paths += side.split(u',');
        }
        for (const auto* child = wall->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            // Names are compared trimmed; only WallWindow and WallDoor children that have a
            // filePath child add a path.
            const QString name = QString::fromUtf8(child->Name()).trimmed();
            QString path;
            if ((name == QLatin1String("WallWindow") || name == QLatin1String("WallDoor"))
                && XmlChildText(child, "filePath", path))
                paths += path;
        }
    }
}

void AppendFurniturePaths(const tinyxml2::XMLElement* root, QStringList& paths)
{
    for (const auto* furniture = root->FirstChildElement("Furniture"); furniture;
         furniture = furniture->NextSiblingElement("Furniture")) {
        QString path;
        if (XmlChildText(furniture, "filePath", path))
            paths += path;
    }
}

void AppendFloorPaths(const tinyxml2::XMLElement* root, QStringList& paths)
{
    for (const auto* room = root->FirstChildElement("Room"); room;
         room = room->NextSiblingElement("Room")) {
        if (const auto* floor = room->FirstChildElement("Floor"))
            paths += XmlAttributeText(floor, "matPath").trimmed().split(u',');
    }
}

} // namespace

QStringList ProjectFilePaths(const XMLProjectDocuments& documents)
{
    QStringList paths;
    const tinyxml2::XMLElement* walls = documents.walls ? documents.walls->RootElement() : nullptr;
    const tinyxml2::XMLElement* furniture
        = documents.furniture ? documents.furniture->RootElement() : nullptr;
    if (walls)
        AppendWallAndRoomPaths(walls, paths);
    if (furniture)
        AppendFurniturePaths(furniture, paths);
    // Floors come from the wall document but are added after the furniture, so they end the list.
    if (walls)
        AppendFloorPaths(walls, paths);
    return paths;
}

bool ParseAndCheckProject(const QString& path, ParsedProject& parsed,
    const std::function<bool(const QString& location)>& unusable)
{
    // Reset first, so a refused parse leaves no documents or missing paths from an earlier call.
    parsed = ParsedProject();
    if (!ParseXMLProjectParts(path, parsed.documents, parsed.refusal))
        return false;
    // A project names few files many times: each is looked for once.
    QSet<QString> seen;
    for (const QString& raw : ProjectFilePaths(parsed.documents)) {
        QString normalised;
        // Paths leaving the working folder are refused by the loaders, which report them.
        if (!NormaliseProjectPath(raw, normalised) || normalised.isEmpty())
            continue;
        if (seen.contains(normalised))
            continue;
        seen.insert(normalised);
        const QString location = ProjectFileLocation(normalised);
        if (!QFileInfo::exists(location) || (unusable && unusable(location)))
            parsed.missing.append(normalised);
    }
    return true;
}
