#pragma once

// Builds 3DS files for tests: nested chunks whose lengths are filled in when they close (or set
// wrong on purpose), plus helpers for the chunks of a mesh and a material.

#include <QByteArray>

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

class Chunk3dsBuilder
{
public:
    Chunk3dsBuilder& Begin(std::uint16_t id)
    {
        U16(id);
        m_open.push_back(m_data.size());
        U32(0); // patched by End
        return *this;
    }
    // Closes the innermost chunk with its true length.
    Chunk3dsBuilder& End()
    {
        assert(!m_open.empty());
        const std::size_t lengthAt = m_open.back();
        return EndWithLength(static_cast<std::uint32_t>(m_data.size() - (lengthAt - 2)));
    }
    // Closes the innermost chunk, writing the given length instead of the true one.
    Chunk3dsBuilder& EndWithLength(std::uint32_t length)
    {
        assert(!m_open.empty());
        const std::size_t lengthAt = m_open.back();
        m_open.pop_back();
        for (int i = 0; i < 4; ++i)
            m_data[lengthAt + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        return *this;
    }

    Chunk3dsBuilder& U8(std::uint8_t v)
    {
        m_data.push_back(static_cast<char>(v));
        return *this;
    }
    Chunk3dsBuilder& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    Chunk3dsBuilder& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Chunk3dsBuilder& Float(float f)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return U32(bits);
    }
    // Text with its terminating NUL.
    Chunk3dsBuilder& Text(const std::string& text)
    {
        m_data.append(text.data(), static_cast<qsizetype>(text.size()));
        return U8(0);
    }
    Chunk3dsBuilder& Raw(const QByteArray& bytes)
    {
        m_data.append(bytes);
        return *this;
    }

    // A whole chunk with an int16 or float percentage inside: id { 0x0030 value } .
    Chunk3dsBuilder& PercentInt(std::uint16_t id, std::int16_t value)
    {
        return Begin(id).Begin(0x0030).U16(static_cast<std::uint16_t>(value)).End().End();
    }
    Chunk3dsBuilder& PercentFloat(std::uint16_t id, float value)
    {
        return Begin(id).Begin(0x0031).Float(value).End().End();
    }
    // A colour chunk with a 24-bit colour (0x0011) and its gamma-corrected twin (0x0012).
    Chunk3dsBuilder& ColourBytes(std::uint16_t id, std::array<std::uint8_t, 3> rgb)
    {
        Begin(id).Begin(0x0011).U8(rgb[0]).U8(rgb[1]).U8(rgb[2]).End();
        return Begin(0x0012).U8(rgb[0]).U8(rgb[1]).U8(rgb[2]).End().End();
    }
    // A colour chunk with a float colour (0x0010).
    Chunk3dsBuilder& ColourFloats(std::uint16_t id, std::array<float, 3> rgb)
    {
        return Begin(id).Begin(0x0010).Float(rgb[0]).Float(rgb[1]).Float(rgb[2]).End().End();
    }

    // Vertex list (0x4110) in the file's axes.
    Chunk3dsBuilder& Vertices(const std::vector<std::array<float, 3>>& vertices)
    {
        Begin(0x4110).U16(static_cast<std::uint16_t>(vertices.size()));
        for (const auto& v : vertices)
            Float(v[0]).Float(v[1]).Float(v[2]);
        return End();
    }
    // Face list (0x4120) left open, so face-material lists can follow inside; close with End().
    Chunk3dsBuilder& BeginFaces(const std::vector<std::array<std::uint16_t, 3>>& faces)
    {
        Begin(0x4120).U16(static_cast<std::uint16_t>(faces.size()));
        for (const auto& f : faces)
            U16(f[0]).U16(f[1]).U16(f[2]).U16(0x0007);
        return *this;
    }
    Chunk3dsBuilder& FaceMaterials(
        const std::string& material, const std::vector<std::uint16_t>& faceNumbers)
    {
        Begin(0x4130).Text(material).U16(static_cast<std::uint16_t>(faceNumbers.size()));
        for (std::uint16_t f : faceNumbers)
            U16(f);
        return End();
    }
    Chunk3dsBuilder& Mapping(const std::vector<std::array<float, 2>>& uvs)
    {
        Begin(0x4140).U16(static_cast<std::uint16_t>(uvs.size()));
        for (const auto& uv : uvs)
            Float(uv[0]).Float(uv[1]);
        return End();
    }

    // The file so far; every chunk must be closed.
    QByteArray Data() const
    {
        assert(m_open.empty());
        return m_data;
    }

private:
    QByteArray m_data;
    std::vector<std::size_t> m_open;
};

// Small complete files.
namespace Build3ds {

using Vertices = std::vector<std::array<float, 3>>;
using Faces = std::vector<std::array<std::uint16_t, 3>>;

// A file with a version chunk, editor data with mesh version, and the content written by body.
template <typename Body> QByteArray File(Body body, std::uint32_t version = 3)
{
    Chunk3dsBuilder b;
    b.Begin(0x4D4D).Begin(0x0002).U32(version).End();
    b.Begin(0x3D3D).Begin(0x3D3E).U32(3).End();
    body(b);
    b.End().End();
    return b.Data();
}

// One named mesh with vertices and faces (and nothing else).
inline void Mesh(
    Chunk3dsBuilder& b, const std::string& name, const Vertices& vertices, const Faces& faces)
{
    b.Begin(0x4000).Text(name).Begin(0x4100).Vertices(vertices).BeginFaces(faces).End().End().End();
}

// A plain material with colours and percentages, optionally with a texture map file.
inline void Material(
    Chunk3dsBuilder& b, const std::string& name, const std::string& textureFile = std::string())
{
    b.Begin(0xAFFF).Begin(0xA000).Text(name).End();
    b.ColourBytes(0xA010, { 10, 20, 30 }).ColourBytes(0xA020, { 40, 50, 60 });
    b.ColourBytes(0xA030, { 70, 80, 90 });
    b.PercentInt(0xA040, 25).PercentInt(0xA050, 0);
    if (!textureFile.empty())
        b.Begin(0xA200).PercentInt(0x0030, 100).Begin(0xA300).Text(textureFile).End().End();
    b.End();
}

inline const Vertices& Triangle()
{
    static const Vertices vertices = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    return vertices;
}

} // namespace Build3ds
