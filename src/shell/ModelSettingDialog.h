#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <memory>

class CFurniture;

namespace Ui {
class ModelSettingDialog;
}

// The model-setting dialog of the furniture bar's parameters button: the user types the real
// length, width and height of the furniture in centimetres, and the furniture is rescaled so its
// largest size is the largest typed one. Built by its form class; shown modally.
//
// The furniture is the one the button was pressed for (by default the one the property tree
// shows, g_pInfoObject); the dialog does not own it, and the modal run keeps it alive.
class ModelSettingDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ModelSettingDialog(QWidget* parent = nullptr);
    ~ModelSettingDialog() override;

    // The furniture to rescale; null: the furniture shown in the property tree.
    void setFurniture(CFurniture* furniture) { m_pFurniture = furniture; }

    // The largest of the three sizes (width against height first, then against length; a text
    // that is not a number counts as 0).
    static float LargestSize(const QString& width, const QString& height, const QString& length);

    // The warning shown for sizes that cannot be used, while it is open.
    QMessageBox* lastWarning() const { return m_pLastWarning; }

public slots:
    // Rescales the furniture and closes; with no positive size typed, or no furniture to rescale,
    // it says so and stays open.
    void accept() override;
    void reject() override;

private:
    void warn(const QString& text);

    std::unique_ptr<Ui::ModelSettingDialog> ui;
    CFurniture* m_pFurniture = nullptr;
    QPointer<QMessageBox> m_pLastWarning;
};
