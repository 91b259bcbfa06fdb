#pragma once

class CScene;

// What one Render call sent to GL; the benchmark and the tests read it.
struct RenderFrameStatistics
{
    int drawCalls = 0;
    long long triangles = 0;
};

// The interface of the two renderers: the main render system and the corner overview map. The
// GL view calls Render(scene) on each every frame with its context current.
class CRenderSystem
{
public:
    CRenderSystem() = default;
    virtual ~CRenderSystem() = default;
    CRenderSystem(const CRenderSystem&) = delete;
    CRenderSystem& operator=(const CRenderSystem&) = delete;

    virtual void Draw() = 0;
    virtual void Render(CScene* scene) = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;

    // The scene of the last Render; null before the first.
    CScene* GetScene() const { return m_pScene; }
    const RenderFrameStatistics& GetFrameStatistics() const { return m_frameStatistics; }

protected:
    void ResetFrameStatistics() { m_frameStatistics = RenderFrameStatistics(); }
    // Counts one glDrawElements call of indexCount indices in drawMode.
    void CountDraw(int drawMode, long long indexCount);

    CScene* m_pScene = nullptr;
    RenderFrameStatistics m_frameStatistics;
};
