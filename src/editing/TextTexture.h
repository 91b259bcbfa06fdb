#pragma once

// Text drawn into the GL view as textures: a label at a world point (the way the view's text
// drawing used to work, baseline at the projected point) and pictures bound as textures.

#include "core/GL.h"
#include "core/Vector.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>

class QOpenGLContext;

// Uploads the picture as a 2D RGBA texture in the current context, rows flipped so that texture
// coordinate t = 1 is the picture's top; linear filters. 0 for a null picture or no context.
GLuint UploadImageTexture(const QImage& image);

// The picture of a text: the text in the colour on a transparent ground, baseline at
// TextBaseline(font) from the top.
QImage RenderTextImage(const QString& text, const QFont& font, const QColor& colour);
int TextBaseline(const QFont& font);

// Text textures of one GL context, kept while the same texts are asked for frame after frame.
class CTextTextureCache
{
public:
    // Entries beyond this are dropped all at once (distances change with every cursor move).
    static constexpr int kMaxEntries = 128;

    CTextTextureCache() = default;
    ~CTextTextureCache();
    CTextTextureCache(const CTextTextureCache&) = delete;
    CTextTextureCache& operator=(const CTextTextureCache&) = delete;

    // Draws the text with its baseline start at the window position of the world point under
    // the current GL matrices and viewport, over everything. Nothing when the point lies behind
    // the eye or outside the depth range.
    void DrawTextAt(
        const CVector3& world, const QString& text, const QFont& font, const QColor& colour);

    int GetEntryCount() const { return m_entries.size(); }
    // Deletes every texture (the cache's context must be current) or forgets them.
    void Clear();

private:
    struct Entry
    {
        GLuint texture = 0;
        int width = 0;
        int height = 0;
        int baseline = 0;
    };
    const Entry* Find(const QString& text, const QFont& font, const QColor& colour);

    QHash<QString, Entry> m_entries;
    QOpenGLContext* m_pContext = nullptr;
};
