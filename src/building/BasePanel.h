#pragma once

#include "core/GL.h"
#include "core/HomeObject.h"
#include "core/PlanPoint.h"

#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

class QOpenGLContext;
class QPaintDevice;
class QPainter;

// What the edit controller tells the ground panel about the floor-plan underlay.
struct UnderlayState
{
    QString file;
    bool hidden = false;
    double scale = 0.0;
    int offsetX = 0; // kept for the drawing viewer; the picture stays centred on the origin
    int offsetZ = 0;
};

// How an underlay file is shown, by its suffix (case-sensitive: "PNG" is neither).
enum class UnderlayKind {
    None,
    Picture, // png, jpg, bmp
    Drawing, // dxf
};
UnderlayKind ClassifyUnderlay(const QString& path);

// Ground covered by a picture underlay of the given pixel size: 3 cm per scaled pixel, pictures
// taller than 600 pixels first brought down to 600 (aspect kept).
QSizeF UnderlayPictureExtent(const QSize& pixels, double scale);

// Grey of a grid line at the coordinate: lines at constant x are 0.58 on whole metres, lines at
// constant z 0.4 on whole metres, every other line 0.7.
float GridLineGrey(int coordinate, bool constantX);

// The ground under the floor plan in the edit view: a grey square with a grid every 20 cm
// (stronger every metre), short red axis strokes at the origin and an optional underlay (a picture
// laid flat as a texture, or a drawing painted over the view). It has no type codes of its own;
// its pick quad carries the names 11115, 120.
class CBasePanel : public CHomeObject
{
public:
    static constexpr int kGridStep = 20;
    static constexpr int kGroundHeight = -10;
    static constexpr int kGridHeight = -9;

    CBasePanel(int width, int length);
    ~CBasePanel() override;

    CBasePanel(const CBasePanel&) = delete;
    CBasePanel& operator=(const CBasePanel&) = delete;

    void UpdateCorners();
    const CPlanPoint& GetCorner(int index) const { return m_ptCorner[index]; }
    int GetWidth() const { return m_nWidth; }
    int GetLength() const { return m_nLength; }

    // Loads the picture as a mipmapped texture in the current context; an unreadable picture
    // gives a 128 x 128 texture of one colour (with a warning). Returns the texture name, 0 for
    // an empty path or without a context. The previous texture is let go.
    GLuint LoadUnderlayTexture(const QString& file);
    GLuint GetUnderlayTexture() const { return m_uUnderlayTexture; }

    // Ground, grid, axis strokes and the underlay. The device receives a drawing underlay.
    void Draw(QPaintDevice* device, const UnderlayState& underlay);
    // The ground quad at y = -10 under the names 11115, 120.
    void DrawPickQuad();

    // Who paints a drawing underlay (the drawing's entities are not the building's); nothing is
    // painted while none is registered.
    using DrawingPainter = std::function<void(QPainter&)>;
    static void SetDrawingPainter(DrawingPainter painter);

private:
    void BuildGrid();
    void DrawUnderlayImage(const UnderlayState& underlay);
    void DrawUnderlayDrawing(QPaintDevice* device);
    void ReleaseUnderlayTexture();

    int m_nWidth = 0;
    int m_nLength = 0;
    CPlanPoint m_ptCorner[4];
    GLuint m_uUnderlayTexture = 0;
    // The texture's context; cleared when the context goes, which may be before the panel
    // (the edit controller's panel lives until the process exits).
    QPointer<QOpenGLContext> m_pTextureContext;
    float m_colour[3] = { 0.75f, 0.75f, 0.75f };
    // Grid lines as a vertex and colour array, built once per size.
    std::vector<GLint> m_gridVertices;
    std::vector<GLfloat> m_gridColours;
    // Pixel size of the underlay picture, read from its header once per path.
    QString m_szSizedPicture;
    QSize m_pictureSize;
};
