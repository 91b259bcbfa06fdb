/*
 * Renders part of a frame into an offscreen picture that is kept between frames, then lays that
 * picture over the frame. BeginDrawing saves the bound draw and read framebuffers, reuses the
 * storage or makes it anew through Create, binds the multisample framebuffer when there is one
 * (else the texture's), and clears to transparent. EndDrawing resolves the samples into the
 * texture, binds the saved framebuffers again and marks the picture drawn. ContinueDrawing and
 * Compose both need a drawn picture. Release resets every size, so the next BeginDrawing makes the
 * storage again.
 */
#include "render/MapPicture.h"

#include <cstdio>

void CMapPicture::Release(bool contextCurrent)
{
    // GL names can be deleted only with their own context current; otherwise they are just
    // forgotten.
    if (contextCurrent) {
        if (m_multisampleFbo)
            glDeleteFramebuffers(1, &m_multisampleFbo);
        if (m_textureFbo)
            glDeleteFramebuffers(1, &m_textureFbo);
        if (m_multisampleColour)
            glDeleteRenderbuffers(1, &m_multisampleColour);
        if (m_depth)
            glDeleteRenderbuffers(1, &m_depth);
        if (m_texture)
            glDeleteTextures(1, &m_texture);
    }
    m_multisampleFbo = m_textureFbo = m_multisampleColour = m_depth = m_texture = 0;
    m_nWidth = m_nHeight = m_nStorageWidth = m_nStorageHeight = 0;
    // -1 matches no sample count, so the next BeginDrawing never takes the emptied storage as
    // fitting.
    m_nSamples = -1;
    m_bDrawn = false;
}

bool CMapPicture::Create(int width, int height, int samples)
{
    // Storage of another size or sample count is deleted before anything new is made.
    Release(true);
    glGenTextures(1, &m_texture);
    GLint previousTexture = 0;
    // The caller's texture binding is saved here and bound again below, so Create leaves it
    // unchanged.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // One texel per pixel of the map: nearest sampling lays it back unchanged (less than half a
    // pixel off where the map's camera moved by a fraction of a pixel).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(
        GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));

    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    // With samples 0 this is single-sample depth, attached to the texture framebuffer below. With
    // more samples it goes with the multisample colour, because the attachments of one framebuffer
    // must share a sample count.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    if (samples > 0) {
        glGenRenderbuffers(1, &m_multisampleColour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_multisampleColour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    bool complete = true;
    glGenFramebuffers(1, &m_textureFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_textureFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    if (samples == 0)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The multisample framebuffer is made only when the texture framebuffer is complete. Drawing
    // goes into it, and EndDrawing resolves it into the texture.
    if (complete && samples > 0) {
        glGenFramebuffers(1, &m_multisampleFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_multisampleFbo);
        glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_multisampleColour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // These bindings were saved by BeginDrawing before Create ran, so the caller's framebuffers
    // are bound again whether Create succeeds or fails.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_previousRead));
    if (!complete) {
        std::printf("render: the overview map's picture framebuffer (%d x %d, %d samples) is "
                    "incomplete; the map is drawn directly\n",
            width, height, samples);
        std::fflush(stdout);
        // On failure every object made is deleted and the sample count is reset, so the next frame
        // tries Create again.
        Release(true);
        return false;
    }
    m_nStorageWidth = width;
    m_nStorageHeight = height;
    m_nSamples = samples;
    return true;
}

bool CMapPicture::BeginDrawing(int width, int height, int samples)
{
    // Cleared first, so a failed begin leaves no picture for Compose or ContinueDrawing.
    m_bDrawn = false;
    if (width <= 0 || height <= 0)
        return false;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_previousRead);
    // A smaller picture is drawn into the corner of the buffers made for a larger one: the map
    // switches between its own area and the whole design without making them again.
    const bool fits = m_texture && samples == m_nSamples && width <= m_nStorageWidth
        && height <= m_nStorageHeight;
    // For example, with 800x600 storage at 4 samples, a 500x400 picture at 4 samples reuses the
    // buffers. A 900x400 picture, or one at 2 samples, makes them again.
    if (!fits && !Create(width, height, samples))
        return false;
    m_nWidth = width;
    m_nHeight = height;
    glBindFramebuffer(GL_FRAMEBUFFER, m_multisampleFbo ? m_multisampleFbo : m_textureFbo);
    glViewport(0, 0, width, height);
    // A scissor box of the view's would cut the picture at the wrong place.
    glDisable(GL_SCISSOR_TEST);
    GLfloat clearColour[4];
    // The caller's clear colour is saved here and set again after the transparent clear.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    return true;
}

bool CMapPicture::ContinueDrawing()
{
    if (!m_bDrawn || !m_texture)
        return false;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_previousRead);
    glBindFramebuffer(GL_FRAMEBUFFER, m_multisampleFbo ? m_multisampleFbo : m_textureFbo);
    glViewport(0, 0, m_nWidth, m_nHeight);
    glDisable(GL_SCISSOR_TEST);
    return true;
}

void CMapPicture::EndDrawing()
{
    if (m_multisampleFbo) {
        // Only colour is resolved; the depth stays in the multisample renderbuffer, where
        // ContinueDrawing keeps drawing against it.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_multisampleFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_textureFbo);
        glBlitFramebuffer(0, 0, m_nWidth, m_nHeight, 0, 0, m_nWidth, m_nHeight,
            GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_previousRead));
    m_bDrawn = true;
}

void CMapPicture::Compose() const
{
    Compose(Placement());
}

void CMapPicture::Compose(const Placement& placement) const
{
    if (!m_bDrawn)
        return;
    // Identity matrices make the placement's corners normalised device coordinates of the
    // viewport.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The picture's colours are already weighted by their coverage (the resolve averaged them
    // with the transparent background).
    glEnable(GL_BLEND);
    // Premultiplied blending: a pixel half-covered by the map adds half its colour and keeps half
    // of what lies beneath.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The picture fills the corner of its texture.
    Placement p = placement;
    // For example, a 500x400 picture in 800x600 storage gives usedS 0.625 and usedT about 0.667,
    // so the default s1 of 1 becomes 0.625.
    const float usedS = static_cast<float>(m_nWidth) / static_cast<float>(m_nStorageWidth);
    const float usedT = static_cast<float>(m_nHeight) / static_cast<float>(m_nStorageHeight);
    p.s0 *= usedS;
    p.s1 *= usedS;
    p.t0 *= usedT;
    p.t1 *= usedT;
    glBegin(GL_QUADS);
    glTexCoord2f(p.s0, p.t0);
    glVertex2f(p.left, p.bottom);
    glTexCoord2f(p.s1, p.t0);
    glVertex2f(p.right, p.bottom);
    glTexCoord2f(p.s1, p.t1);
    glVertex2f(p.right, p.top);
    glTexCoord2f(p.s0, p.t1);
    glVertex2f(p.left, p.top);
    glEnd();
    // Popping restores the caller's projection and modelview, and leaves the modelview matrix mode
    // current.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
