#pragma once

#include "building/WallJoining.h"
#include "core/Material3D.h"
#include "core/MaterialInfo.h"
#include "core/MaterialList.h"
#include "core/SpliceShape.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

class CCeiling;
class CFloor;
class CFurniture;
class CHomeObject;
class CObject;
class CRgn;
class CRoom;
class CTexture;
class CWall;
class QObject;
class QWidget;

// The document: walls, rooms with their floors and ceilings, doors and windows (owned by their
// walls), furniture, the selection, the two bills of materials and the values the editing code
// keeps between actions. One instance, made by the main window and reached through
// g_pDataModel. Changed on the GUI thread only.
//
// Ownership: walls, rooms, furniture and the room surfaces (floors and ceilings) belong to the
// document; doors and windows belong to their walls. The scene only lists them.
class CDataModel : public IWallSplitHooks
{
public:
    CDataModel();
    ~CDataModel() override;

    CDataModel(const CDataModel&) = delete;
    CDataModel& operator=(const CDataModel&) = delete;

    // Back to an empty document: every object destroyed and out of the scene, both bills empty,
    // model reference counts and the texture cache reset, the default texture let go, the wall
    // ids restarting at 1, and every clear listener told.
    void Clear();

    // Relates doors and windows to the rooms on their two sides, refreshes each room's wall
    // stretches and ceiling height, then RebuildRoomSurfaces and RemeasureWallSides.
    void UpdateRooms();
    // Measures the records of every papered or tiled wall side for the wall as it stands, as a
    // reopened project measures them, and moves the surface-materials bill by the difference: a
    // wall whose height or length changed bills what the same design bills after a reopen.
    void RemeasureWallSides();
    // The same for the two sides of one wall.
    void RemeasureWallSides(CWall& wall);
    // Gives every room a floor and a ceiling. A surface whose region is unchanged survives; a new
    // surface lying inside an old one takes over the old one's material and catalogue items.
    // Surfaces no room uses any more leave the scene and the bill and are destroyed.
    void RebuildRoomSurfaces();
    // -1 apart, 1 equal, 0 second inside first, -2 first inside second, -3 overlapping in part.
    static int CompareRoomRegions(const CRgn& first, const CRgn& second);

    // The rooms on the opening's two sides (the first room holding a point one wall thickness
    // off its plan position on each side); an opening facing no room on a side is listed among
    // the openings in no room (once).
    void AssignOpeningRooms(CHomeObject* opening);
    void RemoveOpeningFromRooms(CHomeObject* opening);
    void RemoveFurnitureFromRoom(CFurniture* furniture);
    // Enters the furniture in the room holding its plan position, or among the furniture in no
    // room, and records its room.
    void AssignFurnitureRoom(CFurniture* furniture);

    // Deletes the selected wall (with its openings, squaring the ends of the walls joined to it)
    // or the selected door or window. Anything else is left alone. A selection the document does
    // not hold is cleared.
    void DeleteSelectedObject();
    // Takes the wall out of the list and the scene and destroys it with its openings (their
    // items leave the objects bill). 0 when found, else the wall count.
    int RemoveWall(CWall* wall);

    // The cached texture of the path becomes the default texture (the ceiling's texture).
    void SetDefaultTexture(const QString& path);
    void ReleaseDefaultTexture();
    const QString& GetDefaultTexturePath() const { return m_szDefaultTexture; }
    CTexture* GetDefaultTexture() const { return m_pDefaultTexture; }

    // --- walls -----------------------------------------------------------------------------------

    // Appends a wall (the document owns it) and lists it in the scene.
    void AddWall(CWall* wall);
    std::vector<CWall*>& GetWalls() { return m_aWall; }
    const std::vector<CWall*>& GetWalls() const { return m_aWall; }
    // The next wall id (1, 2, ... after Clear); the wall constructors ask for it.
    int NextWallId() { return ++m_nWallIdCounter; }

    // --- furniture -------------------------------------------------------------------------------

    // Appends furniture (the document owns it), enters it in its room and lists it in the scene.
    void AddFurniture(CFurniture* furniture);
    // Takes the furniture out of the document, its room and the scene, and its items out of the
    // objects bill; the scene lets its shared model go with the last of that model. The caller
    // gets nothing back: the furniture is gone.
    void DeleteFurniture(CFurniture* furniture);
    std::list<CFurniture*>& GetFurniture() { return m_lstFurniture; }
    const std::list<CFurniture*>& GetFurniture() const { return m_lstFurniture; }
    std::list<CFurniture*>& GetFurnitureInNoRoom() { return m_lstFurnitureNoRoom; }
    std::vector<CHomeObject*>& GetOpeningsInNoRoom() { return m_aOpeningNoRoom; }

    // --- rooms and surfaces ----------------------------------------------------------------------

    std::vector<CRoom*>& GetRooms() { return m_aRoom; }
    const std::vector<CRoom*>& GetRooms() const { return m_aRoom; }
    const std::vector<CFloor*>& GetRoomFloors() const { return m_aRoomFloor; }
    const std::vector<CCeiling*>& GetRoomCeilings() const { return m_aRoomCeiling; }
    const std::vector<CFloor*>& GetSceneFloors() const { return m_aSceneFloor; }
    const std::vector<CCeiling*>& GetSceneCeilings() const { return m_aSceneCeiling; }
    // The ground surface the edit controller shows while walls are drawn.
    CFloor* GetDefaultFloor() const { return m_pDefaultFloor.get(); }

    // --- selection and view state ----------------------------------------------------------------

    CHomeObject* GetSelectObject() const { return m_pSelectObject; }
    void SelectObject(CHomeObject* object) { m_pSelectObject = object; }

    // True only in the walk-through view; the render paths read it.
    bool IsWalkThrough() const { return m_bWalkThrough; }
    void SetWalkThrough(bool on) { m_bWalkThrough = on; }

    const QString& GetProjectPath() const { return m_szProjectPath; }
    void SetProjectPath(const QString& path) { m_szProjectPath = path; }
    void GetViewCentre(double& x, double& z) const
    {
        x = m_dViewCentreX;
        z = m_dViewCentreZ;
    }
    void SetViewCentre(double x, double z)
    {
        m_dViewCentreX = x;
        m_dViewCentreZ = z;
    }

    // The catalogue item being placed or downloaded.
    MaterialInfo& GetCurrentItem() { return m_currentItem; }
    const MaterialInfo& GetCurrentItem() const { return m_currentItem; }

    QWidget* GetMainWindow() const { return m_pMainWindow; }
    void SetMainWindow(QWidget* window) { m_pMainWindow = window; }

    // Views RefreshOtherViews repaints through their update slot (none are registered by the
    // application).
    void AddView(QObject* view);
    void RemoveView(QObject* view);
    // Repaints every registered view other than the one given.
    void RefreshOtherViews(QObject* except);

    // Told at the end of every Clear (the view resets its picker and closes its texture bar, the
    // shell empties the catalogue object records, ...).
    using ClearListener = std::function<void()>;
    void AddClearListener(ClearListener listener);
    // The same, unless a listener was added under this key before: a subsystem that watches every
    // document it meets listens once per document, also at an address an earlier one had.
    void AddClearListener(const void* key, ClearListener listener);

    // --- overlap tests ---------------------------------------------------------------------------

    // Whether the object's footprint meets that of any other wall.
    bool OverlapsAnyWall(const CHomeObject& object) const;
    // Whether the object's footprint meets that of other furniture whose height range
    // [elevation, elevation + height] meets [bottom, top].
    bool OverlapsAnyFurniture(const CHomeObject& object, double bottom, double top) const;

    // --- values the editing code keeps between actions -------------------------------------------

    CMaterialList m_materialList; // floors, ceilings and wall sides (tiles, floor boards, paper)
    CMaterialList m_furnitureList; // doors, windows and furniture
    // Furniture read from a project without its model, each element as read: written back on
    // save so a later open can still fetch the model. Emptied by Clear.
    QList<QByteArray> m_keptFurnitureRecords;
    MATERIAL3D m_matDefault1;
    MATERIAL3D m_matDefault2;
    unsigned int m_nCopiedTexture = 0; // GL name of the copied surface material
    QList<MaterialInfo> m_copiedItems;
    double m_dCopiedAngle = 0.0;
    double m_dCopiedTileWidth = 0.0;
    double m_dCopiedTileHeight = 0.0;
    QString m_szCopiedPicture; // the picture the copied surface holds, held by the paste too
    QPoint m_ptPlan;
    QMap<QString, QString> m_map;
    int m_nTileDesignerIndex = 0;
    std::unique_ptr<QObject> m_pTileDesignerObject; // destroyed by Clear
    SpliceShape m_spliceShape;
    QString m_szApplyText; // used when a material is applied at a point
    QString m_szDropText; // used when a dropped item is placed and when a wall is split
    QString m_szCurrentCategory; // category of the material being applied
    QString m_szLastTexture; // the texture path applied last
    int m_nPatternTarget[3] = { 0, 0, 0 }; // tile-pattern target: kind, index, wall side
    // RGBA pixels of the last pattern rendering (width x height x 4 bytes); empty after Clear.
    std::vector<unsigned char> m_aPatternPixels;

    // IWallSplitHooks: the document's side of splitting a wall.
    void OnOpeningDiscarded(CHomeObject& opening) override;
    void OnSideItemTaken(int side, const MaterialInfo& item) override;
    void OnWallSplit(CWall& first, CWall& second) override;

private:
    void DestroySurfaces();
    // The first room in list order that holds the point, or null.
    CRoom* FirstRoomAt(int x, int z) const;
    void AssignOpeningRooms(CHomeObject* opening, const std::function<CRoom*(int, int)>& roomAt);

    QWidget* m_pMainWindow = nullptr;
    std::vector<QObject*> m_aView;
    std::vector<CWall*> m_aWall;
    std::unique_ptr<CFloor> m_pDefaultFloor;

public:
    // Written directly by the edit controller, the object picker and the room rebuilding.
    std::vector<CRoom*> m_aRoom;
    CHomeObject* m_pSelectObject = nullptr;

private:
    std::vector<CFloor*> m_aRoomFloor;
    std::vector<CCeiling*> m_aRoomCeiling;
    std::vector<CFloor*> m_aSceneFloor;
    std::vector<CCeiling*> m_aSceneCeiling;
    bool m_bWalkThrough = false;
    std::list<CFurniture*> m_lstFurniture;
    std::list<CFurniture*> m_lstFurnitureNoRoom;
    std::vector<CHomeObject*> m_aOpeningNoRoom;
    QString m_szDefaultTexture;
    CTexture* m_pDefaultTexture = nullptr;
    QString m_szProjectPath;
    std::atomic<int> m_nWallIdCounter { 0 }; // walls read on a loader thread take ids too
    MaterialInfo m_currentItem;
    double m_dViewCentreX = 0.0;
    double m_dViewCentreZ = 0.0;
    // Each listener with its key (null: none).
    std::vector<std::pair<const void*, ClearListener>> m_aClearListener;
};

// The document; null until the main window makes it.
extern CDataModel* g_pDataModel;

// Catalogue item count of a surface pattern, the same for every item of it: kind 0 -> 1,
// -1 -> 2, 1 -> 5, 2 -> 3, 7 -> 2; any other kind keeps the current count. A laid, pasted and
// reopened pattern bill the same.
int PatternItemCount(int patternKind, int itemIndex, int currentCount);
// The area in square centimetres an item laid on a surface of surfaceArea (square centimetres)
// bills, its count already scaled by the surface's tiles: count x length / 10 x width / 10,
// except wall paper, whose texture squares are no rolls: it bills the surface's area.
double SurfaceItemAmount(const MaterialInfo& item, double surfaceArea);
// Counts and measures a surface's catalogue items for its tile count and area (count from the
// pattern kind times the tile count, amount by SurfaceItemAmount).
void MeasureSurfaceItems(QList<MaterialInfo>& items, int tileCount, double surfaceArea);

// Makes the document's rooms agree with its walls after any change of the walls: the rooms are
// found as faces of the wall graph, unchanged rooms keep their identity, and the wall list comes
// back exactly as it was (plus walls made for room edges no wall covers). Then UpdateRooms.
void RebuildRooms(CDataModel& model);
// The same on g_pDataModel.
void RebuildRooms();
// For each room of the document, its place in the room list that rooms found afresh from the same
// walls would make (as an open finds them), or -1 when no face of the walls has its region. The
// document's own list keeps the order of its history, which that list need not share.
std::vector<int> FreshRoomOrder(CDataModel& model);

// Wall-side runs for wall paper: the picked side first, then the straight run of sides that
// continues it from the wall's start, then from its end. Side indices: 1 for side 1, 0 for side 2.
// Invalid indices leave the outputs untouched.
void CollectRoomWallSides(const CDataModel& model, std::vector<CWall*>& walls,
    std::vector<int>& sides, int roomIndex, int edgeIndex);
void CollectConnectedWallSides(const CDataModel& model, std::vector<CWall*>& walls,
    std::vector<int>& sides, int wallIndex, int sideKind);
bool WallsAligned(const CWall* a, const CWall* b);
bool IsWallSideFacingRoom(const CDataModel& model, const CWall* wall, int side);
