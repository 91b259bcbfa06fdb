#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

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
    // the file system shows to a look that starts after it was made changes the result. Empty
    // when the look ran short of descriptors or memory (LastWork().shortOf): it then tells
    // nothing, and the next look starts anew.
    QByteArray Look();
    // Watches at most this many folders and files, as if the system allowed no more (-1: as many
    // as it allows).
    void SetWatchLimit(int maxWatches);
    // Takes the times of what it looks at in whole seconds, as a file system that keeps no more
    // gives them (tests of times that cannot tell two writes apart).
    void SetWholeSecondTimes(bool wholeSeconds);

    // What the last look did.
    struct Work
    {
        int foldersListed = 0; // folders whose entries were looked at anew
        int contentsRead = 0; // files read to tell a rewrite apart
        int watched = 0; // folders and files watched after it
        int shortOf = 0; // the error of an open that ran short (IsResourceShortage), else 0
    };
    Work LastWork() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
