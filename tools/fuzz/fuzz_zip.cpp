// libFuzzer target: arbitrary bytes as an item package, unpacked into its item folder as a
// download does. Nothing may be written outside that folder (an entry named out of it must be
// refused); crashes, hangs, leaks and sanitizer reports are bugs. Works in a scratch folder of its
// own under the temporary folder, emptied after each input.
#include "FuzzSetup.h"
#include "catalogue/ZipUnpack.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Holds the package and, deep down, the item folder, so that an entry climbing out of the item
// folder by any likely number of steps still lands in here, where it is seen.
QString g_scratch;
const QString kModels = QStringLiteral("/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/model");

void RemoveAllBut(const QString& keep)
{
    const QDir scratch(g_scratch);
    for (const QString& name :
        scratch.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = scratch.filePath(name);
        if (path == keep)
            continue;
        QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? void(QDir(path).removeRecursively())
                                                                 : void(QFile::remove(path));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceQtMessages();
    g_scratch = QDir::temp().filePath(
        QStringLiteral("wendmoor-fuzz-zip-%1").arg(QCoreApplication::applicationPid()));
    QDir(g_scratch).removeRecursively();
    if (!QDir().mkpath(g_scratch)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(g_scratch));
        std::abort();
    }
    std::atexit([] { QDir(g_scratch).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString package = g_scratch + QStringLiteral("/package.zip");
    const QString itemFolder = g_scratch + kModels + QStringLiteral("/7");
    {
        QFile file(package);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    QDir().mkpath(itemFolder);
    if (unzFile zip = unzOpen64(QFile::encodeName(package).constData())) {
        extractZipHere(zip, itemFolder, true, false, nullptr);
        unzClose(zip);
    }
    // Everything in the scratch folder must be the package, a folder on the way to the item
    // folder, or in the item folder.
    QDirIterator all(g_scratch, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        if (path == package || (itemFolder + u'/').startsWith(path + u'/')
            || path.startsWith(itemFolder + u'/'))
            continue;
        std::fprintf(stderr, "unpacking wrote outside the item folder: %s\n", qPrintable(path));
        std::abort();
    }
    RemoveAllBut(package);
    return 0;
}
