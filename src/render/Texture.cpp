#include "render/Texture.h"

#include "core/GLQt.h"
#include "core/MaterialInfo.h"
#include "core/SpliceShape.h"
#include "render/ContextManager.h"
#include "render/TextureFBO.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// Larger catalogue sizes are garbage; they would overflow the int sizes below.
constexpr double kMaxCatalogueSize = 1.0e7;
constexpr int kFrameShade = 10;

// A catalogue size truncated to whole units; 0 for sizes that are negative, not numbers or absurd.
int WholeUnits(double size)
{
    if (!std::isfinite(size) || size <= 0.0 || size > kMaxCatalogueSize)
        return 0;
    return static_cast<int>(size);
}

// Catalogue sizes are in tenths of plan centimetres.
int TenthOf(double size)
{
    return WholeUnits(size / 10.0);
}

// Visits the one-pixel frame as the processing expects it: top and bottom rows, then the left and
// right columns, so corner pixels are visited twice.
template <typename Visit> void ForEachFramePixel(QImage& image, Visit visit)
{
    const int width = image.width();
    const int height = image.height();
    for (int x = 0; x < width; ++x) {
        visit(x, 0);
        visit(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        visit(0, y);
        visit(width - 1, y);
    }
}

void PaintWhiteFrame(QImage& image)
{
    ForEachFramePixel(image, [&image](int x, int y) { image.setPixel(x, y, qRgb(255, 255, 255)); });
}

// Shades the frame of a floor board so the boards of the pattern read as separate planks; dark
// pixels stay black rather than wrapping round to white.
void ShadeFrame(QImage& image)
{
    ForEachFramePixel(image, [&image](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        image.setPixel(x, y,
            qRgb(std::max(qRed(pixel) - kFrameShade, 0), std::max(qGreen(pixel) - kFrameShade, 0),
                std::max(qBlue(pixel) - kFrameShade, 0)));
    });
}

// RGBA bytes, bottom row first, as glTexImage and gluBuild2DMipmaps take them.
QImage ToGLLayout(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGBA8888).mirrored();
}

void SetTextureParameters(GLint minFilter)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Builds the mipmaps of an RGBA picture into the bound texture; the alpha channel is not kept.
void BuildMipmaps(const QImage& glImage)
{
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, glImage.width(), glImage.height(), GL_RGBA,
        GL_UNSIGNED_BYTE, glImage.constBits());
}

GLuint CurrentTextureBinding()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return static_cast<GLuint>(name);
}

bool NameBelongsTo(QOpenGLContext* owner, QOpenGLContext* current)
{
    return owner && current && (owner == current || QOpenGLContext::areSharing(owner, current));
}

} // namespace

CTexture::CTexture() = default;

CTexture::~CTexture()
{
    // A name can only be deleted where it lives; without that context it is left to GL teardown.
    if (m_nCurrentName > 0 && NameBelongsTo(m_nameContext, QOpenGLContext::currentContext())) {
        const GLuint name = static_cast<GLuint>(m_nCurrentName);
        glDeleteTextures(1, &name);
    }
}

int CTexture::Load(const QString& path, const MaterialInfo& item)
{
    m_szPath = path;

    QImage picture;
    if (path.isEmpty() || !picture.load(path)) {
        qWarning("Texture: cannot read the picture \"%s\"", qUtf8Printable(path));
        return -1;
    }
    picture = picture.convertToFormat(QImage::Format_ARGB32);

    const QString& category = item.m_categoryName;
    const bool isTile = category == MaterialCategory::Tile;
    const bool isFloorBoard = category == MaterialCategory::Floor;
    const bool isWallPaper = category == MaterialCategory::WallPaper;

    // The processing lives in memory only: the picture file belongs to the catalogue.
    if (isTile)
        PaintWhiteFrame(picture);
    else if (isFloorBoard)
        ShadeFrame(picture);

    m_image = ToGLLayout(picture);
    m_szCategory = category;
    m_bPatternTexture = false;
    m_pPattern.reset();

    int tileWidth = kDefaultTileSize;
    int tileHeight = kDefaultTileSize;
    if (isTile || isWallPaper) {
        const int length = TenthOf(item.m_length);
        const int width = TenthOf(item.m_width);
        if (length >= 1 && width >= 1) {
            tileWidth = isWallPaper ? width : length;
            tileHeight = width;
        }
    } else if (isFloorBoard) {
        // One board wide and two boards high, the upper row shifted by half a board; one pattern
        // pixel per catalogue unit.
        const int boardLength = WholeUnits(item.m_length);
        const int boardWidth = WholeUnits(item.m_width);
        if (boardLength >= 1 && boardWidth >= 1) {
            auto pattern = std::make_unique<SpliceShape>();
            const bool laid = pattern->SetHalfBrickPattern(path, boardLength, boardWidth);
            const int patternWidth = pattern->GetPatternWidth() / 10;
            const int patternHeight = pattern->GetPatternHeight() / 10;
            if (laid && patternWidth >= 1 && patternHeight >= 1) {
                tileWidth = patternWidth;
                tileHeight = patternHeight;
                m_pPattern = std::move(pattern);
                m_bPatternTexture = true;
            }
        }
        if (!m_bPatternTexture) {
            qWarning("Texture: floor board \"%s\" has no usable size (%g x %g); laid as a plain "
                     "picture",
                qUtf8Printable(path), item.m_length, item.m_width);
        }
    }
    m_nTileWidth = tileWidth;
    m_nTileHeight = tileHeight;
    return 0;
}

CTexture::ContextName* CTexture::FindContextName(QOpenGLContext* context)
{
    if (!context)
        return nullptr;
    for (ContextName& record : m_contextNames) {
        if (record.context == context)
            return &record;
    }
    return nullptr;
}

void CTexture::RenderPattern()
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    GLuint name = 0;
    {
        TextureFBO renderer(m_pPattern.get(), &m_image);
        name = renderer.GetTextureId();
    }
    if (name == 0) {
        qWarning(
            "Texture: the board pattern of \"%s\" could not be rendered", qUtf8Printable(m_szPath));
    } else {
        m_nCurrentName = static_cast<int>(name);
        m_nameContext = current;
    }
    // The pattern texture is all that is needed from here on; a failure is not retried.
    m_pPattern.reset();
}

int CTexture::Upload()
{
    // A floor board's GL name is that of its rendered pattern.
    if (m_bPatternTexture) {
        if (m_pPattern && QOpenGLContext::currentContext())
            RenderPattern();
        return 0;
    }

    m_contextNames.erase(std::remove_if(m_contextNames.begin(), m_contextNames.end(),
                             [](const ContextName& r) { return r.context.isNull(); }),
        m_contextNames.end());

    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current && !m_image.isNull()) {
        ContextName* record = FindContextName(current);
        GLuint name = 0;
        if (record)
            name = record->name;
        else
            glGenTextures(1, &name);
        m_nCurrentName = static_cast<int>(name);
        m_nameContext = current;

        const GLuint previous = CurrentTextureBinding();
        glBindTexture(GL_TEXTURE_2D, name);
        SetTextureParameters(GL_LINEAR_MIPMAP_LINEAR);
        BuildMipmaps(m_image);
        glBindTexture(GL_TEXTURE_2D, previous);

        if (!record)
            m_contextNames.push_back({ current, name });
    }

    // Every registered context shares the one name.
    CContextManager* registry = CContextManager::GetSingletonPtr();
    if (registry && m_nCurrentName > 0) {
        for (const CContextManager::ContextRecord& entry : registry->GetContexts()) {
            if (!FindContextName(entry.context))
                m_contextNames.push_back({ entry.context, static_cast<GLuint>(m_nCurrentName) });
        }
    }
    return 0;
}

void CTexture::Bind()
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current)
        return;
    if (const ContextName* record = FindContextName(current)) {
        glBindTexture(GL_TEXTURE_2D, record->name);
        return;
    }
    Upload();
    if (const ContextName* record = FindContextName(current))
        glBindTexture(GL_TEXTURE_2D, record->name);
    else
        glBindTexture(GL_TEXTURE_2D, m_nCurrentName > 0 ? static_cast<GLuint>(m_nCurrentName) : 0);
}

int CTexture::AddRef()
{
    return ++m_nRefCount;
}

int CTexture::Release()
{
    const int count = --m_nRefCount;
    if (count == 0) {
        m_nRefCount = 1;
        delete this;
        return 0;
    }
    return count;
}

void CTexture::GetTileSize(double& width, double& height) const
{
    width = m_nTileWidth;
    height = m_nTileHeight;
}

void CTexture::Adjust(int mode)
{
    bool resized = false;
    switch (mode) {
    case 1:
        if (m_image.width() >= m_nTileWidth + 5) {
            m_nTileWidth += 5;
            resized = true;
        }
        if (m_image.height() >= m_nTileHeight + 5) {
            m_nTileHeight += 5;
            resized = true;
        }
        break;
    case 2:
        if (m_nTileWidth - 5 > 12.5) {
            m_nTileWidth -= 5;
            resized = true;
        }
        if (m_nTileHeight - 5 > 12.5) {
            m_nTileHeight -= 5;
            resized = true;
        }
        break;
    case 3:
        m_dOffsetU += 5.0 / m_nTileWidth;
        m_dOffsetV += 5.0 / m_nTileHeight;
        if (m_dOffsetU > 1.0)
            m_dOffsetU = -1.0;
        if (m_dOffsetV > 1.0)
            m_dOffsetV = -1.0;
        break;
    case 4:
        m_nQuarterTurns = (m_nQuarterTurns + 1) % 4;
        break;
    case 5:
        DeleteTextureName();
        break;
    default:
        break;
    }

    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!resized || !current || m_image.isNull() || m_bPatternTexture)
        return;
    // The kept picture stays at full size; only the uploaded copy follows the tile size.
    DeleteTextureName();
    const QImage scaled = m_image.scaled(
        m_nTileWidth, m_nTileHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    GLuint name = 0;
    glGenTextures(1, &name);
    const GLuint previous = CurrentTextureBinding();
    glBindTexture(GL_TEXTURE_2D, name);
    SetTextureParameters(GL_NEAREST_MIPMAP_LINEAR);
    BuildMipmaps(scaled);
    glBindTexture(GL_TEXTURE_2D, previous);
    m_nCurrentName = static_cast<int>(name);
    m_nameContext = current;
    m_contextNames.push_back({ current, name });
}

void CTexture::DeleteTextureName()
{
    if (m_nCurrentName <= 0)
        return;
    const GLuint name = static_cast<GLuint>(m_nCurrentName);
    if (NameBelongsTo(m_nameContext, QOpenGLContext::currentContext()))
        glDeleteTextures(1, &name);
    m_contextNames.erase(std::remove_if(m_contextNames.begin(), m_contextNames.end(),
                             [name](const ContextName& r) { return r.name == name; }),
        m_contextNames.end());
    m_nCurrentName = -1;
    m_nameContext = nullptr;
}

void CTexture::ReleaseContext(QOpenGLContext* context, int /*key*/)
{
    const auto found = std::find_if(m_contextNames.begin(), m_contextNames.end(),
        [context](const ContextName& r) { return r.context == context; });
    if (found == m_contextNames.end() || !context)
        return;
    const GLuint name = found->name;
    m_contextNames.erase(found);

    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current == context) {
        glDeleteTextures(1, &name);
    } else {
        // The name must be deleted in its own context; make that current for the moment.
        QSurface* currentSurface = current ? current->surface() : nullptr;
        QOffscreenSurface surface;
        surface.setFormat(context->format());
        surface.create();
        if (context->makeCurrent(&surface)) {
            glDeleteTextures(1, &name);
            context->doneCurrent();
        } else {
            qWarning("Texture: cannot make a context current to free the name of \"%s\"",
                qUtf8Printable(m_szPath));
        }
        if (current && currentSurface)
            current->makeCurrent(currentSurface);
    }
    if (m_nCurrentName == static_cast<int>(name) && m_nameContext == context) {
        m_nCurrentName = -1;
        m_nameContext = nullptr;
    }
}

GLuint CreateWhiteTexture()
{
    if (!QOpenGLContext::currentContext())
        return 0;
    const GLubyte white[4] = { 255, 255, 255, 255 };
    GLuint name = 0;
    glGenTextures(1, &name);
    const GLuint previous = CurrentTextureBinding();
    glBindTexture(GL_TEXTURE_2D, name);
    // One level of 1 x 1 is complete under every filter, so it never samples as black.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, previous);
    return name;
}
