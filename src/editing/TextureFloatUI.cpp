/*
 * Builds a row of five picture buttons that act on one wall side or room floor of the global
 * document, and keeps the tile-laying dialog the bar opens. The view calls SetTarget, which
 * records the kind, index and side together with the object they resolve to. Each action first
 * calls TargetValid, which resolves the same target again and drops it when the object differs, so
 * an index left over from a changed document touches nothing. SetMaterialInfo tracks whether the
 * texture differs from the last one, and clickCollocation uses that to decide whether the dialog
 * must be built anew.
 */
#include "editing/TextureFloatUI.h"

#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Wall.h"
#include "editing/Collocation.h"
#include "editing/FloatBarStyle.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

constexpr int kBarWidth = 100;
constexpr int kBarHeight = 20;

// The bar's pictures always come from the blue style.
const char* const kTextureBarStyleFolder = "./style/bluestyle";

// Resolves a target to the object it names, or null when there is no document or the wall index is
// out of range; the pointer is only compared in this file, never dereferenced.
const void* TargetObject(const SurfaceTarget& target)
{
    if (!g_pDataModel)
        return nullptr;
    if (target.kind == SurfaceTarget::kFloor)
        return RoomFloorAt(*g_pDataModel, target.index);
    const std::vector<CWall*>& walls = g_pDataModel->GetWalls();
    if (target.kind == SurfaceTarget::kWallSide && target.index >= 0
        && size_t(target.index) < walls.size())
        return walls[size_t(target.index)];
    return nullptr;
}

} // namespace

TextureFloatUI::TextureFloatUI(QWidget* parent)
    : QWidget(parent)
{
    // The fixed folder is used unless the shared float-bar folder itself ends in /bluestyle; then
    // that path is taken, so both point at the same pictures.
    QString folder = QString::fromLatin1(kTextureBarStyleFolder);
    // Tests and the application point the bars at their style folder; the bar keeps the blue one.
    if (FloatBarStyleFolder().endsWith(QLatin1String("/bluestyle")))
        folder = FloatBarStyleFolder();
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pCopy = MakeFloatBarButton(this, kFloatBarCopyPicture, folder);
    m_pTurn = MakeFloatBarButton(this, kFloatBarTurnPicture, folder);
    m_pDelete = MakeFloatBarButton(this, kFloatBarDeletePicture, folder);
    m_pCollocationButton = MakeFloatBarButton(this, kFloatBarParametersPicture, folder);
    m_pCancel = MakeFloatBarButton(this, kFloatBarCancelPicture, folder);
    m_pCopy->setToolTip(tr("复制"));
    m_pTurn->setToolTip(tr("旋转"));
    m_pDelete->setToolTip(tr("删除"));
    m_pCollocationButton->setToolTip(tr("DIY铺设"));
    m_pCancel->setToolTip(tr("取消"));
    for (QPushButton* button : { m_pCopy, m_pTurn, m_pDelete, m_pCollocationButton, m_pCancel })
        layout->addWidget(button);
    setStyleSheet(QStringLiteral("QWidget{background-color:rgba(255, 255, 255, 255)}"));
    // WA_StyledBackground lets the style sheet paint the white ground of this plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
    connect(m_pCopy, &QPushButton::clicked, this, &TextureFloatUI::clickCopy);
    connect(m_pTurn, &QPushButton::clicked, this, &TextureFloatUI::clickTurn);
    connect(m_pDelete, &QPushButton::clicked, this, &TextureFloatUI::clickDelete);
    connect(m_pCollocationButton, &QPushButton::clicked, this, &TextureFloatUI::clickCollocation);
    connect(m_pCancel, &QPushButton::clicked, this, &TextureFloatUI::clickCancel);
}

TextureFloatUI::~TextureFloatUI()
{
    delete m_pCollocation.data();
}

Collocation* TextureFloatUI::GetCollocation() const
{
    return m_pCollocation.data();
}

void TextureFloatUI::moveTo(int x, int y)
{
    m_ptPosition = QPoint(x, y);
    setGeometry(x, y, kBarWidth, kBarHeight);
}

void TextureFloatUI::SetTarget(int kind, int index, int side)
{
    m_target = SurfaceTarget();
    // Any kind other than kFloor is taken as a wall side.
    m_target.kind = kind == kFloor ? SurfaceTarget::kFloor : SurfaceTarget::kWallSide;
    m_target.index = index;
    m_target.side = side;
    // Stored so TargetValid can tell later whether the same index still names this object.
    m_pTargetObject = TargetObject(m_target);
}

void TextureFloatUI::SetMaterialInfo(const MaterialInfo& info)
{
    // The same path leaves the stored info as it was and marks it unchanged, so clickCollocation
    // can reuse its dialog; a new path replaces both the path and the info.
    if (info.m_filePath == m_strTexturePath) {
        m_bMaterialChanged = false;
        return;
    }
    m_bMaterialChanged = true;
    m_strTexturePath = info.m_filePath;
    m_materialInfo = info;
}

bool TextureFloatUI::TargetValid()
{
    // On failure the target is reset, so later actions stay no-ops until SetTarget is called
    // again.
    if (!g_pDataModel || !m_pTargetObject || TargetObject(m_target) != m_pTargetObject) {
        m_target = SurfaceTarget();
        m_pTargetObject = nullptr;
        return false;
    }
    return true;
}

void TextureFloatUI::closeAndHide()
{
    delete m_pCollocation.data();
    m_strTexturePath.clear();
    m_materialInfo = MaterialInfo();
    // Marked changed so the next clickCollocation builds a fresh dialog even for the same texture.
    m_bMaterialChanged = true;
    m_target = SurfaceTarget();
    m_pTargetObject = nullptr;
    hide();
}

void TextureFloatUI::clickCopy()
{
    if (TargetValid())
        CopySurfaceMaterial(*g_pDataModel, m_target);
    // The bar hides after a copy whether or not the target was still valid.
    hide();
}

void TextureFloatUI::clickTurn()
{
    // The bar stays shown, so repeated clicks keep turning; the signal goes out only when the turn
    // reports success.
    if (TargetValid() && TurnSurfaceMaterial(*g_pDataModel, m_target))
        emit surfaceChanged();
}

void TextureFloatUI::clickDelete()
{
    if (TargetValid() && DeleteSurfaceMaterial(*g_pDataModel, m_target))
        emit surfaceChanged();
    hide();
}

void TextureFloatUI::clickCancel()
{
    hide();
}

void TextureFloatUI::clickCollocation()
{
    hide();
    // The QPointer reads null once the dialog is deleted, so a missing dialog is rebuilt too; the
    // new dialog gets the path remembered by SetMaterialInfo.
    if (m_bMaterialChanged || !m_pCollocation) {
        delete m_pCollocation.data();
        m_pCollocation = new Collocation(this, m_strTexturePath);
    }
    m_pCollocation->show();
    m_pCollocation->raise();
}

void TextureFloatUI::clickCreateSpliceShape()
{
    if (m_pCollocation)
        m_pCollocation->hide();
    // A surface gone since the bar was opened gets no pattern.
    if (!TargetValid())
        return;
    // The document gets the pattern target as kind, index and side before the signal, so the
    // signal's receiver can read them.
    g_pDataModel->m_nPatternTarget[0] = m_target.kind == SurfaceTarget::kFloor ? kFloor : kWallSide;
    g_pDataModel->m_nPatternTarget[1] = m_target.index;
    g_pDataModel->m_nPatternTarget[2] = m_target.side;
    emit createSpliceShapeClicked();
}
