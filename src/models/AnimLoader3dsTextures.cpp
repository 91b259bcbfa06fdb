// Texture images of a 3DS model: finding them beside the model and making their GL textures.
#include "core/GL.h"

#include "models/AnimLoader3ds.h"
#include "models/Prepared3dsModel.h"
#include "models/TexturePicture.h"
#include "models/Text3ds.h"
#include "platform/GLContext.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

namespace {

// The plain file name of a texture reference: whatever folders the file names are dropped, and
// "." or ".." are no file names. Empty when nothing usable is left.
QString PlainFileName(const QString& reference)
{
    const qsizetype cut = std::max(reference.lastIndexOf(u'/'), reference.lastIndexOf(u'\\'));
    const QString name = reference.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

// Unpack state as the GL utility library leaves it for its uploads: tightly packed rows from the
// first byte; the caller's state comes back afterwards.
class TightUnpacking
{
public:
    TightUnpacking()
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &m_rowLength);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &m_skipRows);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &m_skipPixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    ~TightUnpacking()
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, m_alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, m_rowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, m_skipRows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, m_skipPixels);
    }
    TightUnpacking(const TightUnpacking&) = delete;
    TightUnpacking& operator=(const TightUnpacking&) = delete;

private:
    GLint m_alignment = 4;
    GLint m_rowLength = 0;
    GLint m_skipRows = 0;
    GLint m_skipPixels = 0;
};

// Makes a texture name, binds it while the levels are stored, and sets the material's sampling.
template <typename StoreLevels> GLuint MakeTextureName(StoreLevels storeLevels)
{
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Sampling is set before the levels: a driver that sees a mipmapped name from the start makes
    // the storage of every level with level 0; told afterwards, it makes level 0 alone and then
    // the whole chain again with level 1, paying twice for fresh memory.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    {
        TightUnpacking unpacking;
        storeLevels();
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    return name;
}

// The picture (GL layout) with its mipmaps built by the GL utility library.
GLuint MakeTexture(const QImage& glPicture)
{
    if (glPicture.isNull())
        return 0;
    return MakeTextureName([&glPicture] {
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, glPicture.width(), glPicture.height(), GL_RGBA,
            GL_UNSIGNED_BYTE, glPicture.constBits());
    });
}

// Whether this context can make level 1 of that size, asked as the utility library asks it.
bool LevelOneFitsHere(int width, int height)
{
    glTexImage2D(GL_PROXY_TEXTURE_2D, 1, 3, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLint proxyWidth = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &proxyWidth);
    return proxyWidth != 0;
}

// Uploads levels made on a worker. Levels made for another size than this context's limit gives
// the picture are not used: the picture is then built here as before.
GLuint MakeTexture(const PreparedTexture& prepared)
{
    const std::vector<QImage>& levels = prepared.levels;
    if (prepared.picture.isNull())
        return 0;
    if (levels.empty()
        || TextureLevelZeroSize(prepared.picture.size(), LevelOneFitsHere) != levels.front().size())
        return MakeTexture(prepared.picture);
    return MakeTextureName([&levels] {
        for (std::size_t level = 0; level < levels.size(); ++level) {
            const QImage& image = levels[level];
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 3, image.width(), image.height(),
                0, GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
        }
    });
}

} // namespace

void C3dsAnimLoader::ResolveTexturePaths(const QString& modelPath)
{
    tModelData& model = *m_reading;
    const QDir folder = QFileInfo(modelPath).dir();
    QStringList folderEntries;
    bool listed = false;
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        tMaterialInfo& material = *model.materials[i];
        material.textureIndex = static_cast<int>(i);
        material.texturePath.clear();
        if (material.textureFile[0] == '\0')
            continue;
        const QString name = PlainFileName(Decode3dsText(material.textureFile));
        if (name.isEmpty()) {
            ++m_repairs.badTextureNames;
            continue;
        }
        QString path = folder.filePath(name);
        if (!QFileInfo::exists(path)) {
            // Models made on Windows say "WOOD.JPG" for "wood.jpg".
            if (!listed) {
                folderEntries = folder.entryList(QDir::Files);
                listed = true;
            }
            for (const QString& entry : folderEntries) {
                if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                    path = folder.filePath(entry);
                    break;
                }
            }
        }
        material.texturePath = path.toUtf8().toStdString();
    }
}

int C3dsAnimLoader::LoadTextures()
{
    return LoadTextures(*m_model);
}

int C3dsAnimLoader::LoadTextures(tModelData& model)
{
    return LoadTextures(model, {});
}

int C3dsAnimLoader::LoadTextures(tModelData& model, const std::vector<PreparedTexture>& prepared)
{
    const bool canMakeTextures = HasCurrentGLContext();
    model.textureNames.assign(model.materials.size(), 0);
    model.textureCount = 0;
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        tMaterialInfo& material = *model.materials[i];
        material.textureIndex = static_cast<int>(i);
        if (material.texturePath.empty() || !canMakeTextures)
            continue;
        const GLuint name = i < prepared.size()
            ? MakeTexture(prepared[i])
            : MakeTexture(ReadTexturePicture(QString::fromStdString(material.texturePath)));
        model.textureNames[i] = name;
        if (name != 0)
            ++model.textureCount;
    }
    return static_cast<int>(model.materials.size());
}

const std::vector<unsigned int>& C3dsAnimLoader::GetTextureNames() const
{
    return m_model->textureNames;
}

int C3dsAnimLoader::GetTextureCount() const
{
    return m_model->textureCount;
}
