#pragma once

// A folder whose file times keep whole seconds, as on a real file system: an ext3 image with
// 128-byte inodes, loop-mounted in a private mount namespace of a helper process and reached from
// here through that process's /proc root, so that nothing is mounted where others would see it and
// the mount ends with the helper (which ends when this object goes, or this process does). Needs
// root, loop devices, mkfs.ext3 and unshare; where one is missing, Reason() says which.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

class WholeSecondFolder
{
public:
    WholeSecondFolder()
    {
        if (::geteuid() != 0) {
            m_reason = QStringLiteral("mounting needs root");
            return;
        }
        const QStringList folders = { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") };
        QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext3"));
        if (mkfs.isEmpty())
            mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext3"), folders);
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (mkfs.isEmpty() || unshare.isEmpty() || !m_dir.isValid()) {
            m_reason = QStringLiteral("no mkfs.ext3 or unshare");
            return;
        }
        const QString image = m_dir.filePath(QStringLiteral("ext3.img"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(16 * 1024 * 1024)) {
            m_reason = QStringLiteral("no room for the image");
            return;
        }
        file.close();
        QProcess format;
        format.setProcessChannelMode(QProcess::MergedChannels);
        format.start(mkfs,
            { QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-I"),
                QStringLiteral("128"), image });
        if (!format.waitForFinished(120000) || format.exitCode() != 0) {
            m_reason
                = QStringLiteral("mkfs.ext3 failed: ") + QString::fromLocal8Bit(format.readAll());
            return;
        }
        const QString mount = m_dir.filePath(QStringLiteral("mnt"));
        if (!QDir().mkpath(mount)) {
            m_reason = QStringLiteral("no mount point");
            return;
        }
        // Holds the mount until its input ends.
        m_holder.setProcessChannelMode(QProcess::MergedChannels);
        m_holder.start(unshare,
            { QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount -o loop \"$0\" \"$1\" && echo mounted && read line"), image,
                mount });
        QByteArray said;
        while (!said.contains("mounted\n") && m_holder.waitForReadyRead(120000))
            said += m_holder.readAll();
        if (!said.contains("mounted\n")) {
            m_reason = QStringLiteral("cannot mount the image: ") + QString::fromLocal8Bit(said);
            return;
        }
        m_path = QStringLiteral("/proc/%1/root%2").arg(m_holder.processId()).arg(mount);
    }

    ~WholeSecondFolder()
    {
        if (m_holder.state() == QProcess::NotRunning)
            return;
        m_holder.closeWriteChannel();
        m_holder.waitForFinished(120000);
    }

    WholeSecondFolder(const WholeSecondFolder&) = delete;
    WholeSecondFolder& operator=(const WholeSecondFolder&) = delete;

    bool IsMounted() const { return !m_path.isEmpty(); }
    QString Reason() const { return m_reason; }
    // The mounted folder as this process reaches it.
    QString Path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QProcess m_holder;
    QString m_reason;
    QString m_path;
};
