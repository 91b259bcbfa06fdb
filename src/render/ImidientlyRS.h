#pragma once

#include "core/FrameRequest.h"
#include "core/GL.h"
#include "core/Matrix4.h"
#include "core/Singleton.h"
#include "render/ARBShaderProgram.h"
#include "render/ContextBoundRelease.h"
#include "render/RenderPath.h"
#include "render/RenderSystem.h"
#include "render/TimeOfDay.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CalFurnitureShadowThread;
class CHomeObject;
class CObject;
class CScene;
class MATERIAL3D;
class QMessageBox;
class QProgressDialog;
class cGaussianBlurFBO;
class cGBufferFBO;
class cReflectionFBO;
class cShaderProgram;
class cShadowMapFBO;
class cSSAOFBO;
struct t3DObject;

// Program slots of the quality path.
namespace ProgramSlot {
constexpr int kShadowMap = 0;
constexpr int kGaussianBlur = 1;
constexpr int kViewTexture = 2;
constexpr int kDepthPrePass = 3;
constexpr int kGBuffer = 4;
constexpr int kSSAO = 5;
constexpr int kCount = 6;
} // namespace ProgramSlot

// The main 3D render system: draws the scene every frame through the forward path (speed mode,
// and every mode in the plan view) or the deferred path (quality mode in the 3D views), and holds
// the display settings, the sky box, the white texture and the per-pixel lighting program. One
// static instance, g_imidientlyRS, exists before main; it makes no GL call until the view sets GL
// up, and frees its GL objects while their context is current (when the context is about to be
// destroyed, or through ReleaseGL), never in its destructor.
//
// With shadows on, the forward path draws stencil shadow volumes of furniture, walls, doors and
// the ground. A furniture's face neighbours are built once on a shadow worker thread; until it
// has reported, the furniture casts no shadow and its face records are not read. Workers start
// and report on the GUI thread; whoever changes, copies or deletes a furniture waits for its
// worker first (core's object-work hook), and quitting waits for all.
//
// The quality path renders a mirrored view, a blurred shadow map and a G-buffer with ambient
// occlusion into its own frame buffers, then draws the scene once through the lighting program.
// Its programs and targets are made on its first frame; when one cannot be made the path is
// marked unavailable, the render mode falls back to speed, the frame is drawn by the forward
// path and the user gets one non-modal notice. Nothing here ends the program.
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

    void SetShadowEnabled(bool on)
    {
        m_bShadowEnabled = on ? 1 : 0;
        RequestFrame();
    }
    bool GetShadowEnabled() const { return m_bShadowEnabled != 0; }
    // RenderSetting::kSpeed or kQuality; read on every frame. Asking for quality again after the
    // path was found unavailable tries to build it once more on the next frame.
    int GetRenderMode() const { return m_nRenderMode; }
    void SetRenderMode(int code);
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
    // The frame of quality mode: the three intermediate passes, then LightingPass. Draws the
    // forward frame instead when the quality path is unavailable.
    void DrawDeferred();
    // The sky cube around the current camera, drawn with depth writes off.
    void DrawSkyBox();
    // The object's positions, moved and turned, with the primitive of its type; sets no normal,
    // texture or material. Registered as the building elements' geometry hook.
    static void DrawObjectGeometry(CObject& object);
    // Every object of the scene under GL selection name 1, 2, ... in list order; only furniture
    // is drawn, so only furniture can be hit.
    void DrawForSelection(CScene* scene);

    // --- forward-path shadows ---------------------------------------------------------------

    // End of every forward frame: nothing while walls are being drawn, else
    // ComputeFurnitureShadows.
    void UpdateShadows();
    // Shadows off: every caster's shadow switch off (furniture with a worker running are left
    // alone). On: StartShadowThreads, the progress notice while workers run, and the volumes.
    void ComputeFurnitureShadows();
    // One worker per furniture of the scene without shadow data and without a worker; walls,
    // doors and the ground get their data at once.
    void StartShadowThreads();
    // Counts the stencil shadow volumes of the scene's casters and darkens what they cover (each
    // covered pixel keeps half its colour).
    void RenderStencilShadows();
    // Waits for the worker of one furniture (null: of every furniture) and retires it as if it
    // had reported. GUI thread.
    void WaitForShadowWorkers(CObject* furniture = nullptr);
    // Workers started and not yet reported.
    int GetShadowThreadCount() const { return m_nShadowThreads; }
    bool IsShadowPending(const CObject* furniture) const;
    // The busy notice "正在计算阴影" while workers run; null otherwise.
    QProgressDialog* GetShadowDialog() const;

    // --- quality path ---------------------------------------------------------------------

    // Builds the programs and targets the quality path needs at the current viewport's size;
    // false (after falling back to speed mode with the notice) when one cannot be made.
    bool PrepareQualityPath();
    bool IsQualityPathAvailable() const { return !m_bQualityUnavailable; }
    // Why the quality path is unavailable (file and GL's log); empty while it is available.
    const QString& GetQualityProblem() const { return m_qualityProblem; }
    // The non-modal notice shown when the path fell back; null before.
    QMessageBox* GetQualityNotice() const;

    // The passes of a quality frame, in the order DrawDeferred runs them; each needs
    // PrepareQualityPath first and restores the frame buffer bound before it.
    void ReflectionPass();
    // False when the scene has no ground to fit the light's view to; the map keeps what it held.
    bool ShadowMapPass();
    void GBufferSSAOPass();
    // The final picture: the scene through the lighting program, then see-through objects.
    void LightingPass();

    // The light's view and orthographic projection fitted to the ground (and 300 above it). False
    // without a ground: the light matrices stay as they were while the design is the one they
    // were fitted to; a design shown after a scene clear has no light volume until its ground
    // is there.
    bool ComputeLightMatrices(CMatrix4& lightView, CMatrix4& lightProjection);
    // Two-sided separable blur of the shadow map, through the blur target.
    void BlurPass();
    // A quad over the viewport, shifted half a pixel so texel centres meet pixel centres.
    static void DrawFullScreenQuad();
    // Shows a texture over the viewport (a debugging aid).
    void LoadViewTextureProgram(GLuint texture, int width, int height);

    const CMatrix4& GetInvViewLightView() const { return m_mInvViewLightView; }
    const CMatrix4& GetLightProjTexCoord() const { return m_mLightProjTexCoord; }
    float GetLightFarClipZ() const { return m_fLightFarClipZ; }
    const CMatrix4& GetRefTrans() const { return m_mRefTrans; }
    cShadowMapFBO* GetShadowMapFBO() const { return m_pShadowMapFBO.get(); }
    cGaussianBlurFBO* GetBlurFBO() const { return m_pBlurFBO.get(); }
    cReflectionFBO* GetReflectionFBO() const { return m_pReflectionFBO.get(); }
    cGBufferFBO* GetGBufferFBO() const { return m_pGBufferFBO.get(); }
    cSSAOFBO* GetSSAOFBO() const { return m_pSSAOFBO.get(); }
    cShaderProgram* GetProgram(int slot) const;
    GLuint GetNoiseTexture() const { return m_uNoiseTexture; }
    unsigned int GetNoiseWidth() const { return m_nNoiseWidth; }
    unsigned int GetNoiseHeight() const { return m_nNoiseHeight; }

    GLuint GetWhiteTexture() const { return m_uWhiteTexture; }
    GLuint GetSkyTexture(int face) const;
    cARBShaderProgram& GetLightingProgram() { return m_lightingProgram; }
    // True while sky faces wait for the view's context to be uploaded.
    bool IsSkyUploadPending() const { return m_bSkyUploadPending; }

public slots:
    // A shadow worker reported: it is retired, and the notice closes after the last one.
    void finishCalShadow(CHomeObject* furniture);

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
    // Draws the object's index lists, moved and turned, with the given arrays already pointed.
    void DrawMeshPositions(const CObject& object);

    // Shadow helpers.
    enum class CasterKind {
        None,
        Furniture,
        Ground,
        Wall,
        Door,
    };
    struct ShadowCaster
    {
        CObject* object;
        CasterKind kind;
    };
    static CasterKind CasterKindOf(const CObject& object);
    // The scene's objects that cast volumes this frame: no see-through material, shadow data
    // ready (a furniture whose worker has not reported is left out).
    std::vector<ShadowCaster> CollectShadowCasters() const;
    // Rebuilds the lit flags and volumes of casters that moved or turned or whose light changed
    // (walls every frame).
    void UpdateShadowVolumes(const std::vector<ShadowCaster>& casters, const CVector3& light);
    void DrawShadowVolumes(const std::vector<ShadowCaster>& casters, bool groundOnly);
    // The casters' faces turned away from the light, as the last volumes were built (not the
    // ground's).
    void DrawDarkFaces(const std::vector<ShadowCaster>& casters);
    // Takes the worker out of the books; it must have finished. `now` deletes its thread object
    // at once, otherwise with the next frame (it may be delivering its own report).
    void RetireShadowWorker(CObject* furniture, bool now);
    void DeleteFinishedWorkers();
    void CloseShadowDialog();
    void RequestFrame();
    static void WaitForObjectWorkers(CObject* object);

    // Quality helpers.
    void FallBackToSpeed(const QString& problem);
    void ShowQualityNotice();
    bool LoadProgram(int slot, const char* vertexFile, const char* vertexName,
        const char* fragmentFile, const char* fragmentName);
    bool LoadShadowPrograms();
    bool LoadGBufferPrograms();
    // Draws the depths of the objects' opaque materials (what LightingPass shades) in the given
    // order, colour writes off, and keeps the objects of which some sample passed the depth test
    // (and the selected one). One of which none did lies behind those before it and would draw
    // nothing in that order. Leaves program 0 current and the depths in the frame buffer.
    std::vector<CObject*> KeepUnhiddenObjects(const std::vector<CObject*>& objects);
    bool CreateShadowMapFBOs(int sizeIndex);
    bool CreateReflectionFBO(int width, int height);
    bool CreateGBufferResources(int width, int height);
    void LoadNoiseTexture();
    void ReleaseQualityGL(bool contextCurrent);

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
    // One occlusion query per object of the depth pre-pass, kept from frame to frame.
    std::vector<GLuint> m_hiddenQueries;

    // Forward-path shadows.
    QPointer<QProgressDialog> m_pShadowDialog;
    int m_nShadowThreads = 0;
    bool m_bShadowThreadsStarted = false;
    // The time of day the kept volumes were built for; -1 before any.
    int m_nShadowTimeOfDay = -1;
    // The running worker of each furniture; an entry is the furniture's pending flag, set on the
    // GUI thread before the worker starts.
    std::map<CObject*, CalFurnitureShadowThread*> m_shadowWorkers;
    // Reported workers whose thread objects wait to be deleted.
    std::vector<CalFurnitureShadowThread*> m_finishedWorkers;
    // The light the kept volumes were built for.
    CVector3 m_shadowLight;
    bool m_bQuitHooked = false;

    // Quality path.
    std::unique_ptr<cShadowMapFBO> m_pShadowMapFBO;
    std::unique_ptr<cGaussianBlurFBO> m_pBlurFBO;
    CMatrix4 m_mInvViewLightView;
    CMatrix4 m_mLightProjTexCoord;
    float m_fLightFarClipZ = 0.0f;
    // The scene's clear count when the light volume was fitted.
    unsigned int m_nLightVolumeDesign = 0;
    CMatrix4 m_mLightView;
    CMatrix4 m_mLightProjection;
    std::unique_ptr<cShaderProgram> m_pPrograms[ProgramSlot::kCount];
    std::unique_ptr<cReflectionFBO> m_pReflectionFBO;
    CMatrix4 m_mRefTrans;
    std::unique_ptr<cGBufferFBO> m_pGBufferFBO;
    std::unique_ptr<cSSAOFBO> m_pSSAOFBO;
    GLuint m_uNoiseTexture = 0;
    unsigned int m_nNoiseWidth = 0;
    unsigned int m_nNoiseHeight = 0;
    bool m_bQualityUnavailable = false;
    // Asked for quality again after a failure: free what failed and try once more.
    bool m_bQualityRetry = false;
    QString m_qualityProblem;
    QPointer<QMessageBox> m_pQualityNotice;
};

extern CImidientlyRS g_imidientlyRS;
