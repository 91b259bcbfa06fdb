#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

// The modal progress window of the catalogue downloads. Its owners write the status text and the
// bar values themselves and listen to rejected() to stop their work.
class QDownloadProgressDialog : public QDialog
{
    Q_OBJECT

public:
    // The download form: "模型下载", status "正在下载".
    explicit QDownloadProgressDialog(QWidget* parent = nullptr);
    // The update form: "模型更新", status "正在更新" and a hidden close button "确定".
    QDownloadProgressDialog(int updateForm, QWidget* parent = nullptr);
    ~QDownloadProgressDialog() override;

    // One row (label, bar, button "更新") per model to update: kind 0 the description, 1 the
    // package, anything else both.
    void buildUpdateRows(const QMap<QString, int>& updates);
    // "<id>|json" or "<id>|zip" of a row button; empty for an unknown number.
    QString buttonItem(qint64 number) const { return m_mapButtonItems.value(number); }
    QButtonGroup* buttonGroup() const { return m_pButtonGroup; }

    // Owned by the download form but never laid out or shown.
    QLabel* m_pInfoLabel = nullptr;
    QProgressBar* m_pInfoProgress = nullptr;
    QLabel* m_pStatusLabel = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    QGridLayout* m_pLayout = nullptr;
    QPushButton* m_pCloseButton = nullptr;

signals:
    void startProgressDownload(QString id, qint64 kind);
    void startUpdateModel();

public slots:
    // Emits startProgressDownload for the row button that was clicked (kind 0 for a description,
    // 1 for a package).
    void startProgress();
    void StartJsonDownloadProgress();
    void StartModelDownloadProgress();

private:
    void startProgressOf(int number);

    QMap<qint64, QString> m_mapButtonItems;
    QButtonGroup* m_pButtonGroup = nullptr;
};
