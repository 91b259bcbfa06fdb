/*
 * Builds the catalogue download dialog in two forms: a status label above a progress bar, and in
 * the update form also a close button that starts out hidden. buildUpdateRows adds download rows,
 * each with its own button. Each button is numbered in the button group and in m_mapButtonItems,
 * which maps the number to "<id>|json" or "<id>|zip". A click goes through startProgressOf, which
 * splits that text back and emits startProgressDownload with kind 0 or 1.
 */
#include "editing/QDownloadProgressDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

QDownloadProgressDialog::QDownloadProgressDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("模型下载"));
    // Kept for owners that report the description's progress; deliberately outside the layout.
    m_pInfoLabel = new QLabel(tr("信息下载"));
    // It has no parent, so the destructor deletes it along with the info label.
    m_pInfoProgress = new QProgressBar;
    m_pStatusLabel = new QLabel(tr("正在下载"), this);
    m_pProgressBar = new QProgressBar(this);
    m_pLayout = new QGridLayout(this);
    m_pLayout->setContentsMargins(30, 30, 30, 30);
    m_pLayout->setSpacing(20);
    m_pLayout->addWidget(m_pStatusLabel, 0, 1);
    // The bar spans columns 0 to 2, the same three columns that the label, bar and button of each
    // update row take.
    m_pLayout->addWidget(m_pProgressBar, 2, 0, 1, 3);
    m_pButtonGroup = new QButtonGroup(this);
}

// The int only selects this overload and is never read. This form leaves the info label and bar
// null.
QDownloadProgressDialog::QDownloadProgressDialog(int, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("模型更新"));
    m_pStatusLabel = new QLabel(tr("正在更新"), this);
    m_pProgressBar = new QProgressBar(this);
    m_pCloseButton = new QPushButton(tr("确定"), this);
    connect(m_pCloseButton, &QPushButton::clicked, this, &QDialog::close);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_pLayout = new QGridLayout(this);
    m_pLayout->setContentsMargins(30, 30, 30, 30);
    m_pLayout->setSpacing(20);
    m_pLayout->addWidget(m_pStatusLabel, 0, 1);
    m_pLayout->addWidget(m_pProgressBar, 2, 0, 1, 3);
    m_pLayout->addWidget(m_pCloseButton, 4, 1, 1, 1);
    // Nothing in this class shows the button again, so the owner must show it.
    m_pCloseButton->hide();
    m_pButtonGroup = new QButtonGroup(this);
}

// In the update form both pointers are null, and delete does nothing with them.
QDownloadProgressDialog::~QDownloadProgressDialog()
{
    // The two widgets of the download form that have no parent.
    delete m_pInfoLabel;
    delete m_pInfoProgress;
}

void QDownloadProgressDialog::buildUpdateRows(const QMap<QString, int>& updates)
{
    // Rows go below the rows already laid out, and numbers follow the existing map entries, so a
    // second call appends. In the update form, widgets sit on rows 0, 2 and 4, so rowCount is 5
    // and the first new row is row 5 with number 0.
    int row = m_pLayout->rowCount();
    int number = int(m_mapButtonItems.size());
    auto addRow = [&](const QString& id, const QString& caption, const char* kind) {
        auto* label = new QLabel(id + caption, this);
        auto* bar = new QProgressBar(this);
        auto* button = new QPushButton(tr("更新"), this);
        m_pLayout->addWidget(label, row, 0);
        m_pLayout->addWidget(bar, row, 1);
        m_pLayout->addWidget(button, row, 2);
        m_pButtonGroup->addButton(button, number);
        m_mapButtonItems.insert(number, id + QLatin1Char('|') + QLatin1String(kind));
        // The number is captured by value, so each button keeps its own number after the lambda
        // increments the shared one.
        connect(button, &QPushButton::clicked, this, [this, number] { startProgressOf(number); });
        ++row;
        ++number;
    };
    // Entries come in key order, and each key's description row comes before its package row. For
    // {"a":2}, "a|json" gets number n and "a|zip" gets n+1.
    for (auto it = updates.cbegin(); it != updates.cend(); ++it) {
        if (it.value() != 1)
            addRow(it.key(), tr("信息下载"), "json");
        if (it.value() != 0)
            addRow(it.key(), tr("模型下载"), "zip");
    }
}

void QDownloadProgressDialog::startProgress()
{
    // With no sender, or with a sender that is not a button, nothing happens. A button outside the
    // group has id -1, which maps to an empty item.
    if (QAbstractButton* button = qobject_cast<QAbstractButton*>(sender()))
        startProgressOf(m_pButtonGroup->id(button));
}

void QDownloadProgressDialog::startProgressOf(int number)
{
    const QString item = m_mapButtonItems.value(number);
    const int bar = item.lastIndexOf(QLatin1Char('|'));
    // An unknown number yields an empty string, so no '|' is found and nothing is emitted. Using
    // the last '|' keeps an id that contains '|' whole: "a|b|zip" gives id "a|b" and kind 1.
    if (bar < 0)
        return;
    emit startProgressDownload(item.left(bar), item.mid(bar + 1) == QLatin1String("json") ? 0 : 1);
}

void QDownloadProgressDialog::StartJsonDownloadProgress() { }

void QDownloadProgressDialog::StartModelDownloadProgress() { }
