#include "catalogue/HouseTmplDownload.h"

#include "catalogue/Download.h"
#include "catalogue/HeadQuery.h"
#include "catalogue/StagedMoves.h"
#include "catalogue/ZipUnpack.h"
#include "core/Globals.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <minizip/unzip.h>

namespace {

// The first name of the form "base-N.suffix" (N from 2) that no file of the folder has and that is
// not taken already. A file that an unfinished unpack was moving is no template's: its name is
// free.
QString FreeName(const QDir& folder, const QString& relative, const QStringList& unfinished,
    const QStringList& taken)
{
    const auto isFree = [&](const QString& name) {
        return !taken.contains(name)
            && (unfinished.contains(name) || !QFileInfo::exists(folder.filePath(name)));
    };
    if (isFree(relative))
        return relative;
    const QFileInfo info(relative);
    const QString prefix = info.path() == QLatin1String(".") ? QString() : info.path() + u'/';
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 2;; ++n) {
        const QString name = prefix + info.completeBaseName() + u'-' + QString::number(n) + suffix;
        if (isFree(name))
            return name;
    }
}

} // namespace

HouseTmplDownload::HouseTmplDownload()
    : m_folder(DefaultTemplateFolder())
{
}

HouseTmplDownload::~HouseTmplDownload()
{
    Stop();
    wait();
}

QString HouseTmplDownload::DefaultTemplateFolder()
{
    // The folder the main window lists in its "户型" menu (under the working folder).
    const QString base = g_szCurrentPath.isEmpty() ? QDir::currentPath() : g_szCurrentPath;
    return base + QStringLiteral("/HouseTmpl");
}

bool HouseTmplDownload::IsTemplateAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

void HouseTmplDownload::Stop()
{
    m_stopped = true;
    quit();
}

QString HouseTmplDownload::GetErrorText() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void HouseTmplDownload::run()
{
    qInfo() << "In Running current thread id:" << QThread::currentThread();
    QString error;
    QString name;
    if (!IsTemplateAddress(m_url))
        error = QStringLiteral("\"%1\" is not an http(s) address").arg(m_url);
    else if (!QDir().mkpath(m_folder))
        error = QStringLiteral("cannot create %1").arg(m_folder);
    else if (DownloadZip(error))
        name = UnzipTemplate(error);
    m_packageStaging.reset();
    m_packagePath.clear();
    if (!error.isEmpty())
        qWarning().noquote() << "house template download failed:" << error;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_error = error;
    }
    if (!m_stopped)
        emit openHouseTmp(name);
}

bool HouseTmplDownload::DownloadZip(QString& error)
{
    const QUrl url(m_url.trimmed());
    QNetworkAccessManager manager;
    const HeadAnswer head = QueryHead(manager, url, m_timeoutMs, [this] { return m_stopped.load(); });
    if (!head.ok || head.size == 0) {
        error = QStringLiteral("no size for the template: %1").arg(head.ok ? QStringLiteral("empty") : head.error);
        return false;
    }
    // The package waits in a staging folder of its own: no file of the folder, so never listed
    // as a template, and removed at the next start when a crash leaves it.
    m_packageStaging = std::make_unique<QTemporaryDir>(StagingFolderPattern(m_folder));
    m_packagePath = m_packageStaging->filePath(QStringLiteral("template.zip"));
    QFile file(m_packagePath);
    if (!m_packageStaging->isValid() || !file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write into %1").arg(m_folder);
        return false;
    }
    bool ok = false;
    QEventLoop loop;
    QPointer<Download> transfer = new Download(0, &manager);
    transfer->SetTransferTimeout(m_timeoutMs);
    connect(transfer, &Download::TransferEnded, &loop,
        [&](int, Download::Outcome outcome, const QString& why) {
            ok = outcome != Download::Outcome::Failed;
            if (!ok)
                error = why;
            loop.quit();
        });
    // Stop() is seen within a tenth of a second; the transfer then ends as failed.
    QTimer stopCheck;
    connect(&stopCheck, &QTimer::timeout, &loop, [&] {
        if (m_stopped && transfer)
            transfer->Abort();
    });
    stopCheck.start(100);
    transfer->StartDownload(url, &file, 0, head.size);
    if (transfer && !m_stopped)
        loop.exec();
    delete transfer.data();
    file.close();
    if (!ok)
        return false;
    if (QFileInfo(m_packagePath).size() != head.size) {
        error = QStringLiteral("the template package is not whole: %1 of %2 bytes")
                    .arg(QFileInfo(m_packagePath).size())
                    .arg(head.size);
        return false;
    }
    qInfo() << "model finished download";
    return true;
}

QString HouseTmplDownload::UnzipTemplate(QString& error)
{
    unzFile zip = unzOpen64(QFile::encodeName(m_packagePath).constData());
    if (!zip) {
        qWarning() << "Cannot open zip file";
        error = QStringLiteral("the template package is no zip archive");
        return QString();
    }
    qInfo() << "zip file opened";
    const QByteArray entry = findZipEntryBySuffix(zip, QByteArrayLiteral(".xml"));
    if (entry.isEmpty() || !IsSafeZipEntryName(entry)) {
        unzClose(zip);
        error = entry.isEmpty() ? QStringLiteral("the template package holds no XML project")
                                : QStringLiteral("the template's project has an unsafe name");
        return QString();
    }
    // Unpacked apart first, so a package that fails half-way leaves the templates as they were
    // and no file of the package replaces one of them.
    const QDir folder(m_folder);
    QTemporaryDir staging(StagingFolderPattern(m_folder));
    const int result = staging.isValid() ? extractZipHere(zip, staging.path()) : ZipResult::WriteFailed;
    unzClose(zip);
    if (result != ZipResult::Ok) {
        error = QStringLiteral("the template package cannot be unpacked (%1)").arg(result);
        return QString();
    }
    const QString xml = QDir::cleanPath(QFile::decodeName(entry));
    const QStringList unfinished = FilesOfUnfinishedMoves(m_folder);
    QStringList sources;
    QStringList targets;
    QString xmlName;
    const QDir incoming(staging.path());
    QDirIterator it(staging.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = incoming.relativeFilePath(source);
        if (relative == QLatin1String(kUnpackMarkName))
            continue; // the folder's own, never a package's
        sources.append(source);
        targets.append(FreeName(folder, relative, unfinished, targets));
        if (relative == xml)
            xmlName = targets.last();
    }
    // Until the last file is in place the mark names the template's files, so that a crash among
    // the moves leaves no project listed without its pictures.
    if (!BeginStagedMoves(m_folder, targets, &error))
        return QString();
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (!MoveStagedFile(sources[i], folder.filePath(targets[i]), &error))
            return QString();
    }
    if (!EndStagedMoves(m_folder, targets, &error))
        return QString();
    if (xmlName.isEmpty())
        error = QStringLiteral("the template's project was not unpacked");
    return xmlName;
}
