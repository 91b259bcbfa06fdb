#pragma once

#include "core/SpliceShape.h"

#include <vector>

class QImage;

// Renders a tile pattern into one repeating, mipmapped GL texture of the pattern's repeat, one
// pixel per plan unit. The whole job runs in the constructor, in the GL context current on the
// calling thread (it must share textures with the context that uses the result). Every GL state
// touched, the bound framebuffers included, is as before afterwards.
class TextureFBO
{
public:
    // image null: the pattern's copies are laid over the repeat and each tile loads and scales
    // its own picture. image given: the shape is drawn as it stands and every tile shows that
    // image unscaled; it is used in RGBA byte order with its first row at texture v = 0, the way
    // the texture loader uploads its own pictures (other formats are converted).
    TextureFBO(const SpliceShape* shape, const QImage* image);

    TextureFBO(const TextureFBO&) = delete;
    TextureFBO& operator=(const TextureFBO&) = delete;

    // The pattern texture, owned by the caller from now on (this object never deletes it);
    // 0 when nothing could be rendered: no context, an empty pattern, or no usable framebuffer.
    unsigned int GetTextureId() const { return m_nTextureId; }

    // The texture's size in pixels, equal to the pattern's repeat in plan units.
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

    // The rendered pixels as read back: width x height RGBA bytes, rows from the pattern's bottom
    // edge (y = height) up to its top edge (y = 0). Empty when rendering failed.
    const std::vector<unsigned char>& GetPixels() const { return m_pixels; }

    // The copies that were drawn, with tiles already cut to the repeat when laid out.
    const std::vector<SpliceShape>& GetLaidShapes() const { return m_listShape; }

private:
    void Render(const SpliceShape& shape, const QImage* image);

    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned int m_nTextureId = 0;
    std::vector<SpliceShape> m_listShape;
    std::vector<unsigned char> m_pixels;
};
