/*
 * Adds each draw call and its triangles to the frame statistics.
 */
#include "render/RenderSystem.h"

#include "render/DrawMode.h"

void CRenderSystem::CountDraw(int drawMode, long long indexCount)
{
    ++m_frameStatistics.drawCalls;
    m_frameStatistics.triangles += TrianglesOf(drawMode, indexCount);
}
