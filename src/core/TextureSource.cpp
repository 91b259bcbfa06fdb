/*
 * Keeps the registered texture source in a plain pointer, which stays null until SetTextureSource
 * is called.
 */
#include "core/TextureSource.h"

namespace {
ITextureSource* g_textureSource = nullptr;
}

void SetTextureSource(ITextureSource* source)
{
    g_textureSource = source;
}

ITextureSource* GetTextureSource()
{
    return g_textureSource;
}
