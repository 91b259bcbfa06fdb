/*
 * Runs one fetch. Start() asks for the size with HEAD and hands it to Start(size), which opens the
 * temporary file and starts one Download for a description, or kPackageParts ranged Downloads for
 * a package, all writing into the same QFile. Each transfer reports three things: its outcome
 * (OnTransferEnded tallies failures and whole or partial bodies), its progress (summed over the
 * parts) and its end (OnTransferFinished). When the last transfer has ended, the tallies and the
 * file size decide Finish, which reports only once. m_done keeps Finish, Cancel and late reports
 * from acting twice.
 */
#include "catalogue/ItemFileFetch.h"

#include "catalogue/CatalogueAddress.h"
#include "catalogue/HeadQuery.h"

#include <QDebug>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cstdio>

ItemFileFetch::ItemFileFetch(Kind kind, const QUrl& url, const QString& partPath,
    QNetworkAccessManager* manager, QNetworkAccessManager* secondManager)
    : m_kind(kind)
    , m_url(url)
    , m_partPath(partPath)
{
    // A manager made here is owned by the fetch and lives as long as it does; a second one is made
    // only for a package.
    if (!manager) {
        m_ownManagers[0] = std::make_unique<QNetworkAccessManager>();
        manager = m_ownManagers[0].get();
    }
    if (!secondManager && kind == Kind::Package) {
        m_ownManagers[1] = std::make_unique<QNetworkAccessManager>();
        secondManager = m_ownManagers[1].get();
    }
    m_managers[0] = manager;
    // For a description, the second slot falls back to the first manager; part 0 always picks slot
    // 0 anyway.
    m_managers[1] = secondManager ? secondManager : manager;
}

ItemFileFetch::~ItemFileFetch()
{
    // A finished fetch skips Cancel, so its successful temporary file is not removed before the
    // owner installs it.
    if (!m_done)
        Cancel();
}

void ItemFileFetch::SetLabels(const QString& modelId, qint64 downloadType)
{
    m_modelId = modelId;
    m_downloadType = downloadType;
}

void ItemFileFetch::Start()
{
    QNetworkRequest request(m_url);
    request.setTransferTimeout(m_timeoutMs);
    qInfo().noquote() << "Getting the file size..." << m_url.toString();
    // The reply is kept so Cancel can abort it before it answers.
    m_headReply = m_managers[0]->head(request);
    connect(m_headReply, &QNetworkReply::finished, this, &ItemFileFetch::OnHeadFinished);
}

void ItemFileFetch::OnHeadFinished()
{
    QNetworkReply* reply = m_headReply;
    // m_headReply is cleared first, so a later Cancel leaves this reply alone. deleteLater keeps
    // the reply readable until this handler returns.
    m_headReply = nullptr;
    reply->deleteLater();
    const HeadAnswer head = ReadHeadAnswer(*reply);
    // A HEAD that fails, or that announces 0 bytes, ends the fetch without starting any transfer.
    if (!head.ok || head.size == 0) {
        Finish(false, QStringLiteral("no size for %1: %2").arg(m_url.toString(), head.ok ? QStringLiteral("empty") : head.error));
        return;
    }
    Start(head.size);
}

void ItemFileFetch::Start(qint64 size)
{
    m_size = size;
    m_file.setFileName(m_partPath);
    // The file is truncated, so a leftover temporary file cannot add to the size checked at the
    // end.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Finish(false, QStringLiteral("cannot write %1").arg(m_partPath));
        return;
    }
    if (m_kind == Kind::Description) {
        StartTransfer(0, 0, size);
        return;
    }
    // Package parts are numbered from 1, each with the byte range that PackagePartRange gives.
    for (int i = 0; i < kPackageParts; ++i) {
        const PackageRange range = PackagePartRange(size, i);
        StartTransfer(i + 1, range.start, range.end);
    }
}

void ItemFileFetch::StartTransfer(int part, qint64 start, qint64 end)
{
    // Parts above half of kPackageParts use the second manager; with ten parts, 1–5 go to the
    // first and 6–10 to the second.
    auto* transfer = new Download(part, m_managers[part > kPackageParts / 2 ? 1 : 0]);
    transfer->SetModelId(m_modelId);
    transfer->SetDownloadType(m_downloadType);
    transfer->SetTransferTimeout(m_timeoutMs);
    connect(transfer, &Download::TransferEnded, this,
        [this](int p, Download::Outcome outcome, const QString& error) { OnTransferEnded(p, outcome, error); });
    connect(transfer, &Download::DownloadFinished, this, [this, part] { OnTransferFinished(part); });
    connect(transfer, &Download::UpdateDownloadProgressBar, this,
        [this, part](qint64 read, qint64 total, const QString&, qint64) { OnPartProgress(part, read, total); });
    // Each transfer is held through a QPointer, so one that deleted itself reads as null in
    // AbortTransfers and Cancel.
    m_transfers.emplace_back(transfer);
    transfer->StartDownload(m_url, &m_file, start, end);
}

void ItemFileFetch::OnTransferEnded(int part, Download::Outcome outcome, const QString& error)
{
    switch (outcome) {
    case Download::Outcome::Failed:
        // Only the first failure is kept and schedules the abort; later failures only count.
        if (m_failed++ == 0) {
            m_firstError = QStringLiteral("transfer %1: %2").arg(part).arg(error);
            // The file cannot be whole now: the other parts need not go on (after this report
            // has returned, since the transfer reporting is still on the stack).
            QMetaObject::invokeMethod(this, &ItemFileFetch::AbortTransfers, Qt::QueuedConnection);
        }
        break;
    case Download::Outcome::Whole:
        // Only the transfer from the first byte writes a whole body.
        if (part <= 1)
            ++m_wholeBodies;
        break;
    case Download::Outcome::Partial:
        ++m_partialBodies;
        break;
    }
}

void ItemFileFetch::OnTransferFinished(int part)
{
    // After Finish or Cancel, late end reports are ignored.
    if (m_done)
        return;
    emit PartEnded(part);
    // Only the transfer that ends last goes on to close and check the file.
    if (++m_ended < TransferCount())
        return;
    m_file.close();
    const qint64 received = QFileInfo(m_partPath).size();
    if (m_failed > 0)
        Finish(false, m_firstError);
    else if ((m_wholeBodies == 0 && m_partialBodies != TransferCount()) || received != m_size)
        Finish(false, QStringLiteral("%1 is not whole: %2 of %3 bytes").arg(m_url.toString()).arg(received).arg(m_size));
    else
        Finish(true, QString());
}

void ItemFileFetch::OnPartProgress(int part, qint64 bytesRead, qint64 totalBytes)
{
    // Index 0 is the description and 1 to kPackageParts are the package parts; any other index is
    // dropped so the arrays are not overrun.
    if (part < 0 || part > kPackageParts)
        return;
    m_partRead[part] = bytesRead;
    // A negative total (an unknown size) counts as 0.
    m_partTotal[part] = std::max<qint64>(totalBytes, 0);
    qint64 read = 0;
    qint64 total = 0;
    for (int i = 0; i <= kPackageParts; ++i) {
        read += m_partRead[i];
        total += m_partTotal[i];
    }
    // The total never falls below what has been read, so the reported share never exceeds all of
    // it.
    total = std::max(total, read);
    // The parts together, so the bar does not jump from part to part; reported by whole
    // percents (a package arrives in hundreds of pieces) and at the end.
    if (read == total || read - m_reportedRead >= total / 100 || read < m_reportedRead) {
        m_reportedRead = read;
        emit Progress(read, total);
    }
}

void ItemFileFetch::AbortTransfers()
{
    // This runs queued, so transfers already deleted show as null here.
    for (const QPointer<Download>& transfer : m_transfers) {
        if (transfer)
            transfer->Abort();
    }
}

void ItemFileFetch::Finish(bool ok, const QString& error)
{
    if (m_done)
        return;
    m_done = true;
    m_file.close();
    if (!ok) {
        qWarning().noquote() << "fetch of" << m_url.toString() << "failed:" << error;
        // A failure removes the temporary file, so the owner never gets a partial file to install.
        QFile::remove(m_partPath);
    }
    emit Finished(ok, error);
}

void ItemFileFetch::Cancel()
{
    // m_done is set first, so Finish and OnTransferFinished do nothing for reports still queued.
    m_done = true;
    if (m_headReply) {
        // Disconnecting before the abort keeps OnHeadFinished from running for this reply.
        m_headReply->disconnect(this);
        m_headReply->abort();
        m_headReply->deleteLater();
        m_headReply = nullptr;
    }
    // A transfer that has reported its end may still be reporting (a handler of ours may be
    // on the stack under it): it deletes itself.
    for (const QPointer<Download>& transfer : m_transfers) {
        // Transfers that have already finished are only dropped from the list.
        if (transfer && !transfer->IsFinished()) {
            transfer->disconnect(this);
            delete transfer.data();
        }
    }
    m_transfers.clear();
    m_file.close();
    QFile::remove(m_partPath);
}

bool InstallFetchedFile(const QString& partPath, const QString& path)
{
    // rename() replaces the target in one step: the old file stays whole until the new one is in.
    if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    qWarning().noquote() << "cannot install" << path;
    // On failure, whatever stood at path stays as it was.
    QFile::remove(partPath);
    return false;
}
