#pragma once

// A framebuffer like a GL view's: one RGB8 colour renderbuffer of the given size and samples,
// made and freed in the current context.

#include "core/GL.h"

struct ColourFramebuffer
{
    ColourFramebuffer(int samples, int size)
    {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGB8, size, size);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    }
    ~ColourFramebuffer()
    {
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colour);
    }
    ColourFramebuffer(const ColourFramebuffer&) = delete;
    ColourFramebuffer& operator=(const ColourFramebuffer&) = delete;

    void Fill(float r, float g, float b) const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    GLuint fbo = 0;
    GLuint colour = 0;
};
