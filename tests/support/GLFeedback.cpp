/*
 * Runs a drawing callback in GL feedback mode under a temporary orthographic projection of ±range
 * and an identity model-view, then restores both matrices. The returned buffer is parsed into
 * polygons and line segments, and each vertex is mapped from window coordinates back to object
 * coordinates. FeedbackBounds then folds the polygon vertices of a capture into a box.
 */
#include "GLFeedback.h"

#include "core/GL.h"

#include <algorithm>

FeedbackCapture CaptureFeedback(const std::function<void()>& draw, double range)
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The buffer holds 1,048,576 floats. If drawing overflows it, glRenderMode returns a negative
    // count, the parse loop does nothing and the capture comes back empty.
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-range, range, -range, range, -range, range);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    draw();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const GLint used = glRenderMode(GL_RENDER);

    // x, y, z, then four colour and four texture values (RGBA mode).
    constexpr GLint kVertexSize = 11;
    const auto vertexAt = [&](GLint at) {
        FeedbackVertex v;
        // This inverts the viewport mapping. For example, with a 256-pixel-wide viewport at 0 and
        // range 1000, window x 192 gives 192 / 256 × 2000 − 1000 = 500.
        v.x = (buffer[at] - viewport[0]) / viewport[2] * 2.0 * range - range;
        v.y = (buffer[at + 1] - viewport[1]) / viewport[3] * 2.0 * range - range;
        // The orthographic matrix flips z, so depth 0 maps back to +range and depth 1 to −range.
        v.z = -(2.0 * buffer[at + 2] - 1.0) * range;
        for (int k = 0; k < 4; ++k) {
            v.colour[k] = buffer[at + 3 + k];
            v.texture[k] = buffer[at + 7 + k];
        }
        return v;
    };
    FeedbackCapture result;
    GLint at = 0;
    while (at < used) {
        // Tokens and counts are written into the float buffer, so they are cast back to integers
        // before being compared.
        const auto token = static_cast<GLenum>(buffer[at++]);
        if (token == GL_POLYGON_TOKEN) {
            const auto count = static_cast<GLint>(buffer[at++]);
            FeedbackPolygon polygon;
            for (GLint i = 0; i < count; ++i, at += kVertexSize)
                polygon.push_back(vertexAt(at));
            result.polygons.push_back(polygon);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // A reset token starts a new stipple pattern but still carries one segment of two
            // vertices, so it is recorded like a plain line.
            result.lines.push_back({ vertexAt(at), vertexAt(at + kVertexSize) });
            at += 2 * kVertexSize;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through token is followed by a single value, not a vertex.
            at += 1;
        } else if (token == GL_POINT_TOKEN) {
            at += kVertexSize;
        } else {
            at += kVertexSize; // bitmaps and pixel rectangles
        }
    }
    return result;
}

// Only polygons contribute to the box; line vertices are ignored.
FeedbackBox FeedbackBounds(const FeedbackCapture& capture)
{
    FeedbackBox box;
    for (const FeedbackPolygon& polygon : capture.polygons) {
        for (const FeedbackVertex& v : polygon) {
            const double p[3] = { v.x, v.y, v.z };
            for (int k = 0; k < 3; ++k) {
                box.low[k] = std::min(box.low[k], p[k]);
                box.high[k] = std::max(box.high[k], p[k]);
            }
        }
    }
    return box;
}
