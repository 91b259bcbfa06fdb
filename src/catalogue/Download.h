#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QFile;
class QNetworkReply;

// One GET request of the catalogue service whose body is written into a file its owner has opened
// (a whole description, or one of the ten parts of a package, all parts sharing one file). Every
// request carries "Range: Bytes=<start>-<end>".
//
// The transfer counts only when it ends without a network error, with status 206 and a
// Content-Range naming the bytes asked for (or 200 and the whole body, which the part asking from
// the first byte writes from position 0 and the others leave to it), and with every byte received
// and written. Each piece of the body is written at its own place in the file: the first byte of
// the answered range plus what was written before.
//
// A Download and its reply live in the thread that created it; all parts writing into one file
// must live in the same thread. It deletes itself once it has reported its end, which it does
// exactly once (also when the request fails at once or is aborted).
class Download : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Failed,
        Partial, // 206 with the range asked for
        Whole, // 200: the whole body (written only by a transfer starting at the first byte)
    };

    // partNumber: 0 for a whole file, 1 to 10 for the parts of a package. The request goes
    // through the given manager (the owner's, shared by its transfers, so connections and the
    // network thread are set up once) or, without one, through a manager of its own.
    explicit Download(int partNumber, QNetworkAccessManager* sharedManager = nullptr);
    ~Download() override;

    void SetModelId(const QString& id) { m_modelId = id; }
    void SetDownloadType(qint64 type) { m_downloadType = type; }
    // No data moving for this long ends the transfer as failed (0: the network default).
    void SetTransferTimeout(int ms) { m_timeoutMs = ms; }

    // Sends the request; does nothing at all for a null file.
    void StartDownload(const QUrl& url, QFile* file, qint64 start, qint64 end);
    // Ends the transfer now (it reports its end as failed).
    void Abort();

    int PartNumber() const { return m_partNumber; }
    qint64 Written() const { return m_written; }
    // True once the end has been reported (the transfer may still be on its way out).
    bool IsFinished() const { return m_finished; }

signals:
    // The end of the transfer, with its outcome; sent right before DownloadFinished.
    void TransferEnded(int partNumber, Download::Outcome outcome, QString error);
    void DownloadFinished(QString modelId, qint64 downloadType);
    void UpdateDownloadProgressBar(qint64 bytesRead, qint64 totalBytes, QString modelId, qint64 downloadType);

private slots:
    void HttpReadyRead();
    void FinishedSlot();
    void UpdateDataReadProgress(qint64 bytesRead, qint64 totalBytes);

private:
    // Checks the reply's head once, when the first bytes (or the end) arrive.
    bool CheckHead();
    void Fail(const QString& error);

    // Made only when no manager is shared: making one costs milliseconds.
    std::unique_ptr<QNetworkAccessManager> m_ownManager;
    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply = nullptr;
    QFile* m_file = nullptr;
    qint64 m_written = 0;
    qint64 m_start = 0;
    qint64 m_end = 0;
    QString m_modelId;
    qint64 m_downloadType = 0;
    const int m_partNumber;
    int m_timeoutMs = 0;

    bool m_headChecked = false;
    bool m_finished = false;
    Outcome m_outcome = Outcome::Failed;
    QString m_error;
    qint64 m_writeAt = 0; // file position of the body's first byte
    qint64 m_expected = -1; // body length the head promises; -1 unknown
    bool m_discard = false; // a whole body that a later part leaves to the first one
};

Q_DECLARE_METATYPE(Download::Outcome)
