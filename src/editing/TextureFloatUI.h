#pragma once

// The texture bar: five buttons the 3D view shows beside a textured wall side or room floor after
// a double click on it. It copies the surface's material for pasting, turns its texture by a
// quarter of pi, takes the material off, opens the tile-laying dialog for it, or closes. The bar
// remembers its surface by index and by object; when the document's lists have changed under it
// (the index names another object or none) it forgets the surface and does nothing to it.

#include "core/MaterialInfo.h"
#include "editing/SurfaceMaterials.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class Collocation;
class QPushButton;

class TextureFloatUI : public QWidget
{
    Q_OBJECT
public:
    // Target kinds as the view sets them.
    static constexpr int kWallSide = 0;
    static constexpr int kFloor = 1;

    explicit TextureFloatUI(QWidget* parent);
    ~TextureFloatUI() override;

    // Places the bar (100 x 20) with its top left corner at the window point and keeps it.
    void moveTo(int x, int y);
    QPoint GetPosition() const { return m_ptPosition; }

    // The surface: kind 0 a wall side (index in the walls, side 1 or 2), 1 a room floor (index in
    // the room floors).
    void SetTarget(int kind, int index, int side);
    SurfaceTarget GetTarget() const { return m_target; }
    // The surface's first record; a record of another texture marks the material as changed.
    void SetMaterialInfo(const MaterialInfo& info);
    MaterialInfo GetMaterialInfo() const { return m_materialInfo; }
    bool IsMaterialChanged() const { return m_bMaterialChanged; }

    // Deletes the tile-laying dialog, forgets the texture and the surface and hides (the view was
    // switched or the document cleared).
    void closeAndHide();

    Collocation* GetCollocation() const;
    QPushButton* copyButton() const { return m_pCopy; }
    QPushButton* turnButton() const { return m_pTurn; }
    QPushButton* deleteButton() const { return m_pDelete; }
    QPushButton* collocationButton() const { return m_pCollocationButton; }
    QPushButton* cancelButton() const { return m_pCancel; }

signals:
    // The tile-laying dialog chose a pattern for the surface.
    void createSpliceShapeClicked();
    // The surface looks different (turned or its material taken off).
    void surfaceChanged();

public slots:
    void clickDelete();
    void clickCopy();
    void clickCollocation();
    void clickCancel();
    void clickCreateSpliceShape();
    void clickTurn();

private:
    // The target, when the document still has the surface it was set for.
    bool TargetValid();

    QPushButton* m_pCopy = nullptr;
    QPushButton* m_pTurn = nullptr;
    QPushButton* m_pDelete = nullptr;
    QPushButton* m_pCollocationButton = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPointer<Collocation> m_pCollocation;
    QPoint m_ptPosition;
    QString m_strTexturePath;
    MaterialInfo m_materialInfo;
    SurfaceTarget m_target;
    const void* m_pTargetObject = nullptr;
    bool m_bMaterialChanged = true;
};
