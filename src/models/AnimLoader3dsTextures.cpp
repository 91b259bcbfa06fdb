// Texture images of a 3DS model: finding them beside the model and making their GL textures.
#include "core/GL.h"

#include "models/AnimLoader3ds.h"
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

GLuint MakeTexture(const QString& path)
{
    QImage image(path);
    if (image.isNull()) {
        qWarning().noquote() << "Could not read image file, using single-color instead:" << path;
        image = QImage(128, 128, QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 20));
    }
    // GL wants rows bottom up, RGBA bytes.
    const QImage glImage = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    if (glImage.isNull())
        return 0;

    GLint previousTexture = 0;
    GLint previousAlignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    GLuint name = 0;
    glGenTextures(1, &name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, name);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, glImage.width(), glImage.height(), GL_RGBA,
        GL_UNSIGNED_BYTE, glImage.constBits());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    return name;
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
    const bool canMakeTextures = HasCurrentGLContext();
    model.textureNames.assign(model.materials.size(), 0);
    model.textureCount = 0;
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        tMaterialInfo& material = *model.materials[i];
        material.textureIndex = static_cast<int>(i);
        if (material.texturePath.empty() || !canMakeTextures)
            continue;
        const GLuint name = MakeTexture(QString::fromStdString(material.texturePath));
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
