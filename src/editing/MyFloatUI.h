#pragma once

// The floating bar beside a selected object: copy, model parameters, delete and cancel.

#include <QFrame>

class QPushButton;

class MyFloatUI : public QFrame
{
    Q_OBJECT
public:
    // The action of the last button pressed.
    enum Action {
        kNoAction = 0,
        kInfo = 1,
        kTranslation = 2,
        kRotation = 3,
        kCopy = 4,
        kDelete = 5,
        kCancel = 6,
        kParameters = 7,
    };

    explicit MyFloatUI(QWidget* parent = nullptr);

    // Places the bar (80 x 20) with its top left corner at the window point.
    void moveTo(int x, int y);
    // Shows the bar at the point on its opaque background.
    void showAt(int x, int y);

    int GetAction() const { return m_nAction; }
    void SetAction(int action) { m_nAction = action; }

    QPushButton* copyButton() const { return m_pCopy; }
    QPushButton* parametersButton() const { return m_pParameters; }
    QPushButton* deleteButton() const { return m_pDelete; }
    QPushButton* cancelButton() const { return m_pCancel; }

signals:
    void copyClicked();
    void paraSettingClicked();
    void deleteClicked();
    void cancelClicked();

public slots:
    void clickCopy();
    void clickParaSetting();
    void clickDelete();
    void clickCancel();

private:
    QPushButton* m_pCopy = nullptr;
    QPushButton* m_pParameters = nullptr;
    QPushButton* m_pDelete = nullptr;
    QPushButton* m_pCancel = nullptr;
    int m_nAction = kNoAction;
};
