#pragma once

#include "service/CatalogueService.h"

#include <QFile>
#include <QString>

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
// ServeFile opens them, ordered by id (numerically where both are numbers).
std::vector<CatalogueItem> ListCatalogueItems(const QString& folder);

// The house templates of the folder (file names) that open as ServeFile opens them, in name order.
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

// Looks at what the catalogue page is made of, as the file system tells it, reached as the page
// reaches it (beneath the folder, through no link): which folders it lists (the folder, items/,
// templates/, items/<id>/), their entries' names, and of every file it reads the identity (device,
// inode), type, size and times to the nanosecond. Far cheaper than building the page: only a
// description or template name file whose times cannot yet tell a rewrite apart is opened.
//
// On a local file system each folder and file looked at is watched (FolderWatch); a part whose
// watches reported nothing since it was last looked at is taken as it was, so that a look at an
// unchanged, watched folder costs a few system calls. Parts that cannot be watched (a network or
// FUSE share, which changes from elsewhere; the system's watch limit reached) are looked at whole
// at every look. The object keeps what it saw between looks; it is used by one thread at a time
// (the page's).
class CatalogueFolderLook
{
public:
    explicit CatalogueFolderLook(const QString& folder);
    ~CatalogueFolderLook();
    CatalogueFolderLook(const CatalogueFolderLook&) = delete;
    CatalogueFolderLook& operator=(const CatalogueFolderLook&) = delete;

    // Equal for two looks when nothing the page shows can have changed between them: every change
    // the file system shows to a look that starts after it was made changes the result.
    QByteArray Look();
    // Watches at most this many folders and files, as if the system allowed no more (-1: as many
    // as it allows).
    void SetWatchLimit(int maxWatches);

    // What the last look did.
    struct Work
    {
        int foldersListed = 0; // folders whose entries were looked at anew
        int contentsRead = 0; // files read to tell a rewrite apart
        int watched = 0; // folders and files watched after it
    };
    Work LastWork() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
