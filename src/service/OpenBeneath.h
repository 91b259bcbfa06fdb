#pragma once

#include <QByteArray>

// Opening a file of the catalogue folder with no gap between the check that it lies inside and
// the open: the path is walked beneath the folder and a link at any component refuses it, so an
// item folder swapped for a link to elsewhere while a request runs yields nothing rather than a
// file from elsewhere.

// How the walk is made.
enum class BeneathWalk {
    Best, // by the kernel (openat2) where it has that, else component by component
    ComponentWise, // each folder opened in the one before it, never through a link
};

// Opens relative (names separated by '/'; none empty, "." or "..") beneath the folder open as
// folderFd, with flags (O_RDONLY and the like; O_NOFOLLOW and O_CLOEXEC are added), following no
// link at any component. The descriptor, or -1 with errno set.
int OpenBeneath(
    int folderFd, const QByteArray& relative, int flags, BeneathWalk walk = BeneathWalk::Best);

// True when the kernel walks the path itself (openat2 is there and permitted).
bool KernelWalksBeneath();
