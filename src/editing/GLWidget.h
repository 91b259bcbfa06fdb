#pragma once

// The one OpenGL view of the design: plan view, orbit view and walk-through, the scene's current
// camera deciding which. It sets GL up, draws one frame after another and hands every mouse and
// key event along a fixed chain: overview camera, edit controller, object picker, current camera.

#include "core/GL.h"
#include "core/MaterialInfo.h"
#include "editing/FrameRegionCopy.h"
#include "editing/FrameRegionReader.h"
#include "editing/MapCornerWindow.h"

// Qt's GL widget header warns when it follows GLEW's; this file never uses QOpenGLFunctions.
#pragma push_macro("__GLEW_H__")
#undef __GLEW_H__
#include <QOpenGLWidget>
#pragma pop_macro("__GLEW_H__")

#include "core/MaterialInfo.h"
#include "editing/SurfaceMaterials.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CFurniture;
class SpliceShape;
class TextureFloatUI;
struct RoomEvent;
struct WallEvent;
class CRenderSystem;
class DownloadControl;
class DroppedModelPreparation;
class HouseTmplDownload;
class QDownloadProgressDialog;
class QThread;
class MyFloatUI;
class MyFloatUI2;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFocusEvent;
class QHideEvent;
class QKeyEvent;
class QMouseEvent;
class QTimer;
class QWheelEvent;

// Signals carry the furniture by pointer; the view needs nothing of its type.
Q_DECLARE_OPAQUE_POINTER(CFurniture*)
Q_DECLARE_OPAQUE_POINTER(RoomEvent*)

class GLWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    // The main view asks for this many samples; the driver may give fewer.
    static constexpr int kDefaultSamples = 8;

    explicit GLWidget(QWidget* parent = nullptr);
    ~GLWidget() override;

    // The one view, or null when none exists.
    static GLWidget* GetInstance() { return _instance; }

    // The finish/cancel bar of wall drawing beside the window point, or hidden. The bar itself is
    // plugged in through SetWallFloatBarHandler; the last request is kept for whoever asks.
    void showWallFloatUi(int x, int y, bool show);
    using WallFloatBarHandler = std::function<void(int x, int y, bool show)>;
    void SetWallFloatBarHandler(WallFloatBarHandler handler);
    bool IsWallFloatBarRequested() const { return m_bWallFloatBarShown; }
    QPoint GetWallFloatBarPoint() const { return m_ptWallFloatBar; }

    // Anti-aliasing of the frames: the view's samples are fixed when it is made, so off draws
    // with one sample per pixel and on with all the view has. On at first.
    void SetAntiAliasing(bool on);
    bool IsAntiAliasing() const { return m_bAntiAliasing; }

    // 1 when the last press that reached the object picker picked an object.
    int IsObjectPicked() const { return m_bObjectPicked; }
    CRenderSystem* GetRenderSystem() const { return m_pRenderSystem; }

    // Window point of an event in the GL framebuffer's pixels (device pixel ratio applied).
    QPoint ToFramebufferPoint(const QPointF& logical) const;

    // The floating bar beside a selected object and the bar of wall drawing (children).
    MyFloatUI* GetFloatUI() const { return m_pFloatUI; }
    MyFloatUI2* GetFloatUI2() const { return m_pFloatUI2; }

    // Frames drawn so far (the tests pump frames and count them), and of those the frames that
    // redrew only the walk-through arrow of the corner map for its pulse.
    long long GetFrameCount() const { return m_nFrameCount; }
    long long GetArrowOnlyFrameCount() const { return m_nArrowOnlyFrameCount; }
    // Steps of the arrow's pulse shown so far: its frames, and its pictures shown in the map
    // corner's own window, which draw no frame of the view.
    long long GetArrowStepCount() const { return m_nArrowOnlyFrameCount + m_nCornerStepCount; }
    // The map corner's own window while it exists (it is shown only in a still walk-through).
    const CMapCornerWindow* GetMapCornerWindow() const { return m_pMapCorner.data(); }

    // The view draws a frame when asked and keeps drawing only while something moves. Changes
    // made elsewhere ask through RequestFrame() (core/FrameRequest.h), which lands here; input
    // to the view asks by itself. Ask this way rather than through update(): a bare update() in
    // a still walk-through may be drawn as one of the arrow's frames, which redraw the arrow only.
    void ScheduleFrame();
    // Whether frames go on without being asked: a camera moved by held keys, the walk-through
    // arrow's pulse, or a ContinuousFrames held somewhere.
    bool IsAnimating() const;
    // Whether a whole frame has been asked for (a change, input) and not drawn yet.
    bool IsFrameAsked() const { return m_bFullFrameWanted || m_bInputSinceFrame; }
    // Whether any frame is still to come: asked for, or timed for something that moves.
    bool IsFramePending() const;

    // --- catalogue drops (GLWidgetDrop.cpp) ---------------------------------------------------
    // How a failed item download is told to the user (title, text): an information box with the
    // single button "Yes" unless replaced.
    using DropMessagePresenter = std::function<void(const QString& title, const QString& text)>;
    void SetDropMessagePresenter(DropMessagePresenter presenter);
    // The item download of the last drop while it runs, and its progress dialog.
    DownloadControl* GetDownloadControl() const { return m_pDownloadControl; }
    QDownloadProgressDialog* GetDownloadDialog() const { return m_pDownloadDialog; }
    // Places the downloaded item of the last drop at the drop point by its category word: a door
    // or window into the wall under the point, furniture onto the floor under it; a floor board,
    // tile or wall paper becomes the current material with its texture made. What is placed
    // enters the furniture bill; what could not be placed does not. Returns 0.
    int placeDroppedItem(const QString& category, const QString& path);

    // --- materials on floors and walls (GLWidgetMaterials.cpp) ---------------------------------
    // Lays the records on the room floor or the run of wall sides under the window point; the
    // records' counts and amounts are scaled in place. 1 when laid, 0 when the point names no
    // floor or wall side (said in the error box), -1 when nothing is there.
    int applyMaterialAtPoint(
        QList<MaterialInfo>& items, const QPoint& windowPoint, const SurfaceTexture& texture);
    // Lays the records on the floor or the run of wall sides the target names, as a drop or a
    // paste there does; false (nothing changed) when the document has no such surface.
    bool applyMaterialToTarget(
        QList<MaterialInfo>& items, const SurfaceTarget& target, const SurfaceTexture& texture);
    // The texture of a catalogue picture, processed for the record's category.
    SurfaceTexture pictureTexture(const MaterialInfo& item);
    // The texture of a tile pattern (made once per pattern and kept while the view lives).
    SurfaceTexture patternTexture(const SpliceShape& shape);
    // The texture bar over a textured surface at the window point; the pick count.
    int showTextureFloatUiAt(const QPoint& windowPoint);
    TextureFloatUI* GetTextureFloatUI() const { return m_pTextureFloatUI; }
    // Where the error box's texts go (a warning box by default; tests catch them).
    using ErrorPresenter = std::function<void(const QString& text)>;
    void SetErrorPresenter(ErrorPresenter presenter) { m_errorPresenter = std::move(presenter); }

signals:
    // Wall drawing was finished from the wall-drawing bar.
    void UncheckedDrawWallBtn();
    // Every press that reaches the object picker: its selection, or null.
    void someFurnitureSelected(CFurniture* pFur);
    void DeleteTexture();
    // A downloaded house template: the path the main window opens.
    void openHouseTmp(QString path);
    // The plain text of every text drop (a catalogue item id or a house-template address) and the
    // window point it was dropped at. The view downloads items itself; a house-template address is
    // for the template download.
    void textDropped(QString text, QPoint windowPoint);
    // A dropped item's download has ended: placed, refused, failed (after its message) or
    // cancelled.
    void itemDropHandled(QString id);
    // The parameters button of the object bar for a selected furniture: the model-setting dialog
    // belongs to the application shell, which opens it for this furniture.
    void modelParameterRequested(CFurniture* pFur);
    // The corner map switched the scene's view mode (the edit controller has been told).
    void viewModeChanged(int viewMode);

public slots:
    // Copies the selected furniture 20 further along x and z, with its bill items.
    void copySelectObject();
    // Deletes the selected furniture from the document, the scene and the bill.
    void deleteSelectObject();
    void setModelParameter();
    void changeWallLength(int length);
    void changeWallWidth(int width, bool bChangeAll);
    void changeWallHeight(int height, bool bChangeAll);
    void DoSetTexture() { }
    void DoDeleteTexture() { }
    void finishDrawWall();
    void cancelDrawWall();
    void hideFloatUi();
    // Hides the object bar, the texture bar with its tile-laying dialog (the dialog goes without
    // laying anything) and the wall bar: after a view switch or a document clear each would stand
    // beside what is no longer drawn there, and its buttons would act on an object, a surface or
    // walls out of sight or gone.
    void hideViewBars();
    void UpdateWidgetGL();
    // Announces a text drop through textDropped.
    void OnTextDropped(const QString& text, const QPoint& windowPoint);
    // Progress of the item download: kind 1 (the description) moves the dialog's first bar,
    // kind 2 (the package) its second.
    void UpdateDownloadProgressDialog(qint64 kind, qint64 done, qint64 total);
    // The item download's result: "0" or "-1" for a failed description or package, else the
    // category word; the main file's path; the item record.
    void eventTranslate(QString code, QString path, MaterialInfo* info);
    // The progress dialog was closed before the result: the download stops and its files go.
    void downloadExit();
    // A house template was downloaded and unpacked: the main window opens it.
    void OnDownloadSucceedHouseTmp(QString path);
    void downloadHouseTmplTerminate();
    // Lays the tile pattern the tile-laying dialog chose on the texture bar's surface.
    void createTexture();
    void ReadJason(MaterialInfo& materialInfo, QString path);
    void showErrorInfo(QString text);
    // Wall-side and floor materials of a project being opened (side 1 first).
    void OnWallPaperLoadFinished(WallEvent** sides);
    void OnFloorLoadFinished(RoomEvent* floor);
    void OnRoomWallPaperLoadFinished(RoomEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    // No frame while a FrameHold exists; the last hold asks for the frame left out.
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Widgets that come over the map corner clip its window at once.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The multisample pass of a frame: main render system, edit controller, overview map.
    void drawOverlay(QOpenGLWidget* widget);

private:
    static GLWidget* _instance;

    // Starts the download of a dropped item id with its progress dialog (after the drop returned).
    void startItemDownload(const QString& id);
    // Starts the download of a dropped house-template address (after the drop returned).
    void startHouseTemplateDownload(const QString& address);
    // The running item download, no longer reporting to the view; null when none runs.
    DownloadControl* takeItemDownload();
    // Stops the item download thread and lets it go.
    void stopItemDownload();
    // A download still running when the view goes: stopped, its files removed.
    void cancelItemDownloadOnClose();
    void showDropMessage(const QString& text);
    // What a drop that comes while an item downloads tells the user.
    static QString BusyDropText();
    bool placeDroppedOpening(const QString& category, const QString& path);
    bool placeDroppedFurniture(const QString& path);
    void prepareDroppedMaterial(const QString& category);
    void setupMaterials();
    void releaseMaterials();
    void pasteMaterialAt(const QPoint& windowPoint);
    SurfaceTexture projectMaterialTexture(
        const QList<MaterialInfo>& items, const QList<int>& present, int patternCode);

    void ReportContextProfileOnce();
    // A frame for input, and one more after it when the edit controller has a wall action
    // recorded: it carries it out after the scene is drawn, so it shows in the frame that follows.
    void ScheduleInputFrame();
    // Whether the arrow's pulse is all that moves: its frames redraw the arrow alone.
    bool OnlyTheArrowMoves() const;
    // The corner map's rectangle in the framebuffer (y from the bottom).
    QRect MapRegion() const;
    // The map corner in the view's logical pixels (y from the top).
    QRect MapRect() const;
    // One step of the arrow's pulse shown in the map corner's own window instead of a frame of
    // the view; false when it cannot be (the view or the corner not in sight, no kept map).
    bool ShowArrowStepInCorner(int stepsPerPulse);
    void HideMapCorner();
    // Clips the corner's window to what the widgets over the view leave in sight.
    void ClipMapCorner();
    // One idle step of the corner map's picture, when no frame is coming and nothing moves; the
    // next one follows while the picture lacks parts.
    void ContinueMapPicture();

    CRenderSystem* m_pRenderSystem = nullptr;
    MyFloatUI* m_pFloatUI = nullptr;
    MyFloatUI2* m_pFloatUI2 = nullptr;
    int m_bObjectPicked = 0;
    WallFloatBarHandler m_wallFloatBarHandler;
    bool m_bWallFloatBarShown = false;
    QPoint m_ptWallFloatBar;
    bool m_bProfileReported = false;
    bool m_bAntiAliasing = true;
    long long m_nFrameCount = 0;

    // The last drop: its point (window coordinates), the event while dropEvent runs, the item id.
    QPoint m_ptDrop;
    QDropEvent* m_pDropEvent = nullptr;
    QString m_strModelId;
    DownloadControl* m_pDownloadControl = nullptr;
    HouseTmplDownload* m_pHouseTmplDownload = nullptr;
    QDownloadProgressDialog* m_pDownloadDialog = nullptr;
    // The running download's model, read ahead on its thread.
    std::shared_ptr<DroppedModelPreparation> m_dropPreparation;
    // The record of the item being placed.
    MaterialInfo m_materialInfo;
    DropMessagePresenter m_dropMessagePresenter;
    bool m_bInputSinceFrame = false;
    long long m_nArrowOnlyFrameCount = 0;
    // Set by every request but the arrow's pulse: the next frame draws everything.
    bool m_bFullFrameWanted = true;
    bool m_bArrowOnlyFrame = false;
    // The frame timer fired and its frame has not been drawn yet.
    bool m_bTimedFramePending = false;
    // The corner map without the arrow as the last full frame drew it (walk-through only).
    CFrameRegionCopy m_mapPicture;
    // The map corner with the arrow of the pulse's step, read back for the corner's window.
    CFrameRegionReader m_mapCornerReader;
    // The corner's picture per step of the pulse, drawn since the last frame (null: not yet).
    std::vector<QImage> m_arrowStepPictures;
    // A child of the top-level window: it goes with that window when it goes first.
    QPointer<CMapCornerWindow> m_pMapCorner;
    // Widgets watched because they can come over the map corner.
    QList<QPointer<QWidget>> m_mapCoverers;
    long long m_nCornerStepCount = 0;
    // A frame of the view was drawn since the corner's window was shown: once it is on screen
    // the window goes, the frame shows the map itself.
    bool m_bFrameOverCorner = false;
    // Paces frames while animating, at most one per display refresh.
    QTimer* m_pFrameTimer = nullptr;
    // Completes the corner map's picture once the view has stood still a moment after a frame.
    QTimer* m_pMapPictureTimer = nullptr;
    QElapsedTimer m_frameClock;
    TextureFloatUI* m_pTextureFloatUI = nullptr;
    ErrorPresenter m_errorPresenter;
    // Pattern textures by pattern, GL names owned by the view.
    std::map<QString, SurfaceTexture> m_patternTextures;
};
