#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <vector>

// A piece of demo furniture, a door or a window as simple solids, in millimetres with the 3DS
// file's axes: x across (the item's width), y front to back (its length), z up (its height).
struct DemoMaterial
{
    QString name;
    QColor colour;
    QString texture; // file name beside the model, or empty
    int shininess = 20; // percent
};

struct DemoSolid
{
    enum class Shape { Box, Cylinder };
    Shape shape = Shape::Box;
    int material = 0;
    // Box: the corners. Cylinder: x0/y0 the centre, x1 the bottom radius, y1 the top radius.
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    // Millimetres per texture repeat.
    float textureSize = 400.0f;
};

struct DemoModel
{
    std::vector<DemoMaterial> materials;
    std::vector<DemoSolid> solids;

    DemoModel& Material(const QString& name, const QColor& colour, const QString& texture = {},
        int shininess = 20);
    DemoModel& Box(int material, float x0, float y0, float z0, float x1, float y1, float z1,
        float textureSize = 400.0f);
    DemoModel& Cylinder(int material, float cx, float cy, float z0, float z1, float bottomRadius,
        float topRadius, float textureSize = 400.0f);
};

// The model as a 3DS file: one mesh per solid, with its material and texture coordinates.
QByteArray Write3ds(const DemoModel& model);

// A picture of the model seen from the front left and above, on a light background, shaded by a
// fixed light; each material in its colour (a textured one in its texture's mean colour).
QImage RenderPreview(const DemoModel& model, const std::vector<QColor>& materialColours, int size);
