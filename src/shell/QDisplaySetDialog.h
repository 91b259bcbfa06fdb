#pragma once

#include <QDialog>

class CImidientlyRS;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The anti-aliasing sample count chosen in the display settings; 8 from the creation of the
// central view on. The 3D view's format is fixed when it is made, so a new value is only kept.
extern int g_nMultiSamples;

// The display settings: render mode (speed or quality), the time of day that picks the sky and the
// light, the baked furniture shadows of the speed mode, and the anti-aliasing sample count. Read
// from the main render system when built, written back on OK; Cancel writes nothing.
class QDisplaySetDialog : public QDialog
{
    Q_OBJECT

public:
    // The render system defaults to the main one.
    explicit QDisplaySetDialog(QWidget* parent = nullptr, CImidientlyRS* renderSystem = nullptr);
    ~QDisplaySetDialog() override;

    QComboBox* RenderCombo() const { return m_pRenderCombo; }
    QComboBox* TimeCombo() const { return m_pTimeCombo; }
    QCheckBox* ShadowCheck() const { return m_pShadowCheck; }
    QSpinBox* AntiAliasSpin() const { return m_pAntiAliasSpin; }
    QPushButton* OkButton() const { return m_pOkButton; }
    QPushButton* CancelButton() const { return m_pCancelButton; }

public slots:
    void HitOk();
    void HitCancel();
    // The shadow box can be ticked in the speed mode only.
    void ChangeRenderState();
    // The shadow box shows in the speed mode only.
    void ShowShadowCheckBox(int index);

private:
    CImidientlyRS* m_pRenderSystem = nullptr;
    QLabel* m_pAntiAliasLabel = nullptr;
    QLabel* m_pRenderLabel = nullptr;
    QLabel* m_pTimeLabel = nullptr;
    QSpinBox* m_pAntiAliasSpin = nullptr;
    QCheckBox* m_pShadowCheck = nullptr;
    QComboBox* m_pRenderCombo = nullptr;
    QComboBox* m_pTimeCombo = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
};
