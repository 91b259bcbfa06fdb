#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

// The download of a house template whose address was dropped onto the 3D view: one transfer of
// the template's zip package into a staging folder inside the template folder ("./HouseTmpl/",
// made when missing), unpacked there, the package removed, and the name of the XML project inside
// (relative to the folder) announced with openHouseTmp. Any failure announces an empty name.
//
// Only an http or https address is fetched. The package's XML entry must be a plain relative name;
// a file that would replace an existing template is given a free name instead ("villa-2.xml"),
// and the announced name is the one it got.
//
// The package is unpacked apart and its files moved into the folder under the folder's unpack
// mark (StagedMoves): a template whose moves a crash cut short stays on the mark, is not listed,
// and its files are replaced by the next download of it, which leaves it whole under its name.
//
// The object belongs to the GUI thread; the transfer and the unpacking run on the worker thread,
// and openHouseTmp reaches receivers on the GUI thread queued.
class HouseTmplDownload : public QThread
{
    Q_OBJECT

public:
    static constexpr int kDefaultTransferTimeoutMs = 30000;

    HouseTmplDownload();
    // Stops a download still running (nothing is announced then) and removes its package.
    ~HouseTmplDownload() override;

    // The template package's address: the whole dropped text.
    void SetUrl(const QString& url) { m_url = url; }
    // Where templates live; by default "HouseTmpl" under the working folder.
    void SetTemplateFolder(const QString& folder) { m_folder = folder; }
    QString GetTemplateFolder() const { return m_folder; }
    void SetTransferTimeout(int ms) { m_timeoutMs = ms; }

    // Ends the download soon, without announcing anything (any thread).
    void Stop();

    // Why the last download failed; empty after a success.
    QString GetErrorText() const;

    static QString DefaultTemplateFolder();
    // True for an http or https address with a host: nothing else is fetched as a template.
    static bool IsTemplateAddress(const QString& text);

signals:
    // The XML project's name relative to the template folder, or empty when there is none.
    void openHouseTmp(QString xmlName);

protected:
    void run() override;

private:
    // Fetches the package into m_packagePath; false with the reason otherwise.
    bool DownloadZip(QString& error);
    // Unpacks the package into the folder; the XML name, or empty with the reason.
    QString UnzipTemplate(QString& error);

    QString m_url;
    QString m_folder;
    std::unique_ptr<QTemporaryDir> m_packageStaging;
    QString m_packagePath;
    int m_timeoutMs = kDefaultTransferTimeoutMs;
    std::atomic<bool> m_stopped { false };
    mutable std::mutex m_mutex;
    QString m_error;
};
