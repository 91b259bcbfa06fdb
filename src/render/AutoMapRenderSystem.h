#pragma once

#include "core/FrameRequest.h"
#include "core/GL.h"
#include "core/Singleton.h"
#include "render/ContextBoundRelease.h"
#include "render/MapPicture.h"
#include "render/MapPictureArea.h"
#include "render/RenderSystem.h"

#include <QRect>

#include <cstddef>
#include <cstdint>
#include <vector>

class CScene;

// The small overview map drawn over the upper right corner of the GL view after the main picture,
// seen from the scene's overview camera: in the plan view it follows the plan camera, in the
// walk-through it is centred on the walker and shows a pulsing arrow where the walker stands and
// looks. One static instance, g_autoMapRenderSystem, exists before main.
class CAutoMapRenderSystem : public cSingleton<CAutoMapRenderSystem>, public CRenderSystem
{
public:
    // The map's left edge moves this far left while the right panel is pinned open.
    static constexpr int kPinnedPanelWidth = 220;

    CAutoMapRenderSystem();
    ~CAutoMapRenderSystem() override;

    static CAutoMapRenderSystem* GetInstance() { return GetSingletonPtr(); }

    // Begin, Draw and End with the view's context current; the scene must not be null.
    void Render(CScene* scene) override;
    // Render in two parts: the map without the walk-through arrow, then the arrow alone over a
    // map drawn before (its pulse is all that moves in a still walk-through).
    void RenderWithoutArrow(CScene* scene);
    void RenderArrow(CScene* scene);
    // The pulse in `steps` even steps, for pictures of the arrow kept per step: advances the
    // pulse's clock as a frame does and returns the step it is in (0 to steps - 1); the arrow of
    // a step is drawn alone by RenderArrowStep, without advancing the clock.
    int AdvanceArrowPulse(int steps);
    void RenderArrowStep(CScene* scene, int step, int steps);
    // Follows the user, sets the corner viewport and loads the overview camera's matrices.
    void Begin() override;
    // The home (without the ground floor and the ceilings) and, in the walk-through, the arrow.
    void Draw() override;
    // The frame line; restores everything Begin and Draw changed.
    void End() override;

    // The right panel's "always show" state; the map starts as if it were pinned.
    void SetPanelPinned(bool pinned)
    {
        if (pinned != m_bPanelPinned)
            RequestFrame();
        m_bPanelPinned = pinned;
    }
    bool IsPanelPinned() const { return m_bPanelPinned; }

    // The corner viewport of the last Begin, in GL convention (y from the bottom of the view).
    int GetViewportX() const { return m_nViewportX; }
    int GetViewportY() const { return m_nViewportY; }
    int GetViewportWidth() const { return m_nViewportWidth; }
    int GetViewportHeight() const { return m_nViewportHeight; }
    // The map's viewport for a view of width x height pixels.
    static QRect ViewportFor(int viewWidth, int viewHeight, bool panelPinned);

    // The arrow's opacity of the last frame drawn in the walk-through (0 to 1, one pulse a
    // second), and a restart of its pulse.
    float GetArrowAlpha() const { return m_fArrowAlpha; }
    // Whether the last frame drew the arrow, whose pulse goes on by itself.
    bool IsArrowPulsing() const { return m_bArrowDrawn; }
    void RestartArrowPulse();

    // How many frames and idle steps drew into the kept picture so far.
    long long GetPictureDrawCount() const { return m_nPictureDraws; }

    // After a change the kept picture is drawn in parts: the first frame draws what reaches into
    // the map, each later frame what the map needs of the rest and more of it up to this many
    // draws in all, and idle steps (ContinuePicture) the remainder. Drawing the whole design at
    // once stalled the first move after an edit for seconds.
    static constexpr int kPictureDrawsPerFrame = 64;
    static constexpr int kPictureDrawsPerIdleStep = 128;
    // Whether the kept picture still lacks parts of the design.
    bool HasPictureWork() const { return !m_pendingPieces.empty(); }
    // An idle step, with the view's context current and no frame being drawn: draws the next
    // parts into the kept picture (up to kPictureDrawsPerIdleStep draws) and nothing on screen.
    // False, drawing nothing, when there is nothing to do or the design or the map's view changed
    // since the picture was begun (the next frame then begins it again).
    bool ContinuePicture(CScene* scene);

    // Frees the map's GL objects in the context they were made in.
    void ReleaseGL();
    GLuint GetWhiteTexture() const { return m_nWhiteTexture; }

private:
    // What the home's picture shows: when any of it changes the picture is drawn again. Under a
    // plain orthographic projection the camera's sideways offset (the view's eye-space x and y
    // translation) is left out: the picture is laid at the offset instead.
    struct PictureKey
    {
        int width = 0;
        int height = 0;
        int samples = 0;
        bool multisample = false;
        bool movable = false;
        float view[16] = {};
        float projection[16] = {};
        unsigned int requests = 0;
        unsigned int clears = 0;
        std::uint64_t design = 0;
        std::uint64_t lighting = 0;
        bool operator==(const PictureKey& other) const;
    };
    PictureKey CurrentPictureKey() const;
    // A hash of what the map draws of the scene's objects; meshes of walls and other building
    // parts by their coordinates (they are rebuilt in place), furniture by its mesh and pose.
    std::uint64_t DesignHash() const;
    // A hash of the lights on now (their directions and colours), as the map lights the home.
    static std::uint64_t LightingHash();
    // The eye-space rectangle (under the loaded view) of everything the map draws.
    MapPictureArea::Rect DesignRect() const;
    // The home from the kept picture, begun again first when it is out of date and completed
    // where the map shows it; false when no picture can be kept (the home is then drawn
    // directly).
    bool DrawHomeFromPicture();
    // Begins the picture for the map's view now and leaves it bound for drawing. When it can be
    // moved it takes in as much of the design as its size allows, all of it still to be drawn
    // (m_pendingPieces); else it shows what the map shows, drawn at once.
    bool BeginPicture(const PictureKey& key);
    // Draws into the picture the pending pieces that reach into `needed` (in the picture's eye
    // space; none when null), then further ones, nearest to the map first, until `budget` draws
    // are made. inSteps: as DrawHome.
    void DrawPendingPieces(const MapPictureArea::Rect* needed, int budget, bool inSteps);
    // Puts back what Begin pushed.
    void RestoreState();

    void FreeGL(bool contextCurrent);
    void FollowUser();
    // forPicture: every drawn pixel opaque, so the picture's alpha is the home's coverage.
    // inSteps: waits for the driver every few draws, so that it never holds all of them.
    // pieces: only the scene's objects at these places of its list (in this order), without
    // culling; else every object the current matrices may show.
    void DrawHome(bool forPicture = false, bool inSteps = false,
        const std::vector<size_t>* pieces = nullptr);
    void DrawArrow();
    float AdvanceArrowPhase();

    GLuint m_nWhiteTexture = 0;
    bool m_bPanelPinned = true;
    bool m_bArrowDrawn = false;
    bool m_bDrawHome = true;
    bool m_bDrawArrow = true;
    int m_nViewportX = 0;
    int m_nViewportY = 0;
    int m_nViewportWidth = 0;
    int m_nViewportHeight = 0;

    float m_fArrowPhase = 0.0f;
    unsigned int m_nArrowClock = 0;
    bool m_bArrowClockStarted = false;
    float m_fArrowAlpha = 0.0f;
    // The opacity RenderArrowStep draws with, below 0 otherwise.
    float m_fStepArrowAlpha = -1.0f;
    bool m_bBegun = false;
    CMapPicture m_picture;
    PictureKey m_pictureKey;
    // What the picture covers and where the design lies in it, in the eye space of the view it
    // was drawn with, and that view's sideways translation.
    MapPictureArea::Picture m_pictureArea;
    MapPictureArea::Rect m_pictureDesign;
    float m_pictureOffset[2] = {};
    // The matrices the picture is drawn with, kept for the parts drawn after the camera moved.
    float m_pictureView[16] = {};
    float m_pictureProjection[16] = {};
    // A part of the design not yet in the picture: an object at this place of the scene's list
    // (the same list while the picture's key holds), where it lies in the picture's eye space,
    // and how many draws it takes.
    struct PendingPiece
    {
        size_t index = 0;
        MapPictureArea::Rect rect;
        int draws = 0;
    };
    std::vector<PendingPiece> m_pendingPieces;
    // The picture is bound for drawing (between BeginPicture and the end of its drawing).
    bool m_bDrawingPicture = false;
    // Begin for an idle step: the view's framebuffer is left alone.
    bool m_bIdleStep = false;
    long long m_nPictureDraws = 0;
    CContextBoundRelease m_contextRelease;
};

extern CAutoMapRenderSystem g_autoMapRenderSystem;
