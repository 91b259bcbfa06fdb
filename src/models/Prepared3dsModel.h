#pragma once

#include "models/TextureLevels.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

struct tModelData;

// A model material's texture as a worker leaves it for the GUI thread: the picture in GL layout and
// its mipmap levels, made for the size limit the worker was given (none when it had no limit).
struct PreparedTexture
{
    QImage picture;
    std::vector<QImage> levels;
};

// A 3DS model read, and its texture pictures decoded and made into mipmap levels, away from the GUI
// thread: everything of Utils::Load3ds that needs no GL. The GUI thread then only fills the home
// object and uploads the levels (Utils::Load3ds with an offer). Holds no GL names; owned by value.
struct Prepared3dsModel
{
    Prepared3dsModel();
    ~Prepared3dsModel();
    Prepared3dsModel(Prepared3dsModel&&) noexcept;
    Prepared3dsModel& operator=(Prepared3dsModel&&) noexcept;

    // The model file, slashes normalised as Utils::Load3ds normalises them.
    QString path;
    // False when the work was cancelled: nothing of it may be used.
    bool complete = false;
    // Whether the file was there.
    bool found = false;
    // Null when the file could not be read; error then says why.
    std::unique_ptr<tModelData> model;
    QString error;
    // One entry per material of the model, in the model's order; empty entries for materials
    // without a texture.
    std::vector<PreparedTexture> textures;
};

// Reads the model and its texture pictures; any thread, no GL. Levels are made when fits is given.
Prepared3dsModel Prepare3dsModel(const QString& path, const TextureLevelOneFits& fits,
    const TextureLevelsCancelled& cancelled = {});
