#pragma once

#include "service/CatalogueService.h"

#include <QString>

#include <vector>

// The folder a catalogue service serves:
//
//     items/<id>/<id>.json     the item's description (a JSON object, UTF-8)
//     items/<id>/<id>.zip      its package (model or picture, textures)
//     items/<id>/preview.png   its picture on the catalogue page
//     templates/<name>.zip     house templates
//     templates/<name>.json    a template's shown name ({"name": ...}), optional
//     templates/<name>.png     its picture on the catalogue page, optional
//
// Only names made of letters, digits, '_', '-' and '.' (not starting with '.') are looked up, and
// every file is checked to lie inside the folder after links are resolved.

// True for a name that can only name an entry of one folder.
bool IsPlainName(const QString& name);

// The canonical path of folder/relative when that file exists inside the folder; else empty.
QString ResolveInside(const QString& folder, const QString& relative);

// The file as a reply, its body streamed from disk; only a regular file is served (404 else):
// Last-Modified in the "yyyy/MM/dd hh:mm:ss" form (local time) and the
// Range header answered (unless the request's faults say to ignore it). 404 for a missing file.
ServiceReply ServeFile(const QString& path, const ServiceRequest& request, const QByteArray& type);

// One item of the folder as the catalogue page lists it.
struct CatalogueItem
{
    QString id;
    QString name;
    QString category; // the description's "categoryname"
    QString spec;
    QString price;
    QString unit;
    QString brand;
    bool hasPreview = false;
};

// The items with a readable description, ordered by id (numerically where both are numbers).
std::vector<CatalogueItem> ListCatalogueItems(const QString& folder);

// The house templates of the folder (file names), in name order.
QStringList ListHouseTemplates(const QString& folder);

// One house template as the catalogue page shows it.
struct HouseTemplateCard
{
    QString fileName; // "<name>.zip"
    QString name; // the template's own name, else the file name without ".zip"
    bool hasPreview = false;
};

// The card of the template file of the folder (one of ListHouseTemplates).
HouseTemplateCard DescribeHouseTemplate(const QString& folder, const QString& fileName);
