#pragma once

// The dialog a double click on a wall opens: the wall's length, thickness and height in plan
// centimetres. "修改" reports the values that were changed (thickness and height also when their
// "所有墙体" box asks for every wall) and closes; "关闭" closes without reporting.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class WMDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WMDialog(QWidget* parent = nullptr);

    // The values shown; they are also what "修改" compares the edits against.
    void setValues(int length, int width, int height);

    int lengthValue() const { return m_nLength; }
    int widthValue() const { return m_nWidth; }
    int heightValue() const { return m_nHeight; }

    QLineEdit* lengthEdit() const { return m_pLengthEdit; }
    QLineEdit* widthEdit() const { return m_pWidthEdit; }
    QLineEdit* heightEdit() const { return m_pHeightEdit; }
    QCheckBox* widthAllWalls() const { return m_pWidthAll; }
    QCheckBox* heightAllWalls() const { return m_pHeightAll; }
    QPushButton* modifyButton() const { return m_pModify; }
    QPushButton* closeButton() const { return m_pClose; }

signals:
    void changeWallLength(int length);
    void changeWallWidth(int width, bool changeAll);
    void changeWallHeight(int height, bool changeAll);

public slots:
    void lengthChanged(const QString& text);
    void widthChanged(const QString& text);
    void heightChanged(const QString& text);
    void modifyButtonClicked();

private:
    QLabel* m_pLengthLabel = nullptr;
    QLabel* m_pWidthLabel = nullptr;
    QLabel* m_pHeightLabel = nullptr;
    QLineEdit* m_pLengthEdit = nullptr;
    QLineEdit* m_pWidthEdit = nullptr;
    QLineEdit* m_pHeightEdit = nullptr;
    QCheckBox* m_pWidthAll = nullptr;
    QCheckBox* m_pHeightAll = nullptr;
    QPushButton* m_pModify = nullptr;
    QPushButton* m_pClose = nullptr;
    int m_nLength = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // What setValues showed.
    int m_nShownLength = 0;
    int m_nShownWidth = 0;
    int m_nShownHeight = 0;
};
