#pragma once

#include "core/GL.h"
#include "core/Singleton.h"
#include "render/ARBShaderProgram.h"
#include "render/ContextBoundRelease.h"
#include "render/RenderPath.h"
#include "render/RenderSystem.h"
#include "render/TimeOfDay.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <vector>

class CObject;
class CScene;
class MATERIAL3D;

// The main 3D render system: draws the scene every frame through the forward path (speed mode,
// and every mode in the plan view) or the deferred path (quality mode in the 3D views), and holds
// the display settings, the sky box, the white texture and the per-pixel lighting program. One
// static instance, g_imidientlyRS, exists before main; it makes no GL call until the view sets GL
// up, and frees its GL objects while their context is current (when the context is about to be
// destroyed, or through ReleaseGL), never in its destructor.
class CImidientlyRS : public QObject, public cSingleton<CImidientlyRS>, public CRenderSystem
{
    Q_OBJECT

public:
    static constexpr int kInitialCode = 11111;

    // Tells whether the document draws walls in walk-through fashion (its drawing-wall flag):
    // room ceilings are drawn only while it is set.
    using WalkThroughFlagSource = std::function<bool()>;

    CImidientlyRS();
    ~CImidientlyRS() override;

    // A code no path reads.
    int GetCode() const { return m_nCode; }
    void SetCode(int code) { m_nCode = code; }

    // GL set-up by the view, with its context current: InitShaders, LoadSkyBox, then
    // SetShadowEnabled(false). Repeatable: a second run in the same context rebuilds in place, a
    // run in a new context first frees what was made in the old one.
    // Checks the extension loader and the entry points the renderer needs (each missing one is
    // reported once) and builds the lighting program. False when the program could not be built;
    // the frame goes on without it.
    bool InitShaders();
    // Sets light 0 of the scene for the time of day at once and loads that day's six sky faces
    // (made once, re-uploaded on later calls). Without the view's context current the upload
    // waits for the next frame. A face that cannot be read is dark blue, with a warning.
    void LoadSkyBox();
    // Frees every GL object of the render system in the context it was made in.
    void ReleaseGL();

    void SetShadowEnabled(bool on) { m_bShadowEnabled = on ? 1 : 0; }
    bool GetShadowEnabled() const { return m_bShadowEnabled != 0; }
    // RenderSetting::kSpeed or kQuality; read on every frame.
    int GetRenderMode() const { return m_nRenderMode; }
    void SetRenderMode(int code) { m_nRenderMode = code; }
    // RenderSetting::kMorning, kNoon or kEvening; the setter also calls LoadSkyBox.
    int GetTimeOfDay() const { return m_nTimeOfDay; }
    void SetTimeOfDay(int code);

    // The document registers its flag here; without a source the flag reads as not set.
    void SetWalkThroughFlagSource(WalkThroughFlagSource source);
    bool IsWalkThroughFlagSet() const;

    void SetScene(CScene* scene) { m_pScene = scene; }

    // CRenderSystem: Render stores the scene and draws the frame through the path of the current
    // settings; Begin and End do nothing.
    void Render(CScene* scene) override;
    void Draw() override;
    void Begin() override { }
    void End() override { }

    RenderPath GetLastPath() const { return m_lastPath; }

    // The frame of speed mode (and of the plan view).
    void DrawForward();
    // The frame of quality mode; the forward frame until the deferred passes exist.
    void DrawDeferred();
    // The sky cube around the current camera, drawn with depth writes off.
    void DrawSkyBox();
    // The object's positions, moved and turned, with the primitive of its type; sets no normal,
    // texture or material. Registered as the building elements' geometry hook.
    static void DrawObjectGeometry(CObject& object);
    // Every object of the scene under GL selection name 1, 2, ... in list order; only furniture
    // is drawn, so only furniture can be hit.
    void DrawForSelection(CScene* scene);

    GLuint GetWhiteTexture() const { return m_uWhiteTexture; }
    GLuint GetSkyTexture(int face) const;
    cARBShaderProgram& GetLightingProgram() { return m_lightingProgram; }
    // True while sky faces wait for the view's context to be uploaded.
    bool IsSkyUploadPending() const { return m_bSkyUploadPending; }

private:
    void FreeGL(bool contextCurrent);
    // Ties the GL objects to the current context; false when no context is current.
    bool TieToCurrentContext();
    void UploadSkyBox();
    void EnsureWhiteTexture();
    bool LoadLightingProgram();
    void ReportMissingEntryPoints();

    // Forward-path helpers.
    void BindMaterialTexture(const CObject& object, const MATERIAL3D& material) const;
    void DrawSelectionBox(CObject& object);
    void DrawSeeThroughObjects();
    void DrawIndexList(int drawMode, const std::vector<unsigned int>& indices);

    int m_nCode = kInitialCode;
    GLuint m_uWhiteTexture = 0;
    GLuint m_uSkyTextures[SkyFace::kCount] = {};
    QImage m_skyImage;
    cARBShaderProgram m_lightingProgram;
    int m_nRenderMode = RenderSetting::kSpeed;
    int m_bShadowEnabled = 0;
    int m_nTimeOfDay = RenderSetting::kNoon;

    WalkThroughFlagSource m_walkThroughFlag;
    CContextBoundRelease m_contextRelease;
    bool m_bSkyUploadPending = false;
    bool m_bMissingEntryPointsReported = false;
    // InitShaders ran, so a new context gets the lighting program too.
    bool m_bLightingWanted = false;
    RenderPath m_lastPath = RenderPath::Forward;
    // Objects with a see-through material, collected by the first pass of a forward frame.
    std::vector<CObject*> m_seeThrough;
};

extern CImidientlyRS g_imidientlyRS;
