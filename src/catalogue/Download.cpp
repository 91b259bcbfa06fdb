/*
 * Runs one ranged GET and writes its body into a file shared with other parts. StartDownload sends
 * the request and connects the reply; HttpReadyRead checks the head once through CheckHead, then
 * writes each piece at m_writeAt plus m_written; FinishedSlot drains what is left, checks the byte
 * count, emits TransferEnded then DownloadFinished and deletes the object. Fail keeps only the
 * first error, and m_finished stops a second report.
 */
#include "catalogue/Download.h"

#include "catalogue/CatalogueAddress.h"

#include <QDebug>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct ContentRange
{
    bool valid = false;
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1; // -1 for "*"
};

// "bytes 0-99/100" is valid; "bytes 0-100/100" is not, since last must lie below a known total;
// "*" leaves the total unchecked.
ContentRange ParseContentRange(const QByteArray& value)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*bytes\\s+(\\d{1,18})-(\\d{1,18})/(\\d{1,18}|\\*)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(value));
    ContentRange range;
    if (!match.hasMatch())
        return range;
    range.first = match.captured(1).toLongLong();
    range.last = match.captured(2).toLongLong();
    range.total = match.captured(3) == QLatin1String("*") ? -1 : match.captured(3).toLongLong();
    range.valid = range.first <= range.last && (range.total < 0 || range.last < range.total);
    return range;
}

} // namespace

Download::Download(int partNumber, QNetworkAccessManager* sharedManager)
    : m_ownManager(sharedManager ? nullptr : std::make_unique<QNetworkAccessManager>())
    , m_manager(sharedManager ? sharedManager : m_ownManager.get())
    , m_partNumber(partNumber)
{
    // A function-local static registers Outcome once, so it can travel through queued signal
    // connections.
    static const int registered = qRegisterMetaType<Download::Outcome>();
    Q_UNUSED(registered);
}

Download::~Download()
{
    // Disconnecting first keeps the finished signal that abort may send from reaching FinishedSlot
    // during destruction.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void Download::StartDownload(const QUrl& url, QFile* file, qint64 start, qint64 end)
{
    if (!file)
        return;
    m_written = 0;
    m_start = start;
    m_end = end;
    m_file = file;
    QNetworkRequest request(url);
    request.setRawHeader("Range", RangeHeaderValue(start, end));
    if (m_timeoutMs > 0)
        request.setTransferTimeout(m_timeoutMs);
    qInfo().noquote() << "start download..." << url.toString() << RangeHeaderValue(start, end);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &Download::HttpReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Download::FinishedSlot);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Download::UpdateDataReadProgress);
}

void Download::Abort()
{
    // Fail comes before abort so the error kept is "cancelled" and not the one the aborted reply
    // reports.
    if (m_reply && !m_finished) {
        Fail(QStringLiteral("cancelled"));
        m_reply->abort();
    }
}

void Download::Fail(const QString& error)
{
    if (m_error.isEmpty())
        m_error = error;
    m_outcome = Outcome::Failed;
}

bool Download::CheckHead()
{
    // Later calls return the first verdict, which any error set since then also turns false.
    if (m_headChecked)
        return m_error.isEmpty();
    m_headChecked = true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 206) {
        const ContentRange range = ParseContentRange(m_reply->rawHeader("Content-Range"));
        // The bytes the request can mean: its start raised to 0, its end lowered to the last byte.
        const qint64 first = std::max<qint64>(m_start, 0);
        // Asking Bytes=899-1000 of a 1000-byte package expects "bytes 899-999/1000"; a start of -1
        // expects a first byte of 0.
        const qint64 last = range.total >= 0 ? std::min(m_end, range.total - 1) : m_end;
        if (!range.valid || range.first != first || range.last != last) {
            Fail(QStringLiteral("Content-Range \"%1\" does not answer Bytes=%2-%3")
                     .arg(QString::fromLatin1(m_reply->rawHeader("Content-Range")))
                     .arg(m_start)
                     .arg(m_end));
            return false;
        }
        m_outcome = Outcome::Partial;
        m_writeAt = range.first;
        m_expected = range.last - range.first + 1;
        return true;
    }
    if (status == 200) {
        // The whole body: written once, by the transfer that asked from the first byte.
        m_outcome = Outcome::Whole;
        m_writeAt = 0;
        // A later part that receives a 200 reads but does not write, since the part asking from
        // the first byte writes the same body.
        m_discard = m_start > 0;
        bool known = false;
        const qint64 length = m_reply->rawHeader("Content-Length").toLongLong(&known);
        // Without a usable Content-Length the expected length is -1, which turns off both
        // byte-count checks.
        m_expected = known ? length : -1;
        return true;
    }
    // Status 0 means no HTTP answer came, so the reply's own error text is used.
    Fail(status == 0 ? m_reply->errorString() : QStringLiteral("status %1").arg(status));
    return false;
}

void Download::HttpReadyRead()
{
    if (!m_reply || m_finished)
        return;
    if (!CheckHead()) {
        m_reply->abort();
        return;
    }
    const QByteArray piece = m_reply->readAll();
    if (m_discard || piece.isEmpty())
        return;
    // Checked before writing, so no bytes beyond the announced length reach the file.
    if (m_expected >= 0 && m_written + piece.size() > m_expected) {
        Fail(QStringLiteral("more bytes than the answer announced"));
        m_reply->abort();
        return;
    }
    // Other parts write into the same file: position before every write.
    if (!m_file || !m_file->isOpen() || !m_file->seek(m_writeAt + m_written)
        || m_file->write(piece) != piece.size()) {
        Fail(QStringLiteral("cannot write %1").arg(m_file ? m_file->fileName() : QString()));
        m_reply->abort();
        return;
    }
    m_written += piece.size();
}

void Download::FinishedSlot()
{
    if (m_finished)
        return;
    if (m_reply && m_error.isEmpty()) {
        if (m_reply->error() != QNetworkReply::NoError) {
            Fail(m_reply->errorString());
        } else if (CheckHead()) {
            // m_finished is still false here, so this drains the bytes left in the reply.
            HttpReadyRead();
            // The count is checked only for a written body of known length.
            if (m_error.isEmpty() && !m_discard && m_expected >= 0 && m_written != m_expected)
                Fail(QStringLiteral("%1 of %2 bytes arrived").arg(m_written).arg(m_expected));
        }
    }
    m_finished = true;
    if (!m_error.isEmpty())
        m_outcome = Outcome::Failed;
    if (m_outcome == Outcome::Failed)
        qWarning().noquote() << "transfer" << m_partNumber << "of" << m_modelId << "failed:" << m_error;
    if (m_reply) {
        m_reply->disconnect(this);
        // deleteLater, since this runs inside a signal of the reply.
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // The file belongs to the owner and is not closed here.
    m_file = nullptr;
    emit TransferEnded(m_partNumber, m_outcome, m_error);
    emit DownloadFinished(m_modelId, m_downloadType);
    // Self-deletion is queued after both signals, so directly connected receivers can still use
    // the sender.
    deleteLater();
}

void Download::UpdateDataReadProgress(qint64 bytesRead, qint64 totalBytes)
{
    emit UpdateDownloadProgressBar(bytesRead, totalBytes, m_modelId, m_downloadType);
}
