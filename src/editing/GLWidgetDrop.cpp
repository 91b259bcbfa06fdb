// Catalogue items dropped onto the view: the drop, the item download behind its progress dialog,
// and the placement of the downloaded item by its category.

#include "editing/GLWidget.h"

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "building/Wall.h"
#include "catalogue/DownloadControl.h"
#include "catalogue/HouseTmplDownload.h"
#include "core/MaterialInfo.h"
#include "editing/DropPlacement.h"
#include "editing/DroppedModelPreparation.h"
#include "editing/QDownloadProgressDialog.h"
#include "editing/Teminator.h"
#include "models/Prepared3dsModel.h"
#include "models/Utils.h"
#include "projectfiles/JsonUtils.h"
#include "render/Scene.h"
#include "render/SceneCollision.h"
#include "render/Texture.h"

#include <QDebug>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include <limits>

namespace {

bool IsItemIdText(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
    return digits.match(text).hasMatch();
}

// Stops the download's transfers and thread, then removes the item's folder.
void CancelAndRemoveFiles(DownloadControl* control)
{
    control->Cancel();
    control->wait();
    control->DeleteDownloadedFiles(QFileInfo(control->GetItemFolder()));
}

} // namespace

QString GLWidget::BusyDropText()
{
    return tr("正在下载上一个物品，请在下载完成后再拖入");
}

void GLWidget::SetDropMessagePresenter(DropMessagePresenter presenter)
{
    m_dropMessagePresenter = std::move(presenter);
}

void GLWidget::showDropMessage(const QString& text)
{
    const QString title = tr("error");
    if (m_dropMessagePresenter) {
        m_dropMessagePresenter(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, this);
    box.addButton(tr("Yes"), QMessageBox::AcceptRole);
    box.exec();
}

void GLWidget::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QString text = data && data->hasText() ? data->text() : QString();
    if (m_pDownloadControl && IsItemIdText(text)) {
        // One item downloads at a time: the running one keeps its drop point and id, and the
        // user learns why this drop did nothing (told after the drop, outside the drag loop).
        qInfo().noquote() << "item" << text << "dropped while another item downloads; refused";
        QMetaObject::invokeMethod(
            this, [this] { showDropMessage(BusyDropText()); }, Qt::QueuedConnection);
        return;
    }
    m_pDropEvent = event;
    m_ptDrop = event->position().toPoint();
    m_strModelId.clear();
    if (text.isEmpty()) {
        // A drag without plain text (the thumbnail browser's own type) does nothing.
        m_pDropEvent = nullptr;
        return;
    }
    event->acceptProposedAction();
    ScheduleInputFrame();
    OnTextDropped(text, m_ptDrop);
    if (IsItemIdText(text)) {
        m_strModelId = text;
        // The download and its dialog start once the drop has returned: no dialog loop runs
        // inside the drag and drop machinery.
        QMetaObject::invokeMethod(
            this, [this, text] { startItemDownload(text); }, Qt::QueuedConnection);
    } else {
        qInfo().noquote() << "house template address dropped:" << text;
        QMetaObject::invokeMethod(
            this, [this, text] { startHouseTemplateDownload(text); }, Qt::QueuedConnection);
    }
    m_pDropEvent = nullptr;
}

void GLWidget::startItemDownload(const QString& id)
{
    if (m_pDownloadControl) {
        // Two drops in one pass of the event loop: the first one downloads.
        qInfo().noquote() << "item" << id << "dropped while another item downloads; refused";
        showDropMessage(BusyDropText());
        return;
    }
    m_pDownloadControl = new DownloadControl(thread());
    // The model and its pictures are read on the download thread while this one goes on drawing.
    GLint maxTextureSize = 0;
    if (context()) {
        makeCurrent();
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    }
    m_dropPreparation = std::make_shared<DroppedModelPreparation>(maxTextureSize);
    m_pDownloadControl->SetItemPreparation(DroppedModelPreparation::StepFor(m_dropPreparation));
    // A child of the view, so it is stopped and freed with it at the latest.
    m_pDownloadControl->setParent(this);
    connect(m_pDownloadControl, &DownloadControl::FileDownloadFinished, this, &GLWidget::eventTranslate);
    connect(m_pDownloadControl, &DownloadControl::UpdateProgressDialog, this,
        &GLWidget::UpdateDownloadProgressDialog);

    if (m_pDownloadDialog)
        m_pDownloadDialog->deleteLater();
    m_pDownloadDialog = new QDownloadProgressDialog(this);
    m_pDownloadDialog->setWindowModality(Qt::WindowModal);
    connect(m_pDownloadDialog, &QDialog::rejected, this, &GLWidget::downloadExit);
    m_pDownloadDialog->show();

    m_pDownloadControl->SetId(id);
    m_pDownloadControl->start(QThread::HighestPriority);
}

void GLWidget::startHouseTemplateDownload(const QString& address)
{
    // The last template drop wins: an earlier one still running is stopped unannounced.
    downloadHouseTmplTerminate();
    auto* download = new HouseTmplDownload();
    download->setParent(this);
    connect(download, &HouseTmplDownload::openHouseTmp, this, &GLWidget::OnDownloadSucceedHouseTmp);
    download->SetUrl(address);
    m_pHouseTmplDownload = download;
    download->start(QThread::HighestPriority);
}

void GLWidget::UpdateDownloadProgressDialog(qint64 kind, qint64 done, qint64 total)
{
    if (!m_pDownloadDialog)
        return;
    QProgressBar* bar = kind == 1 ? m_pDownloadDialog->m_pInfoProgress
        : kind == 2                ? m_pDownloadDialog->m_pProgressBar
                                   : nullptr;
    if (!bar)
        return;
    // Bars count in ints: large packages are shown in kilobytes.
    const int shift = total > std::numeric_limits<int>::max() ? 10 : 0;
    bar->setMaximum(int(total >> shift));
    bar->setValue(int(done >> shift));
}

DownloadControl* GLWidget::takeItemDownload()
{
    DownloadControl* control = m_pDownloadControl;
    m_pDownloadControl = nullptr;
    m_dropPreparation.reset();
    if (control)
        control->disconnect(this);
    return control;
}

void GLWidget::stopItemDownload()
{
    if (DownloadControl* control = takeItemDownload()) {
        control->quit();
        control->wait();
        control->deleteLater();
    }
}

void GLWidget::eventTranslate(QString code, QString path, MaterialInfo* info)
{
    qInfo() << "main thread:" << QThread::currentThreadId();
    // Only the running download's result counts.
    if (!m_pDownloadControl || sender() != m_pDownloadControl)
        return;
    const QString id = m_pDownloadControl->GetId();
    const QString reason = m_pDownloadControl->GetUserReason();
    // The model read ahead for this download, if it was one to read.
    std::unique_ptr<Prepared3dsModel> prepared = m_dropPreparation ? m_dropPreparation->Take(path) : nullptr;
    if (m_pDownloadDialog)
        m_pDownloadDialog->hide();
    stopItemDownload();
    if (code == QLatin1String(DownloadControl::kDescriptionFailed)) {
        showDropMessage(tr("json文件下载失败"));
    } else if (code == QLatin1String(DownloadControl::kPackageFailed)) {
        // The reason, when the user can act on it, on a line of its own.
        showDropMessage(
            reason.isEmpty() ? tr("模型文件下载失败") : tr("模型文件下载失败") + u'\n' + reason);
    } else if (!QFileInfo(path).isFile()) {
        showDropMessage(tr("网络模型文件不存在"));
    } else {
        if (info)
            m_materialInfo = *info;
        const Prepared3dsOffer offer(std::move(prepared));
        placeDroppedItem(code, path);
    }
    emit itemDropHandled(id);
}

void GLWidget::downloadExit()
{
    qInfo() << "main thread:" << QThread::currentThreadId();
    if (DownloadControl* control = takeItemDownload()) {
        const QString id = control->GetId();
        CancelAndRemoveFiles(control);
        control->deleteLater();
        emit itemDropHandled(id);
    }
}

void GLWidget::cancelItemDownloadOnClose()
{
    if (DownloadControl* control = takeItemDownload()) {
        CancelAndRemoveFiles(control);
        delete control;
    }
}

void GLWidget::OnDownloadSucceedHouseTmp(QString path)
{
    // Only the running template download's announcement counts.
    if (!m_pHouseTmplDownload || sender() != m_pHouseTmplDownload)
        return;
    if (m_pDownloadDialog && !m_pDownloadControl)
        m_pDownloadDialog->hide();
    downloadHouseTmplTerminate();
    emit openHouseTmp(path);
}

void GLWidget::downloadHouseTmplTerminate()
{
    if (!m_pHouseTmplDownload)
        return;
    m_pHouseTmplDownload->disconnect(this);
    m_pHouseTmplDownload->Stop();
    m_pHouseTmplDownload->wait();
    m_pHouseTmplDownload->deleteLater();
    m_pHouseTmplDownload = nullptr;
}

int GLWidget::placeDroppedItem(const QString& category, const QString& path)
{
    if (category.trimmed().isEmpty() || path.trimmed().isEmpty())
        return 0;
    // The record keeps the catalogue's whole category ("地板/实木地板") for the bill, as records
    // read from descriptions do; only a record that names another kind takes the word.
    if (m_materialInfo.m_categoryName.isEmpty()
        || MaterialCategoryWord(m_materialInfo.m_categoryName) != category)
        m_materialInfo.m_categoryName = category;
    if (context())
        makeCurrent();
    // A model that cannot be read is told once, after the placement is done with the GL context.
    QString modelFailure;
    const QMetaObject::Connection readFailure
        = connect(Utils::GetInstance(), &Utils::Load3dsFail, this, [&modelFailure](const QString& message) {
              if (modelFailure.isEmpty())
                  modelFailure = message;
          });
    QString missed;
    if (isDoorCategory(category) || isWindowCategory(category)) {
        if (!placeDroppedOpening(category, path))
            missed = tr("门窗只能放在墙上");
    } else if (isSurfaceMaterialCategory(category)) {
        prepareDroppedMaterial(category);
    } else if (isFurnitureCategory(category)) {
        if (!placeDroppedFurniture(path))
            missed = tr("家具只能放在地面上");
    } else {
        qInfo() << "this type doesn't exist";
    }
    disconnect(readFailure);
    ScheduleFrame();
    if (!modelFailure.isEmpty())
        showErrorInfo(modelFailure);
    else if (!missed.isEmpty())
        showDropMessage(missed);
    return 0;
}

bool GLWidget::placeDroppedOpening(const QString& category, const QString& path)
{
    CTeminator* editor = CTeminator::GetInstance();
    if (!g_pDataModel || !editor)
        return false;
    CDataModel& model = *g_pDataModel;
    editor->SetOpeningToPlace(ObjectType::kBuilding,
        isDoorCategory(category) ? ObjectType::kDoor : ObjectType::kWindow, path);
    // The opening made by this drop, not one of the same kind already in a wall (those of a
    // binary project carry no bill record either).
    CHomeObject* placed = editor->PlaceOpeningAt(m_ptDrop.x(), m_ptDrop.y());
    if (!placed) {
        qInfo().noquote() << "no wall under the drop point for" << m_materialInfo.m_name;
        return false;
    }
    // Counted once, and taken off the bill again with the opening.
    m_materialInfo.m_count = 1;
    const QList<MaterialInfo> items { m_materialInfo };
    placed->GetMaterialInfos() = items;
    model.m_furnitureList.Merge(items);
    return true;
}

void GLWidget::prepareDroppedMaterial(const QString& category)
{
    if (!g_pDataModel)
        return;
    const bool board = category == MaterialCategory::Floor;
    m_materialInfo.m_count = board ? 2 : 1;
    m_materialInfo.m_nPatternKind = board ? -1 : 0;
    // The texture is made for the item as the current material, then laid under the drop point.
    const SurfaceTexture texture = pictureTexture(m_materialInfo);
    qInfo().noquote() << "material" << m_materialInfo.m_name << "ready:" << m_materialInfo.m_filePath
                      << "tile" << texture.tileWidth << "x" << texture.tileHeight;
    QList<MaterialInfo> items { m_materialInfo };
    applyMaterialAtPoint(items, m_ptDrop, texture);
}

bool GLWidget::placeDroppedFurniture(const QString& path)
{
    CTeminator* editor = CTeminator::GetInstance();
    if (!g_pDataModel || !editor)
        return false;
    const QPoint pixel = ToFramebufferPoint(m_ptDrop);
    CVector3 floorPoint;
    if (editor->PickFloorPoint(pixel.x(), pixel.y(), floorPoint) < 0)
        return false;

    auto furniture = std::make_unique<CFurniture>();
    furniture->SetModelName(path);
    if (!Utils::GetInstance()->Load3ds(furniture.get(), path)) {
        qWarning().noquote() << "the model" << path << "cannot be read; nothing is placed";
        return false;
    }
    const QString jsonPath = modelFilePath(path);
    JsonUtils description;
    description.loadFile(jsonPath);
    furniture->SetJsonPath(jsonPath);
    furniture->SetProperties(description.getValueMap());

    furniture->SetScale(float(DroppedModelScale(m_materialInfo)));
    furniture->SetLength(m_materialInfo.m_width > 0.0 ? m_materialInfo.m_width : furniture->GetBoxWidth());
    furniture->SetWidth(m_materialInfo.m_length > 0.0 ? m_materialInfo.m_length : furniture->GetBoxDepth());
    furniture->SetHeight(m_materialInfo.m_height > 0.0 ? m_materialInfo.m_height : furniture->GetBoxHeight());
    furniture->SetElevation(0.0);
    const double y = double(furniture->GetBoxCenter().y) + double(furniture->GetBoxHeight()) / 2.0
        + double(floorPoint.y) + 0.5;
    furniture->SetCentre(double(floorPoint.x), y, double(floorPoint.z));
    furniture->UpdateTransform();
    // Out of walls and other pieces, as a drag would push it.
    CVector3 push;
    if (ComputeMaxPushOut(furniture.get(), CVector3(0.0f, 0.0f, 0.0f), push)) {
        furniture->SetCentre(double(floorPoint.x + push.x), y, double(floorPoint.z + push.z));
        furniture->UpdateTransform();
    }

    CFurniture* placed = furniture.release();
    m_materialInfo.m_count = 1;
    const QList<MaterialInfo> items { m_materialInfo };
    placed->GetMaterialInfos() = items;
    g_pDataModel->AddFurniture(placed);
    g_pDataModel->m_furnitureList.Merge(items);
    qInfo().noquote() << placed->GetReportLine();
    return true;
}
