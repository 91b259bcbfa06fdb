#pragma once

class CTexture;
class QString;

// The narrow tie between materials (here) and the texture cache (in the render library): the cache
// registers itself as the source, materials ask it for textures by path and to bind them.
class ITextureSource
{
public:
    virtual ~ITextureSource() = default;
    // The cached texture of a picture, with one reference taken for the caller; null on failure.
    virtual CTexture* AcquireTexture(const QString& path) = 0;
    // Binds the texture's GL name of the current context.
    virtual void BindTexture(CTexture* texture) = 0;
    // Gives back the reference AcquireTexture took for a holder that lets the texture go.
    virtual void ReleaseTexture(CTexture* /*texture*/) {}
    // Empties the cache (the document does when it is cleared); held textures stay with holders.
    virtual void ClearTextures() {}
};

void SetTextureSource(ITextureSource* source);
ITextureSource* GetTextureSource();
