#pragma once

// The edit controller of the 3D view: one process-wide object that receives the view's mouse and
// key events, keeps the state of the edit in progress, draws the edit overlays every frame and
// turns gestures into changes of the document.
//
// Mouse handlers never change the walls: they record a world point and a pending action (with
// the event's keyboard modifiers); the next frame's Draw, called inside the view's paint pass with
// its context current, carries the action out.

#include "building/BasePanel.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "core/BoundingBox1.h"
#include "core/FrameRequest.h"
#include "core/PlanPoint.h"
#include "core/Singleton.h"
#include "core/Vector.h"
#include "editing/FrameDepth.h"
#include "editing/TextTexture.h"

#include <QPoint>
#include <QString>
#include <Qt>

#include <memory>
#include <vector>

class CHomeObject;
class CRoom;
class QKeyEvent;
class QMouseEvent;
class QOpenGLContext;
class QOpenGLWidget;
class WMDialog;

// Masks of the kinds of plan element a pick draws (DrawByFlags).
namespace PickMask {
constexpr unsigned kFloors = 0x1;
constexpr unsigned kRooms = 0x2;
constexpr unsigned kWalls = 0x4;
constexpr unsigned kFurniture = 0x10;
constexpr unsigned kWindows = 0x20;
constexpr unsigned kDoors = 0x40;
constexpr unsigned kGround = 0x100;
} // namespace PickMask

class CTeminator : public cSingleton<CTeminator>
{
public:
    // The deepest name path a pick records (class, subtype, wall, opening).
    static constexpr int kMaxPickNames = 8;
    // Selection buffer of a pick; a pick that overflows it is repeated with a larger one.
    static constexpr int kPickBufferSize = 512;
    static constexpr int kMaxPickBufferSize = 1 << 16;
    static constexpr double kSnapRadius = 60.0;
    // Under this many units a drag has no direction to snap along.
    static constexpr double kMinSnapDirection = 1.0;
    static constexpr int kPanelSize = 100000;
    static constexpr int kDefaultFloorIndex = 999;

    CTeminator();
    ~CTeminator();

    static CTeminator* GetInstance() { return GetSingletonPtr(); }

    void SetWindow(QOpenGLWidget* window);
    QOpenGLWidget* GetWindow() const { return m_pWindow; }
    // The view is going away: forget it and free the GL objects made in its context (which must
    // be current).
    void DetachWindow(QOpenGLWidget* window);

    // --- input (window positions in logical pixels; true when consumed) -----------------------
    bool mousePressEvent(QMouseEvent* event);
    bool mouseMoveEvent(QMouseEvent* event);
    bool mouseReleaseEvent(QMouseEvent* event);
    bool mouseDoubleClickEvent(QMouseEvent* event);
    bool keyPressEvent(QKeyEvent* event);

    // Once per frame inside the view's paint pass: overlays and the recorded wall actions.
    void Draw(QOpenGLWidget* widget);
    // After the frame's main pass: its depth, left in the view's framebuffer, serves the picks
    // until the next frame.
    void FrameDrawn() { m_depthReader.FrameDrawn(); }

    // --- wall drawing -------------------------------------------------------------------------
    void EnableDrawWall(bool on);
    void FinishDrawWall() { EnableDrawWall(false); }
    // Removes the wall the last finished gesture created (then the one before, ...), as long as
    // it is still in the document; walls drawn earlier or loaded are never touched.
    void CancelDrawWall();
    bool IsDrawWallEnabled() const { return m_nDrawWall == 1; }

    // --- view modes ---------------------------------------------------------------------------
    void SetMode(int mode);
    int GetMode() const { return m_nViewMode; }
    bool IsGroundShown() const { return m_bGroundShown; }
    void ResetDrawing();
    void ResetDrawing3D();
    void ResetDrawingWalk();
    void ClearEditState();

    // --- picking (framebuffer pixels, y from the top; the view's context is made current) ------
    // Names of the nearest hit into names (at most kMaxPickNames) and, when point is given, the
    // world point under the pixel from the last frame's depth. The name count, or -1.
    int PickAt(int x, int y, int* names, CVector3* point, unsigned mask);
    int PickGroundPoint(int x, int y, CVector3& point);
    int PickWall(int x, int y, CVector3& point);
    int PickFloor(int x, int y, CVector3& point);
    bool IsSelectedOpeningAt(int x, int y);
    int PickFloorPoint(int x, int y, CVector3& point);
    int FindHitWallFace(CWall* wall, const CVector3& point, CVector3& hit) const;
    bool ProjectEyeRayOnWall(CPlanPoint& planPoint, int wallIndex, const CVector3& point) const;
    void UpdateSelectionBox(CHomeObject* object);
    const CBoundingBox1& GetSelectionBox() const { return m_selectionBox; }
    const CVertex3& GetWallBoxCorner(int index) const { return m_wallBox[index]; }
    void SetFloorPickMode(int mode) { m_nFloorPickMode = mode; }

    // --- background drawing -------------------------------------------------------------------
    void SetBackgroundFile(const QString& path)
    {
        m_strBackgroundFile = path;
        RequestFrame();
    }
    QString GetBackgroundFile() const { return m_strBackgroundFile; }
    void LoadUnderlayPicture();
    void SetUnderlayHidden(bool hidden)
    {
        m_bUnderlayHidden = hidden;
        RequestFrame();
    }
    bool IsUnderlayHidden() const { return m_bUnderlayHidden; }
    void SetUnderlayScale(double scale)
    {
        m_dUnderlayScale = scale;
        RequestFrame();
    }
    double GetUnderlayScale() const { return m_dUnderlayScale; }
    void SetUnderlayOffset(int x, int z)
    {
        m_ptUnderlayOffset = QPoint(x, z);
        RequestFrame();
    }
    QPoint GetUnderlayOffset() const { return m_ptUnderlayOffset; }
    CBasePanel& GetBasePanel() { return m_basePanel; }

    // --- openings and wall editing -------------------------------------------------------------
    void SetOpeningToPlace(int classCode, int subType, const QString& modelPath);
    // Puts the opening to place into the wall under the window point (logical pixels) of a drop:
    // the plan point in plan view, the eye ray's crossing with the wall's centre line in 3D.
    // The rooms are found again and every mesh rebuilt. Returns the opening placed, null when
    // none was.
    CWallOpening* PlaceOpeningAt(int x, int y);
    bool IsOpeningDragArmed() const { return m_bOpeningDrag; }

    // The wall dialog's changes, on the wall it was opened for (see WallEdits).
    void ChangeWallLength(int length);
    void ChangeWallWidth(int width, bool allWalls);
    void ChangeWallHeight(int height, bool allWalls);
    // The wall the dialog edits while it runs; null otherwise.
    CWall* GetDialogWall() const { return m_pDialogWall; }
    void SetDialogWall(CWall* wall) { m_pDialogWall = wall; }
    // The dialog while it runs, else null.
    WMDialog* GetWallDialog() const { return m_pWallDialog; }

    // --- state the tests and the wall bar read ------------------------------------------------
    CWall* GetSnapWall() const { return m_pSnapWall; }
    CPlanPoint GetSnapPoint() const { return m_ptSnap; }
    CPlanPoint GetCursor() const { return m_ptCursor; }
    const CWall& GetTemplateWall() const { return *m_pTemplateWall; }
    bool HasPendingWallAction() const
    {
        return m_bPressPending || m_bRubberBand || m_bReleasePending;
    }
    int SetLastMousePoint(int x, int y);

    // The wall list changed outside the controller (a load, a dialog): forget every pointer into
    // it. The controller's own changes call it too.
    void OnWallsChanged();

    // Snap search on the document's walls (hover without a direction, rubber band with one).
    void FindSnapPoint(const CPlanPoint& p, const double* direction);
    // Turns the band end onto the snap wall along the nearest axis within 5 degrees.
    void AlignEndToSnapWall(const CPlanPoint& start, CPlanPoint& end);

private:
    struct RecordedPoint
    {
        CVector3 world;
        Qt::KeyboardModifiers modifiers;
    };

    bool OnLeftPress(const QMouseEvent& event);
    bool OnLeftDrag(const QMouseEvent& event);
    bool OnLeftRelease(const QMouseEvent& event);
    bool OnHover(const QMouseEvent& event);
    bool OnSelectionPress(int x, int y);
    // A left drag that slides the selected door or window (framebuffer point).
    bool OnOpeningDrag(int x, int y);
    // Ends an opening drag: when it moved the opening, the rooms are found again.
    void FinishOpeningDrag();
    bool IsDrawingWalls() const { return m_nViewMode == 0 && m_nDrawWall == 1; }
    QPoint FramebufferPoint(const QMouseEvent& event) const;
    void SetMouseTracking(bool on);
    void ShowWallFloatBar(int x, int y, bool show);

    void BeginWall(const CVector3& point);
    // Snap, alignment or angle steps of the band end; returns the end.
    CPlanPoint StepBandEnd(const CVector3& point, Qt::KeyboardModifiers modifiers);
    void UpdateRubberBand(const CVector3& point, Qt::KeyboardModifiers modifiers);
    void FinishWall(const CVector3& point, Qt::KeyboardModifiers modifiers);
    bool IsDocumentWall(const CWall* wall) const;
    // No snap wall or point, and none from a hover.
    void ForgetSnap();

    void DrawByFlags(unsigned mask);
    void DrawWallsForPick();
    void DrawDoorsForPick();
    void DrawWindowsForPick();
    void DrawFloorsForPick();
    void DrawRoomsForPick();
    void DrawFurnitureForPick();
    void LoadCameraMatrices();

    // Overlays.
    void DrawWallTops() const;
    void DrawWallLabel(CWall& wall);
    void DrawRubberBandLength();
    void DrawCursorDistances();
    bool FindWallAlongRay(CPlanPoint& hit, const CPlanPoint& origin, int dx, int dz) const;
    void DrawDistance(int x1, int z1, int x2, int z2);
    void DrawSnapHighlight();
    void DrawOpeningSymbols();
    void ReleaseLabelTexture();

    void ShowGround();
    void HideGround();
    void MakeWindowCurrent();
    void DrawWallBox() const;

    CWall* m_pSnapWall = nullptr;
    CPlanPoint m_ptSnap;
    // The snap wall and point are a hover's search on the walls as they are now.
    bool m_bHoverSnap = false;
    CWall* m_pDialogWall = nullptr;
    WMDialog* m_pWallDialog = nullptr;
    CWallDoor m_templateDoor;
    CWallWindow m_templateWindow;
    bool m_bUnderlayHidden = false;
    int m_nOpeningClass = 11115;
    int m_nOpeningSubType = 13;
    QString m_strOpeningModel;
    QOpenGLWidget* m_pWindow = nullptr;
    CBasePanel m_basePanel;
    int m_nViewMode = 0;
    int m_nDrawWall = 0;
    CBoundingBox1 m_selectionBox;
    // The selected wall's box: the label quad at the floor and above the wall top.
    CVertex3 m_wallBox[8];
    QPoint m_ptLastMouse;
    bool m_bPressPending = false;
    bool m_bRubberBand = false;
    bool m_bReleasePending = false;
    RecordedPoint m_press;
    RecordedPoint m_drag;
    // The rubber band; new walls are copies of it. Made before main, so it takes no wall id.
    std::unique_ptr<CWall> m_pTemplateWall;
    bool m_bOpeningDrag = false;
    // The armed drag has moved its opening since the press.
    bool m_bOpeningMoved = false;
    bool m_bLeftDown = false;
    bool m_bRightDown = false;
    CPlanPoint m_ptCursor;
    double m_dUnderlayScale = 0.0;
    QPoint m_ptUnderlayOffset;
    int m_nFloorPickMode = 0;
    QString m_strBackgroundFile;
    bool m_bGroundShown = false;

    // Walls the drawing gestures created, newest last, with their ids (a freed address may be
    // reused by a later wall).
    struct CreatedWall
    {
        const CWall* wall;
        int id;
    };
    std::vector<CreatedWall> m_createdWalls;

    // The selected wall's label texture and what it shows.
    struct LabelCache
    {
        const CWall* wall = nullptr;
        double length = 0.0;
        double halfThickness = 0.0;
        GLuint texture = 0;
        QOpenGLContext* context = nullptr;
    };
    LabelCache m_label;
    CTextTextureCache m_textCache;
    CFrameDepthReader m_depthReader;
};

extern CTeminator g_teminator;
