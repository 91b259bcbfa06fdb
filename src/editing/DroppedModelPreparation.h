#pragma once

#include "catalogue/DownloadControl.h"

#include <QString>

#include <memory>
#include <mutex>

struct Prepared3dsModel;

// The model of a dropped door, window or furniture item read ahead on its download thread: the 3DS
// file and its texture pictures, made into mipmap levels for the view's texture size limit, wait
// here for the placement on the GUI thread, which then only fills the piece and uploads. One per
// download, shared by the view and the download's preparation step, so a result only ever reaches
// the drop it was made for.
class DroppedModelPreparation
{
public:
    // 0 or less: the limit is not known, and only the pictures are read ahead.
    explicit DroppedModelPreparation(int maxTextureSize);
    ~DroppedModelPreparation();

    // The download's preparation step, holding this object until the download is gone.
    static DownloadControl::ItemPreparation StepFor(
        std::shared_ptr<DroppedModelPreparation> preparation);

    // Download thread: reads the main file when it is the model of a door, window or furniture.
    void Prepare(
        const QString& category, const QString& mainFile, const std::function<bool()>& cancelled);
    // GUI thread: the finished result for that main file, once; null when there is none.
    std::unique_ptr<Prepared3dsModel> Take(const QString& mainFile);

private:
    const int m_maxTextureSize;
    std::mutex m_mutex;
    std::unique_ptr<Prepared3dsModel> m_result;
};
