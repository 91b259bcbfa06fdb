/*
 * Reads back each mipmap level of a 2D texture as RGBA images and, for a test's failure message,
 * reports the first level or texel where two such chains differ. FirstLevelDifference compares the
 * level counts, then each level through FirstTexelDifference; an empty string means they are
 * equal.
 */
#pragma once

#include "core/GL.h"

#include <QImage>

#include <string>
#include <vector>

// Every mipmap level of a 2D texture of the current context, read back as RGBA8888 (GL layout).
inline std::vector<QImage> ReadTextureLevels(GLuint name)
{
    // The binding and the pack alignment are saved here and restored at the end, so the caller's
    // GL state is left as it was.
    GLint previous = 0;
    GLint packAlignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Alignment 4 suits RGBA8888 rows, whose width*4 bytes are always a multiple of 4, so GL's
    // rows and QImage's rows line up.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<QImage> levels;
    for (int level = 0;; ++level) {
        GLint width = 0;
        GLint height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        // A level past the last one defined reports a zero size, which ends the chain.
        if (width == 0 || height == 0)
            break;
        QImage image(width, height, QImage::Format_RGBA8888);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        levels.push_back(image);
        // A 1x1 level ends a full chain, e.g. 4x2 gives the levels 4x2, 2x1 and 1x1.
        if (width == 1 && height == 1)
            break;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    return levels;
}

// The first texel whose colour differs (alpha is not compared), or "" when the levels are equal.
inline std::string FirstTexelDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) {
        return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " against "
            + std::to_string(b.width()) + "x" + std::to_string(b.height());
    }
    for (int y = 0; y < a.height(); ++y) {
        const uchar* lineA = a.constScanLine(y);
        const uchar* lineB = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            for (int k = 0; k < 3; ++k) {
                // Bytes x*4+0 to x*4+2 are R, G and B in RGBA8888; the alpha byte at x*4+3 is
                // skipped.
                if (lineA[x * 4 + k] != lineB[x * 4 + k]) {
                    return "texel " + std::to_string(x) + "," + std::to_string(y) + " channel "
                        + std::to_string(k) + ": " + std::to_string(lineA[x * 4 + k]) + " against "
                        + std::to_string(lineB[x * 4 + k]);
                }
            }
        }
    }
    return std::string();
}

// The first difference between two textures' level chains, or "".
inline std::string FirstLevelDifference(const std::vector<QImage>& a, const std::vector<QImage>& b)
{
    if (a.size() != b.size())
        return std::to_string(a.size()) + " levels against " + std::to_string(b.size());
    for (std::size_t level = 0; level < a.size(); ++level) {
        const std::string difference = FirstTexelDifference(a[level], b[level]);
        if (!difference.empty())
            return "level " + std::to_string(level) + ": " + difference;
    }
    return std::string();
}
