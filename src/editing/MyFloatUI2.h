#pragma once

// The floating bar of wall drawing: finish and cancel.

#include <QFrame>

class QPushButton;

class MyFloatUI2 : public QFrame
{
    Q_OBJECT
public:
    explicit MyFloatUI2(QWidget* parent = nullptr);

    // Places the bar (40 x 20) with its top left corner at the window point.
    void moveTo(int x, int y);
    // Shows the bar at the point on its opaque background.
    void showAt(int x, int y);

    QPushButton* finishButton() const { return m_pFinish; }
    QPushButton* cancelButton() const { return m_pCancel; }

signals:
    void finishBtnClicked();
    void cancelBtnClicked();

public slots:
    void clickFinishBtn();
    void clickcancelBtn();

private:
    QPushButton* m_pFinish = nullptr;
    QPushButton* m_pCancel = nullptr;
};
