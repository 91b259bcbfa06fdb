#pragma once

#include "core/GL.h"

// The overview map's home as a picture of its own, kept between frames: drawn into a framebuffer
// with the map's pixels (the map's size or more around it) over a transparent background (with
// the sample count of the view it is shown in), resolved into a texture, and laid over the main
// picture in the map's viewport with its alpha as coverage. Drawing the whole home for the map cost
// more than the main pass; a kept picture costs one textured quad. GL objects belong to the context
// current at Draw and are freed through Release with it current, or forgotten.
class CMapPicture
{
public:
    CMapPicture() = default;
    ~CMapPicture() = default;
    CMapPicture(const CMapPicture&) = delete;
    CMapPicture& operator=(const CMapPicture&) = delete;

    // Makes the picture's framebuffer the draw target, sized width x height pixels with the given
    // samples (0 for one sample per pixel), its viewport set, the scissor test off (the caller
    // keeps its attributes pushed) and cleared to transparent. False
    // when no complete framebuffer could be made; nothing is bound then.
    bool BeginDrawing(int width, int height, int samples);
    // Makes the picture drawn last the draw target again, as BeginDrawing does but keeping what
    // it holds (its depth included), so that more can be drawn into it. False when there is none.
    bool ContinueDrawing();
    // Resolves what was drawn into the picture and binds the framebuffers bound before.
    void EndDrawing();
    // Where the picture is laid: its corners (left, bottom) and (right, top) in the current
    // viewport's normalised coordinates, and the texture coordinates at those corners.
    struct Placement
    {
        float left = -1.0f;
        float bottom = -1.0f;
        float right = 1.0f;
        float top = 1.0f;
        float s0 = 0.0f;
        float t0 = 0.0f;
        float s1 = 1.0f;
        float t1 = 1.0f;
    };
    // Lays the picture over the current viewport of the bound framebuffer (the whole viewport by
    // default). Changes texturing, blending, lighting, depth test and the matrices' stacks only
    // within push and pop: the caller keeps its attributes pushed around it.
    void Compose() const;
    void Compose(const Placement& placement) const;

    bool HasPicture() const { return m_bDrawn; }
    void Invalidate() { m_bDrawn = false; }

    // Deletes the GL objects (their context current) or only forgets them.
    void Release(bool contextCurrent);

private:
    bool Create(int width, int height, int samples);

    GLuint m_multisampleFbo = 0;
    GLuint m_multisampleColour = 0;
    GLuint m_depth = 0;
    GLuint m_textureFbo = 0;
    GLuint m_texture = 0;
    // The picture drawn last, in the corner of buffers of the storage size.
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nStorageWidth = 0;
    int m_nStorageHeight = 0;
    int m_nSamples = -1;
    GLint m_previousDraw = 0;
    GLint m_previousRead = 0;
    bool m_bDrawn = false;
};
