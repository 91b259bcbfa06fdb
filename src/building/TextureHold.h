#pragma once

#include <QString>

class CTexture;
class ITextureSource;

// One reference to a cached surface texture, taken through the registered texture source and
// given back to the same source when the holder lets go (floors, ceilings and rooms hold one).
class CTextureHold
{
public:
    CTextureHold() = default;
    ~CTextureHold();
    CTextureHold(const CTextureHold&) = delete;
    CTextureHold& operator=(const CTextureHold&) = delete;

    // Gives back the texture held and takes the one of the path; null when the path is empty, no
    // source is registered or the picture cannot be had.
    CTexture* Take(const QString& path);
    void Release();
    CTexture* Get() const { return m_pTexture; }

private:
    CTexture* m_pTexture = nullptr;
    ITextureSource* m_pSource = nullptr;
};
