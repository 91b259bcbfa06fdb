/*
 * Reads a 3DS model and decodes its texture pictures off the GUI thread, returning everything by
 * value. The file is imported with C3dsAnimLoader; then each material in order gets a picture and,
 * when fits is set, its levels. The cancel callback is polled before each material and at the end;
 * a cancelled run returns a default object, whose complete flag is false.
 */
#include "models/Prepared3dsModel.h"

#include "core/ModelData.h"
#include "models/AnimLoader3ds.h"
#include "models/TexturePicture.h"
#include "models/Utils.h"

#include <QFile>

#include <exception>

Prepared3dsModel::Prepared3dsModel() = default;
Prepared3dsModel::~Prepared3dsModel() = default;
Prepared3dsModel::Prepared3dsModel(Prepared3dsModel&&) noexcept = default;
Prepared3dsModel& Prepared3dsModel::operator=(Prepared3dsModel&&) noexcept = default;

Prepared3dsModel Prepare3dsModel(
    const QString& path, const TextureLevelOneFits& fits, const TextureLevelsCancelled& cancelled)
{
    // An empty callback means never cancelled.
    const auto stop = [&cancelled] { return cancelled && cancelled(); };
    Prepared3dsModel prepared;
    prepared.path = NormalizeSlashes(path);
    prepared.found = QFile::exists(prepared.path);
    if (prepared.found) {
        try {
            C3dsAnimLoader loader;
            loader.Import(prepared.path);
            prepared.model = loader.TakeModel();
        } catch (const std::exception& error) {
            // A failed import leaves model null, so no textures are read.
            prepared.error = QString::fromUtf8(error.what());
        } catch (...) {
            // Told without a reason, as a read on the GUI thread tells it.
        }
    }
    if (prepared.model) {
        for (const auto& material : prepared.model->materials) {
            if (stop())
                return {};
            // An entry is pushed even for materials without a texture, so textures[i] belongs to
            // materials[i].
            PreparedTexture texture;
            if (material && !material->texturePath.empty()) {
                texture.picture = ReadTexturePicture(QString::fromStdString(material->texturePath));
                if (fits && !texture.picture.isNull())
                    texture.levels = BuildTextureLevels(texture.picture, fits, cancelled);
            }
            prepared.textures.push_back(std::move(texture));
        }
    }
    if (stop())
        return {};
    prepared.complete = true;
    return prepared;
}
