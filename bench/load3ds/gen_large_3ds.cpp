// Writes a large 3DS model for the benchmark: several meshes of wavy grids (shared vertices, so
// smooth normals have work to do), with texture coordinates, smoothing groups and two materials
// per mesh. Usage: gen_large_3ds <out.3ds> [meshes] [grid side]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Collects a 3DS-style byte stream in memory, all values little-endian. Each chunk is a 16-bit id
// and a 32-bit length that counts its 6-byte header and everything written before its End. Chunks
// nest, and each End closes the most recent Begin.
class Writer
{
public:
    // Writes a zero length as a placeholder and records where it sits, so End can fill it in once
    // the chunk's size is known.
    void Begin(std::uint16_t id)
    {
        U16(id);
        m_open.push_back(m_data.size());
        U32(0);
    }
    void End()
    {
        const std::size_t at = m_open.back();
        m_open.pop_back();
        // at - 2 is where the chunk's id starts, so the length includes the header. For an empty
        // chunk begun at offset 0, the placeholder is at 2, the size at End is 6, and the length
        // is 6 - 0 = 6.
        const std::uint32_t length = static_cast<std::uint32_t>(m_data.size() - (at - 2));
        // Overwrites the placeholder byte by byte, lowest byte first, as U32 writes it.
        for (int i = 0; i < 4; ++i)
            m_data[at + i] = static_cast<unsigned char>(length >> (8 * i));
    }
    void U8(std::uint8_t v) { m_data.push_back(v); }
    // Writes the low byte first; U32 and Float build on this order.
    void U16(std::uint16_t v)
    {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    void U32(std::uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Float(float f)
    {
        // memcpy takes the float's bytes as they are in memory, and they are then written like any
        // 32-bit value.
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    // Writes the characters and then a terminating zero byte.
    void Text(const std::string& s)
    {
        for (char c : s)
            U8(static_cast<std::uint8_t>(c));
        U8(0);
    }
    const std::vector<unsigned char>& Data() const { return m_data; }

private:
    std::vector<unsigned char> m_data;
    // Offsets of the length fields of the chunks that are begun but not yet ended.
    std::vector<std::size_t> m_open;
};

// Writes one material block. It holds a name chunk, the same three colour bytes in each of three
// nested colour chunks, and a nested 16-bit value of 30.
void Material(Writer& w, const std::string& name, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    w.Begin(0xAFFF);
    w.Begin(0xA000);
    w.Text(name);
    w.End();
    for (std::uint16_t id : { 0xA010, 0xA020, 0xA030 }) {
        w.Begin(id);
        w.Begin(0x0011);
        w.U8(r);
        w.U8(g);
        w.U8(b);
        w.End();
        w.End();
    }
    w.Begin(0xA040);
    w.Begin(0x0030);
    w.U16(30);
    w.End();
    w.End();
    w.End();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.3ds [meshes] [grid side]\n", argv[0]);
        return 2;
    }
    // Counts are written as 16-bit values. With the default side of 101, a mesh has 10201 vertices
    // and 2 x 100 x 100 = 20000 faces.
    const int meshes = argc > 2 ? std::atoi(argv[2]) : 8;
    const int side = argc > 3 ? std::atoi(argv[3]) : 101; // vertices per row; < 256
    const int cells = side - 1;

    Writer w;
    // The outer chunk holds a chunk with the value 3 and the editor chunk. The editor chunk holds
    // its own value-3 chunk, a float 1.0, all the materials and then the meshes.
    w.Begin(0x4D4D);
    w.Begin(0x0002);
    w.U32(3);
    w.End();
    w.Begin(0x3D3D);
    w.Begin(0x3D3E);
    w.U32(3);
    w.End();
    w.Begin(0x0100);
    w.Float(1.0f);
    w.End();
    // All materials come before any mesh, so the names written at 309 are already defined. The
    // byte casts wrap: for mesh 7, 40 x 7 = 280 becomes 24.
    for (int m = 0; m < meshes; ++m) {
        Material(w, "mat" + std::to_string(2 * m), std::uint8_t(40 * m), 120, 200);
        Material(w, "mat" + std::to_string(2 * m + 1), 200, std::uint8_t(30 * m), 60);
    }
    for (int m = 0; m < meshes; ++m) {
        w.Begin(0x4000);
        w.Text("Mesh" + std::to_string(m));
        w.Begin(0x4100);

        w.Begin(0x4110);
        // The vertices go row by row, with j outer. x is shifted 120 per mesh; a default grid
        // spans 100, which leaves a gap of 20 between meshes.
        w.U16(static_cast<std::uint16_t>(side * side));
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                const float x = float(i) + 120.0f * float(m);
                const float y = float(j);
                const float z = 3.0f * std::sin(0.2f * float(i)) * std::cos(0.15f * float(j));
                w.Float(x);
                w.Float(y);
                w.Float(z);
            }
        }
        w.End();

        w.Begin(0x4140);
        w.U16(static_cast<std::uint16_t>(side * side));
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                // i / cells runs from 0 to 1 across the grid, so the texture covers each mesh
                // once.
                w.Float(float(i) / float(cells));
                w.Float(float(j) / float(cells));
            }
        }
        w.End();

        const int faces = 2 * cells * cells;
        w.Begin(0x4120);
        w.U16(static_cast<std::uint16_t>(faces));
        for (int j = 0; j < cells; ++j) {
            for (int i = 0; i < cells; ++i) {
                // Vertex a is corner (i, j), b is to its right, c is one row up and d is diagonal.
                // For side 101 and cell (0, 0), these are 0, 1, 101 and 102, giving triangles
                // 0-1-102 and 0-102-101, each followed by the word 7.
                const std::uint16_t a = std::uint16_t(j * side + i);
                const std::uint16_t b = std::uint16_t(a + 1);
                const std::uint16_t c = std::uint16_t(a + side);
                const std::uint16_t d = std::uint16_t(c + 1);
                w.U16(a), w.U16(b), w.U16(d), w.U16(7);
                w.U16(a), w.U16(d), w.U16(c), w.U16(7);
            }
        }
        // Left half of the grid in one material, right half in the other.
        for (int half = 0; half < 2; ++half) {
            std::vector<std::uint16_t> numbers;
            for (int f = 0; f < faces; ++f) {
                // Faces f and f + 1 come from the same cell, whose column is (f / 2) % cells. With
                // 100 cells, columns 0-49 go to mat2m and columns 50-99 go to mat2m+1, 10000 faces
                // each.
                const int column = (f / 2) % cells;
                if ((column < cells / 2) == (half == 0))
                    numbers.push_back(static_cast<std::uint16_t>(f));
            }
            w.Begin(0x4130);
            w.Text("mat" + std::to_string(2 * m + half));
            w.U16(static_cast<std::uint16_t>(numbers.size()));
            for (std::uint16_t n : numbers)
                w.U16(n);
            w.End();
        }
        w.Begin(0x4150);
        // One 32-bit value of 1 per face, in face order.
        for (int f = 0; f < faces; ++f)
            w.U32(1);
        w.End();
        // The three Ends close the face list, then its enclosing chunk, then the named object,
        // matching the Begins at 288, 261 and 259.
        w.End(); // face list

        w.End(); // triangle mesh
        w.End(); // object
    }
    w.End(); // editor
    w.End(); // primary

    std::FILE* out = std::fopen(argv[1], "wb");
    // A failed open or a short write reports the path through perror and exits with 1.
    if (!out || std::fwrite(w.Data().data(), 1, w.Data().size(), out) != w.Data().size()) {
        std::perror(argv[1]);
        return 1;
    }
    std::fclose(out);
    // These counts come from the arguments, not from the bytes written.
    std::printf("wrote %s: %d meshes, %d vertices, %d faces, %zu bytes\n", argv[1], meshes,
        meshes * side * side, meshes * 2 * cells * cells, w.Data().size());
    return 0;
}
