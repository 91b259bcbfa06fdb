/*
 * AddBoxFurniture builds a furniture piece whose mesh is one box of half sizes hx, hy, hz, and
 * adds it to the model. It sets the piece's sizes and puts its centre hy above the given bottom.
 * It then appends a one-count catalogue record named after the item and merges it into the model's
 * furniture list.
 */
#pragma once

// Furniture made of one box mesh, placed into the document, for the picker and object-action
// tests (no model file needed).

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "core/Material3D.h"
#include "core/MaterialInfo.h"

inline CFurniture* AddBoxFurniture(CDataModel& model, float x, float z, float hx, float hy,
    float hz, float bottom = 0.0f, const QString& item = QStringLiteral("box.3ds"))
{
    auto* furniture = new CFurniture();
    furniture->SetModelName(item);
    furniture->SetMaterial(MATERIAL3D());
    furniture->SetNormal(0.0f, 1.0f, 0.0f);
    furniture->BeginPrimitive(CHomeObject::kModeTriangles);
    // Corners 0 to 3 lie at -hz and 4 to 7 at +hz, each group going round the x and y signs.
    const float c[8][3] = { { -hx, -hy, -hz }, { hx, -hy, -hz }, { hx, hy, -hz }, { -hx, hy, -hz },
        { -hx, -hy, hz }, { hx, -hy, hz }, { hx, hy, hz }, { -hx, hy, hz } };
    // Twelve triangles, two per box face, give 36 vertices, each with a zero texture coordinate.
    const int faces[12][3] = { { 0, 2, 1 }, { 0, 3, 2 }, { 4, 5, 6 }, { 4, 6, 7 }, { 0, 1, 5 },
        { 0, 5, 4 }, { 3, 7, 6 }, { 3, 6, 2 }, { 0, 4, 7 }, { 0, 7, 3 }, { 1, 2, 6 }, { 1, 6, 5 } };
    for (const auto& f : faces) {
        for (int k : f) {
            furniture->AddTexCoord(0.0f, 0.0f);
            furniture->AddVertex(c[k][0], c[k][1], c[k][2]);
        }
    }
    furniture->EndPrimitive();
    // Length spans x, width spans z and height spans y, each twice its half size.
    furniture->SetLength(2.0 * hx);
    furniture->SetWidth(2.0 * hz);
    furniture->SetHeight(2.0 * hy);
    furniture->SetElevation(bottom);
    // The box then reaches from bottom to bottom + 2 * hy.
    furniture->SetCentre(x, bottom + hy, z);
    furniture->UpdateTransform();
    MaterialInfo info;
    info.m_id = item;
    info.m_name = item;
    info.m_filePath = item;
    info.m_count = 1;
    info.m_amount = 1.0;
    furniture->GetMaterialInfos().append(info);
    model.AddFurniture(furniture);
    model.m_furnitureList.Merge(furniture->GetMaterialInfos());
    return furniture;
}
