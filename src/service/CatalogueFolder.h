#pragma once

#include "service/CatalogueService.h"
#include "service/ResourceShortage.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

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
// every file is opened beneath the folder without following a link at any component (a link in
// the folder is refused, wherever it points), so that what is checked is what is read.

// True for a name that can only name an entry of one folder.
bool IsPlainName(const QString& name);

// folder/relative open for reading when it is a regular file reached beneath the folder through
// no link; else null, and the error (an errno value) in *error when given. relative is made of
// plain names separated by '/'.
std::shared_ptr<QFile> OpenInside(
    const QString& folder, const QString& relative, int* error = nullptr);

// folder/relative (opened as OpenInside does) as a reply, its body streamed from disk; 404 for a
// missing file or one that is no regular file reached without links (an empty relative too):
// Last-Modified in the "yyyy/MM/dd hh:mm:ss" form (local time) and the Range header answered
// (unless the request's faults say to ignore it). A file that is there but cannot be opened for
// want of descriptors or memory is answered 503 with Retry-After, and the log says what ran short
// (once until files open again).
ServiceReply ServeFile(const QString& folder, const QString& relative,
    const ServiceRequest& request, const QByteArray& type);

// The folder itself, opened as the one the service was given, wherever it lies; -1 when it cannot
// be.
int OpenFolder(const QString& folder);

// The regular file an open gave as a QFile; anything else (a pipe that would block the service, a
// device, a folder) is closed and refused. The error in *error (EINVAL for a refusal), where given.
std::shared_ptr<QFile> RegularFile(int fd, int* error = nullptr);

// Calls take(name) for every entry of the open folder but "." and "..", in the folder's order.
// False, with errno set, when the entries could not all be read.
bool ForEachEntry(int folderFd, const std::function<void(const char*)>& take);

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

// The items the service serves: those whose description (readable) and package open as
// ServeFile opens them, ordered by id (numerically where both are numbers). Here and below,
// shortOf (when given) gets the error of the first open that ran short (IsResourceShortage): the
// result then lacks what could not be opened.
std::vector<CatalogueItem> ListCatalogueItems(const QString& folder, int* shortOf = nullptr);

// The house templates of the folder (file names) that open as ServeFile opens them, in name order.
QStringList ListHouseTemplates(const QString& folder, int* shortOf = nullptr);

// One house template as the catalogue page shows it.
struct HouseTemplateCard
{
    QString fileName; // "<name>.zip"
    QString name; // the template's own name, else the file name without ".zip"
    bool hasPreview = false;
};

// The card of the template file of the folder (one of ListHouseTemplates).
HouseTemplateCard DescribeHouseTemplate(
    const QString& folder, const QString& fileName, int* shortOf = nullptr);
