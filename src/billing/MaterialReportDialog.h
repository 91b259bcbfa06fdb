#pragma once

#include "core/MaterialInfo.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>

struct Bill;

class QPushButton;
class QTabWidget;
class QTableWidget;

// The quotation window "报价清单": the document's two bills of materials in two read-only tables,
// surface materials ("材料清单") and furniture ("家具清单"), each line with its catalogue data, a
// picture, quantity, unit price and line total, and a total row ("价格统计"); the button
// "导出EXCEL" writes both bills into a new spreadsheet file and opens it with the desktop's
// spreadsheet application when there is one.
//
// The tables show the lists as they were when the window was made; an export reads the lists
// again. GUI thread only; the window reads the document through g_pDataModel and changes nothing.
class MaterialReportDialog : public QDialog
{
    Q_OBJECT

public:
    // The mode "1" shows member prices, any other text catalogue prices.
    MaterialReportDialog(QWidget* parent, const QByteArray& mode);
    ~MaterialReportDialog() override;

    // Replaces the mode for later exports; the tables are not refilled.
    void setMode(const QString& mode) { m_mode = mode; }
    QString mode() const { return m_mode; }

    // Where exports are written: "Export" under the working folder unless set.
    void setExportFolder(const QString& folder) { m_strExportFolder = folder; }
    // The file the last export wrote; empty before one succeeded.
    QString lastExportPath() const { return m_strLastExport; }
    // The message of the last export, while it is open.
    QMessageBox* lastMessage() const { return m_pLastMessage; }

    QTabWidget* tabWidget() const { return m_pTabWidget; }
    QTableWidget* materialTable() const { return m_pMaterialTable; }
    QTableWidget* furnitureTable() const { return m_pFurnitureTable; }
    QPushButton* exportButton() const { return m_pExportButton; }

    // Rows and columns a table has at least.
    static constexpr int kMinRows = 100;
    static constexpr int kColumns = 15;

public slots:
    void ExportExcel();

private:
    QTableWidget* makeTable(const Bill& bill);
    void tell(int icon, const QString& title, const QString& text);

    QTabWidget* m_pTabWidget = nullptr;
    QTableWidget* m_pMaterialTable = nullptr;
    QTableWidget* m_pFurnitureTable = nullptr;
    QPushButton* m_pExportButton = nullptr;
    QString m_mode;
    QList<MaterialInfo> m_materials;
    QList<MaterialInfo> m_furniture;
    QString m_strExportFolder;
    QString m_strLastExport;
    QPointer<QMessageBox> m_pLastMessage;
};
