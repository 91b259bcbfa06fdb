/*
 * Prepares the 3DS model of a dropped door, window or furniture item on the download thread and
 * hands the result to the GUI thread. The shared step keeps the object alive, Prepare stores only
 * a complete result under the mutex, and Take hands it out once, only for a matching path.
 */
#include "editing/DroppedModelPreparation.h"

#include "core/MaterialInfo.h"
#include "models/Prepared3dsModel.h"
#include "models/Utils.h"

#include <QFileInfo>

DroppedModelPreparation::DroppedModelPreparation(int maxTextureSize)
    : m_maxTextureSize(maxTextureSize)
{
}

DroppedModelPreparation::~DroppedModelPreparation() = default;

DownloadControl::ItemPreparation DroppedModelPreparation::StepFor(
    std::shared_ptr<DroppedModelPreparation> preparation)
{
    // The lambda holds the shared pointer, so the object outlives the view's own reference while
    // the download runs.
    return [preparation](const QString& category, const QString& mainFile,
               const std::function<bool()>& cancelled) {
        preparation->Prepare(category, mainFile, cancelled);
    };
}

void DroppedModelPreparation::Prepare(
    const QString& category, const QString& mainFile, const std::function<bool()>& cancelled)
{
    if (!isFurnitureCategory(category) && !isDoorCategory(category) && !isWindowCategory(category))
        return;
    if (QFileInfo(mainFile).suffix().compare(QLatin1String("3DS"), Qt::CaseInsensitive) != 0)
        return;
    const TextureLevelOneFits fits
        = m_maxTextureSize > 0 ? TextureSizeLimit(m_maxTextureSize) : TextureLevelOneFits();
    auto result = std::make_unique<Prepared3dsModel>(Prepare3dsModel(mainFile, fits, cancelled));
    // A cancelled or incomplete read keeps whatever result was stored before.
    if (!result->complete)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_result = std::move(result);
}

std::unique_ptr<Prepared3dsModel> DroppedModelPreparation::Take(const QString& mainFile)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Paths are compared after slash normalisation. Moving the result out leaves m_result null, so
    // a second Take returns null.
    if (!m_result || m_result->path != NormalizeSlashes(mainFile))
        return nullptr;
    return std::move(m_result);
}
