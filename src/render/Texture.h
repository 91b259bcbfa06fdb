#pragma once

#include "core/GL.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QOpenGLContext;
class SpliceShape;
struct MaterialInfo;

// One surface picture (floor board, tile, wall paper or other), processed once by the category of
// the catalogue item it was first requested for, kept in memory in GL layout and uploaded with
// mipmaps. Shared through the texture cache by reference count; the last Release deletes it.
class CTexture
{
public:
    static constexpr int kNoTileSize = 10000;
    static constexpr int kDefaultTileSize = 50;

    CTexture();
    virtual ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // Reads and processes the picture for the item's category; 0 on success, -1 when the picture
    // cannot be read (the texture is then left as it was, apart from the path).
    int Load(const QString& path, const MaterialInfo& item);
    // Creates or refreshes the GL texture in the current context (none without one) and shares the
    // name with every registered context; a floor board renders its half-brick pattern instead.
    int Upload();
    // Binds the texture's name for the current context, uploading first when it has none there.
    void Bind();

    int AddRef();
    // Deletes the texture when the count reaches 0, then returns 0.
    int Release();
    int GetRefCount() const { return m_nRefCount; }

    // The GL name last created or found; -1 while the texture has none.
    int GetTextureId() const { return m_nCurrentName; }
    void GetTileSize(double& width, double& height) const;
    int GetTileWidth() const { return m_nTileWidth; }
    int GetTileHeight() const { return m_nTileHeight; }
    void SetTileWidth(int width) { m_nTileWidth = width; }
    void SetTileHeight(int height) { m_nTileHeight = height; }
    double GetOffsetU() const { return m_dOffsetU; }
    double GetOffsetV() const { return m_dOffsetV; }
    void SetOffsetU(double u) { m_dOffsetU = u; }
    void SetOffsetV(double v) { m_dOffsetV = v; }
    int GetQuarterTurns() const { return m_nQuarterTurns; }
    void SetQuarterTurns(int turns) { m_nQuarterTurns = turns; }

    // Interactive tile adjustment: 1 grow by 5, 2 shrink by 5, 3 shift the offsets, 4 turn a
    // quarter, 5 delete the GL name. Growing and shrinking upload a copy scaled to the tile size.
    void Adjust(int mode);
    // Deletes the current GL name (in the current context) and forgets it.
    void DeleteTextureName();

    // Deletes the texture's name in a context that is going away and forgets the record.
    void ReleaseContext(QOpenGLContext* context, int key);

    const QString& GetPath() const { return m_szPath; }
    // The category text the picture was processed for, fixed at load.
    const QString& GetCategory() const { return m_szCategory; }
    // The processed picture in GL layout: RGBA bytes, bottom row first.
    const QImage& GetImage() const { return m_image; }
    // Number of contexts that have a name recorded for this texture.
    int GetContextNameCount() const { return static_cast<int>(m_contextNames.size()); }
    // True while a floor board's half-brick pattern waits for a GL context to be rendered in.
    bool HasPendingPattern() const { return m_pPattern != nullptr; }
    // True for a floor board drawn through its half-brick pattern texture.
    bool IsPatternTexture() const { return m_bPatternTexture; }

private:
    struct ContextName
    {
        QPointer<QOpenGLContext> context;
        GLuint name = 0;
    };

    void RenderPattern();
    ContextName* FindContextName(QOpenGLContext* context);

    QString m_szPath;
    std::vector<ContextName> m_contextNames;
    std::atomic<int> m_nRefCount { 0 };
    QImage m_image;
    int m_nCurrentName = -1;
    // The context the current name was made in, so the destructor deletes it only there.
    QPointer<QOpenGLContext> m_nameContext;
    int m_nTileWidth = kNoTileSize;
    int m_nTileHeight = kNoTileSize;
    double m_dOffsetU = 0.0;
    double m_dOffsetV = 0.0;
    int m_nQuarterTurns = 0;
    QString m_szCategory;
    bool m_bPatternTexture = false;
    // Kept only until the pattern texture exists.
    std::unique_ptr<SpliceShape> m_pPattern;
    bool m_bPatternFailed = false;
};

// A 1 x 1 opaque white RGBA texture for materials without a picture, so that binding it samples
// exactly as untextured white; 0 without a current GL context.
GLuint CreateWhiteTexture();
