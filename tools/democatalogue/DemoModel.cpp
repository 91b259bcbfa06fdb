/*
 * Builds models from boxes and cylinders and turns them into either 3DS file bytes or a shaded
 * preview picture. DemoModel collects materials and solids through chainable calls, and a solid
 * names its material by its index in the material list. Write3ds and RenderPreview both rebuild
 * each solid's triangles through SolidMesh, whose faces are wound counter-clockwise seen from
 * outside. Write3ds writes one named mesh object per solid, with its material and per-vertex
 * texture coordinates. RenderPreview projects the same triangles orthographically, fills them
 * through a depth buffer and scales the result down.
 */
#include "DemoModel.h"

#include "models/support/Chunk3dsBuilder.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Side segments per cylinder. Each segment adds 10 vertices and 4 triangles, so a cylinder has 240
// vertices and 96 faces.
constexpr int kCylinderSegments = 24;

struct Vertex
{
    float x, y, z, u, v;
};

struct Mesh
{
    std::vector<Vertex> vertices;
    // Index triples into vertices. The 16-bit indices can address at most 65536 vertices per mesh.
    std::vector<std::array<std::uint16_t, 3>> faces;

    // A quad of four vertices, counter-clockwise seen from outside.
    void Quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d)
    {
        // Quads never share vertices, so each face keeps its own texture coordinates and its own
        // flat normal. Both triangles keep the quad's winding.
        const auto first = std::uint16_t(vertices.size());
        vertices.insert(vertices.end(), { a, b, c, d });
        faces.push_back({ first, std::uint16_t(first + 1), std::uint16_t(first + 2) });
        faces.push_back({ first, std::uint16_t(first + 2), std::uint16_t(first + 3) });
    }
};

// Six quads, giving 24 vertices and 12 triangles. Each face's texture coordinates are two of its
// world coordinates divided by textureSize: x,y on top and bottom, y,z on the sides, x,z front and
// back. With textureSize 50, an edge 100 long repeats the texture twice. The windings face outward
// only because Box has ordered each pair so that x0 <= x1.
Mesh BoxMesh(const DemoSolid& s)
{
    Mesh m;
    const float t = s.textureSize;
    const float x0 = s.x0, y0 = s.y0, z0 = s.z0, x1 = s.x1, y1 = s.y1, z1 = s.z1;
    m.Quad({ x0, y0, z1, x0 / t, y0 / t }, { x1, y0, z1, x1 / t, y0 / t },
        { x1, y1, z1, x1 / t, y1 / t }, { x0, y1, z1, x0 / t, y1 / t }); // top
    m.Quad({ x0, y0, z0, x0 / t, y0 / t }, { x0, y1, z0, x0 / t, y1 / t },
        { x1, y1, z0, x1 / t, y1 / t }, { x1, y0, z0, x1 / t, y0 / t }); // bottom
    m.Quad({ x1, y0, z0, y0 / t, z0 / t }, { x1, y1, z0, y1 / t, z0 / t },
        { x1, y1, z1, y1 / t, z1 / t }, { x1, y0, z1, y0 / t, z1 / t }); // right
    m.Quad({ x0, y0, z0, y0 / t, z0 / t }, { x0, y0, z1, y0 / t, z1 / t },
        { x0, y1, z1, y1 / t, z1 / t }, { x0, y1, z0, y1 / t, z0 / t }); // left
    m.Quad({ x1, y1, z0, x1 / t, z0 / t }, { x0, y1, z0, x0 / t, z0 / t },
        { x0, y1, z1, x0 / t, z1 / t }, { x1, y1, z1, x1 / t, z1 / t }); // back
    m.Quad({ x0, y0, z0, x0 / t, z0 / t }, { x1, y0, z0, x1 / t, z0 / t },
        { x1, y0, z1, x1 / t, z1 / t }, { x0, y0, z1, x0 / t, z1 / t }); // front
    return m;
}

// Reads x0,y0 as the axis centre, x1 as the bottom radius and y1 as the top radius, as Cylinder
// stores them. Side u runs along the circumference: radius 10 and textureSize 31.4 give u from 0
// to about 2. at(24) lands on the same point as at(0) but with the full u, so the seam does not
// jump back to 0.
Mesh CylinderMesh(const DemoSolid& s)
{
    Mesh m;
    const float t = s.textureSize;
    const float pi = 3.14159265358979f;
    const auto at = [&](int i, float radius, float z) {
        const float a = 2.0f * pi * float(i) / float(kCylinderSegments);
        const float x = s.x0 + radius * std::cos(a);
        const float y = s.y0 + radius * std::sin(a);
        return Vertex { x, y, z, float(i) / float(kCylinderSegments) * 2.0f * pi * radius / t, z / t };
    };
    for (int i = 0; i < kCylinderSegments; ++i) {
        // Side quad from the bottom ring at z0 to the top ring at z1. Unequal radii make a cone.
        m.Quad(at(i, s.x1, s.z0), at(i + 1, s.x1, s.z0), at(i + 1, s.y1, s.z1), at(i, s.y1, s.z1));
        // Caps as thin triangles from the centre.
        const auto top = std::uint16_t(m.vertices.size());
        const Vertex a = at(i, s.y1, s.z1);
        const Vertex b = at(i + 1, s.y1, s.z1);
        // Cap vertices map x,y planar like a box top, unlike the side's wrapped u.
        m.vertices.push_back({ s.x0, s.y0, s.z1, s.x0 / t, s.y0 / t });
        m.vertices.push_back({ a.x, a.y, a.z, a.x / t, a.y / t });
        m.vertices.push_back({ b.x, b.y, b.z, b.x / t, b.y / t });
        m.faces.push_back({ top, std::uint16_t(top + 1), std::uint16_t(top + 2) });
        const auto bottom = std::uint16_t(m.vertices.size());
        const Vertex c = at(i, s.x1, s.z0);
        const Vertex d = at(i + 1, s.x1, s.z0);
        // Centre, then i+1, then i: the reverse of the top cap's order, so this triangle faces
        // down.
        m.vertices.push_back({ s.x0, s.y0, s.z0, s.x0 / t, s.y0 / t });
        m.vertices.push_back({ d.x, d.y, d.z, d.x / t, d.y / t });
        m.vertices.push_back({ c.x, c.y, c.z, c.x / t, c.y / t });
        m.faces.push_back({ bottom, std::uint16_t(bottom + 1), std::uint16_t(bottom + 2) });
    }
    return m;
}

Mesh SolidMesh(const DemoSolid& s)
{
    return s.shape == DemoSolid::Shape::Box ? BoxMesh(s) : CylinderMesh(s);
}

// Alpha is dropped; only red, green and blue bytes are written.
std::array<std::uint8_t, 3> Bytes(const QColor& colour)
{
    return { std::uint8_t(colour.red()), std::uint8_t(colour.green()), std::uint8_t(colour.blue()) };
}

} // namespace

// The new material's index is its position in materials, which is the number Box and Cylinder take
// as material.
DemoModel& DemoModel::Material(
    const QString& name, const QColor& colour, const QString& texture, int shininess)
{
    materials.push_back(DemoMaterial { name, colour, texture, shininess });
    return *this;
}

// Corners are sorted per axis, so any two opposite corners give the same box with outward
// windings.
DemoModel& DemoModel::Box(int material, float x0, float y0, float z0, float x1, float y1,
    float z1, float textureSize)
{
    DemoSolid s;
    s.material = material;
    s.x0 = std::min(x0, x1);
    s.x1 = std::max(x0, x1);
    s.y0 = std::min(y0, y1);
    s.y1 = std::max(y0, y1);
    s.z0 = std::min(z0, z1);
    s.z1 = std::max(z0, z1);
    s.textureSize = textureSize;
    solids.push_back(s);
    return *this;
}

// The radii are stored in x1 and y1, which CylinderMesh reads back as radii.
DemoModel& DemoModel::Cylinder(int material, float cx, float cy, float z0, float z1,
    float bottomRadius, float topRadius, float textureSize)
{
    DemoSolid s;
    s.shape = DemoSolid::Shape::Cylinder;
    s.material = material;
    s.x0 = cx;
    s.y0 = cy;
    s.z0 = z0;
    s.z1 = z1;
    s.x1 = bottomRadius;
    s.y1 = topRadius;
    s.textureSize = textureSize;
    solids.push_back(s);
    return *this;
}

QByteArray Write3ds(const DemoModel& model)
{
    return Build3ds::File([&model](Chunk3dsBuilder& b) {
        for (const DemoMaterial& m : model.materials) {
            // Opens a material block, closed by the End at 201. The name chunk is closed at once.
            b.Begin(0xAFFF).Begin(0xA000).Text(m.name.toStdString()).End();
            // QColor::darker(250) divides the colour's value by 2.5.
            b.ColourBytes(0xA010, Bytes(m.colour.darker(250)));
            b.ColourBytes(0xA020, Bytes(m.colour));
            b.ColourBytes(0xA030, { 60, 60, 60 });
            // Shininess is written as a 16-bit percent; the following percent chunk is always 0.
            b.PercentInt(0xA040, std::int16_t(m.shininess)).PercentInt(0xA050, 0);
            if (!m.texture.isEmpty()) {
                // Texture block only for a non-empty texture. The two Ends on the next line close
                // the name chunk and then this block.
                b.Begin(0xA200).Begin(0x0030).U16(100).End();
                b.Begin(0xA300).Text(m.texture.toStdString()).End().End();
            }
            b.End();
        }
        // Objects are named part0, part1, … in solid order, so names are unique within the file.
        int index = 0;
        for (const DemoSolid& solid : model.solids) {
            const Mesh mesh = SolidMesh(solid);
            Build3ds::Vertices points;
            std::vector<std::array<float, 2>> uvs;
            for (const Vertex& v : mesh.vertices) {
                points.push_back({ v.x, v.y, v.z });
                uvs.push_back({ v.u, v.v });
            }
            // Lists every face number, so the whole solid gets its one material.
            std::vector<std::uint16_t> faceNumbers(mesh.faces.size());
            for (std::size_t i = 0; i < faceNumbers.size(); ++i)
                faceNumbers[i] = std::uint16_t(i);
            const std::string name = "part" + std::to_string(index++);
            // Vertices and uvs come from the same loop, so the i-th texture coordinate belongs to
            // the i-th vertex.
            b.Begin(0x4000).Text(name).Begin(0x4100).Vertices(points);
            b.BeginFaces(mesh.faces)
                .FaceMaterials(model.materials[std::size_t(solid.material)].name.toStdString(),
                    faceNumbers)
                .End();
            // The two Ends close the mesh block and then the object block.
            b.Mapping(uvs).End().End();
        }
    });
}

// colours must hold one colour per material, in material order; textures are not drawn. Solids are
// drawn in order into a shared depth buffer.
QImage RenderPreview(const DemoModel& model, const std::vector<QColor>& colours, int size)
{
    // Rendered at twice the size and scaled down, which smooths the edges.
    const int n = size * 2;
    // One depth per pixel at double resolution, starting farther than any face.
    std::vector<float> depth(std::size_t(n) * std::size_t(n), std::numeric_limits<float>::max());
    QImage image(n, n, QImage::Format_RGB32);
    image.fill(QColor(244, 246, 248));

    // View: from the front left, turned 35 degrees about the vertical axis, looking 30 degrees down;
    // sz grows away from the eye.
    const float yaw = 0.61f;
    const float pitch = 0.52f;
    // Orthographic: rotate about z by yaw, then tilt by pitch. sx and sy are screen axes with sy
    // up.
    const auto view = [&](float x, float y, float z, float& sx, float& sy, float& sz) {
        const float rx = x * std::cos(yaw) - y * std::sin(yaw);
        const float ry = x * std::sin(yaw) + y * std::cos(yaw);
        sx = rx;
        sy = ry * std::sin(pitch) + z * std::cos(pitch);
        sz = ry * std::cos(pitch) - z * std::sin(pitch);
    };

    std::vector<Mesh> meshes;
    // Screen bounds of all projected vertices, used to fit the model into the picture.
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minY = minX, maxY = -minX;
    for (const DemoSolid& solid : model.solids) {
        meshes.push_back(SolidMesh(solid));
        for (const Vertex& v : meshes.back().vertices) {
            float sx, sy, sz;
            view(v.x, v.y, v.z, sx, sy, sz);
            minX = std::min(minX, sx);
            maxX = std::max(maxX, sx);
            minY = std::min(minY, sy);
            maxY = std::max(maxY, sy);
        }
    }
    // The larger extent fills 84% of the picture. For size 128, n = 256, and an extent of 100
    // gives scale 2.15 with an 8% margin on each side.
    const float scale = 0.84f * float(n) / std::max(maxX - minX, maxY - minY);
    const float offsetX = 0.5f * float(n) - 0.5f * (minX + maxX) * scale;
    // Plus, because y is flipped when pixels are placed (image rows grow downward).
    const float offsetY = 0.5f * float(n) + 0.5f * (minY + maxY) * scale;

    // Nearly unit length (about 0.998), so lit stays at about 1 or below.
    const float light[3] = { -0.45f, -0.55f, 0.70f }; // from the front left, above
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        const Mesh& mesh = meshes[k];
        const QColor base = colours[std::size_t(model.solids[k].material)];
        for (const auto& face : mesh.faces) {
            float px[3], py[3], pz[3];
            float world[3][3];
            for (int i = 0; i < 3; ++i) {
                const Vertex& v = mesh.vertices[face[std::size_t(i)]];
                world[i][0] = v.x;
                world[i][1] = v.y;
                world[i][2] = v.z;
                float sx, sy, sz;
                view(v.x, v.y, v.z, sx, sy, sz);
                px[i] = offsetX + sx * scale;
                py[i] = offsetY - sy * scale;
                pz[i] = sz;
            }
            float e1[3], e2[3];
            for (int a = 0; a < 3; ++a) {
                e1[a] = world[1][a] - world[0][a];
                e2[a] = world[2][a] - world[0][a];
            }
            float normal[3] = { e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                e1[0] * e2[1] - e1[1] * e2[0] };
            // The normal comes from world positions. The counter-clockwise winding makes it point
            // outward; degenerate triangles are skipped.
            const float length = std::sqrt(
                normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            if (length <= 0.0f)
                continue;
            const float lit = std::max(0.0f,
                (normal[0] * light[0] + normal[1] * light[1] + normal[2] * light[2]) / length);
            // At least 45% brightness for faces turned away. A top face with normal (0,0,1) gets
            // lit 0.70 and shade 0.835.
            const float shade = 0.45f + 0.55f * lit;
            const QRgb colour = qRgb(int(float(base.red()) * shade), int(float(base.green()) * shade),
                int(float(base.blue()) * shade));
            // Scan the triangle's box with edge functions; nearer (smaller depth) wins.
            const int left = std::max(0, int(std::floor(std::min({ px[0], px[1], px[2] }))));
            const int right = std::min(n - 1, int(std::ceil(std::max({ px[0], px[1], px[2] }))));
            const int top = std::max(0, int(std::floor(std::min({ py[0], py[1], py[2] }))));
            const int bottom = std::min(n - 1, int(std::ceil(std::max({ py[0], py[1], py[2] }))));
            // Twice the signed screen area. Dividing by it makes the weights positive inside the
            // triangle for either winding, so faces are not culled and the depth test hides far
            // sides.
            const float area
                = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
            if (std::fabs(area) < 1e-6f)
                continue;
            for (int y = top; y <= bottom; ++y) {
                for (int x = left; x <= right; ++x) {
                    // Samples at the pixel centre.
                    const float cx = float(x) + 0.5f;
                    const float cy = float(y) + 0.5f;
                    const float w0 = ((px[1] - cx) * (py[2] - cy) - (px[2] - cx) * (py[1] - cy)) / area;
                    const float w1 = ((px[2] - cx) * (py[0] - cy) - (px[0] - cx) * (py[2] - cy)) / area;
                    const float w2 = 1.0f - w0 - w1;
                    if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
                        continue;
                    // The projection is orthographic, so depth interpolated linearly on screen is
                    // exact.
                    const float z = w0 * pz[0] + w1 * pz[1] + w2 * pz[2];
                    float& stored = depth[std::size_t(y) * std::size_t(n) + std::size_t(x)];
                    // Strictly less, so at equal depth the face drawn first stays.
                    if (z < stored) {
                        stored = z;
                        image.setPixel(x, y, colour);
                    }
                }
            }
        }
    }
    // Smooth scaling averages the doubled pixels, softening the edges.
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
