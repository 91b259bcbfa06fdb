#pragma once

// A catalogue folder that a test fills item by item (descriptions, packages it zips itself, or
// items copied from the demo catalogue of the build), served by LocalCatalogueService, and a
// model root for the downloads. Header only, for suites that link the zip writer.

#include "ZipPack.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <utility>
#include <vector>

struct ZipEntry
{
    QByteArray name;
    QByteArray data;
};

class TestCatalogue
{
public:
    TestCatalogue()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("catalogue/items"));
        QDir(m_dir.path()).mkpath(QStringLiteral("app/model"));
    }

    bool IsValid() const { return m_dir.isValid(); }
    // What the service serves.
    QString Folder() const { return m_dir.filePath(QStringLiteral("catalogue")); }
    // The application's working folder and its model root.
    QString AppFolder() const { return m_dir.filePath(QStringLiteral("app")); }
    QString ModelRoot() const { return m_dir.filePath(QStringLiteral("app/model")); }
    QString ItemFolder(const QString& id) const { return ModelRoot() + u'/' + id; }
    // What lies under the model root (files, folders), relative to it and sorted.
    QStringList ModelFiles(QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) const
    {
        QStringList files;
        QDirIterator it(ModelRoot(), filters, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(ModelRoot()).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    static QJsonObject Description(const QString& name, const QString& category)
    {
        QJsonObject d;
        d[QStringLiteral("name")] = name;
        d[QStringLiteral("categoryname")] = category;
        d[QStringLiteral("price")] = QStringLiteral("100.00");
        d[QStringLiteral("unit")] = QStringLiteral("件");
        return d;
    }

    // The archive of the entries (names ending in '/' are folders).
    QByteArray Zip(const std::vector<ZipEntry>& entries)
    {
        const QString path = m_dir.filePath(QStringLiteral("scratch.zip"));
        {
            ZipPack zip(path);
            for (const ZipEntry& e : entries) {
                if (e.name.endsWith('/'))
                    zip.AddFolder(e.name);
                else
                    zip.AddFile(e.name, e.data);
            }
            zip.Close();
        }
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        file.close();
        QFile::remove(path);
        return bytes;
    }

    // An item whose description and package bytes are given as they are.
    void AddRaw(const QString& id, const QByteArray& description, const QByteArray& package)
    {
        const QString folder = Folder() + QStringLiteral("/items/") + id;
        QDir().mkpath(folder);
        Write(folder + u'/' + id + QStringLiteral(".json"), description);
        Write(folder + u'/' + id + QStringLiteral(".zip"), package);
    }

    void AddItem(const QString& id, const QJsonObject& description, const std::vector<ZipEntry>& entries)
    {
        AddRaw(id, QJsonDocument(description).toJson(), Zip(entries));
    }

    // An item of the build's demo catalogue, served under its own id.
    bool CopyDemoItem(const QString& id)
    {
        const QString from = QStringLiteral(WENDMOOR_DEMO_CATALOGUE_DIR "/items/") + id;
        const QString to = Folder() + QStringLiteral("/items/") + id;
        QDir().mkpath(to);
        bool ok = true;
        for (const QString& name : QDir(from).entryList(QDir::Files))
            ok = QFile::copy(from + u'/' + name, to + u'/' + name) && ok;
        return ok && QFileInfo::exists(to + u'/' + id + QStringLiteral(".zip"));
    }

    static void Write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(data);
    }
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool SetModified(const QString& path, const QDateTime& time)
    {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
    }

    // Files under the model root that a download or update leaves only while it runs: temporary
    // ".part" files and staging folders.
    QStringList TemporaryFiles() const
    {
        QStringList found;
        QDirIterator it(ModelRoot(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String(".part")) || path.contains(QLatin1String("/.incoming")))
                found.append(path);
        }
        return found;
    }

private:
    QTemporaryDir m_dir;
};

// Runs the caller's event loop until the condition holds; false when it did not within timeoutMs.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}
