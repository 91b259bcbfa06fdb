/*
 * Tests for CModelMan, the cache that reads each model file once and hands the same C3DModel to
 * every request for that name. ModelFolder points g_szCurrentPath at a temporary folder and writes
 * a small textured 3DS box into it on request. CacheInstalled makes a cache the global
 * g_pModelMan, through which a CFurniture built from a name attaches the shared model and takes
 * its proportions. The last test draws through OpenGL feedback to check where and how large the
 * model appears.
 */
#include "building/ModelMan.h"

#include "building/Furniture.h"
#include "core/Globals.h"
#include "models/3DModel.h"
#include "models/support/Chunk3dsBuilder.h"
#include "support/CountingTextures.h"
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// A working folder (g_szCurrentPath) with model files written on request.
class ModelFolder
{
public:
    ModelFolder()
        : m_previous(g_szCurrentPath)
    {
        // Model names such as "/model/chair.3ds" resolve inside the temporary folder until the
        // destructor restores the old path.
        g_szCurrentPath = m_folder.path();
    }
    ~ModelFolder() { g_szCurrentPath = m_previous; }

    // A textured box of 200 x 100 x 50 in the file's axes at the relative path.
    void Write(const QString& relative)
    {
        // Creates the parent folders of the file first, because QFile does not.
        QDir(m_folder.path()).mkpath(QFileInfo(m_folder.path() + relative).path());
        QFile file(m_folder.path() + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Build3ds::File([](Chunk3dsBuilder& b) {
            Build3ds::Material(b, "paint", "paint.jpg");
            // 0x4000 is a named object and 0x4100 its triangle mesh. The one triangle spans 200 in
            // x, 100 in y and 50 in z.
            b.Begin(0x4000).Text("box").Begin(0x4100);
            b.Vertices({ { 0, 0, 0 }, { 200, 100, 50 }, { 200, 0, 0 } });
            b.BeginFaces({ { 0, 1, 2 } }).FaceMaterials("paint", { 0 }).End().End().End();
        }));
    }
    void Remove(const QString& relative) { QFile::remove(m_folder.path() + relative); }

private:
    QTemporaryDir m_folder;
    QString m_previous;
};

const QString kChair = QStringLiteral("/model/chair.3ds");

// Installs a cache as g_pModelMan while it lives.
struct CacheInstalled
{
    // The global stays set only while this object lives, and is cleared before the cache is
    // destroyed.
    CacheInstalled() { g_pModelMan = &cache; }
    ~CacheInstalled() { g_pModelMan = nullptr; }
    CModelMan cache;
};

} // namespace

TEST(CModelMan, RequestsForOneFileShareOneModelReadOnce)
{
    ModelFolder folder;
    folder.Write(kChair);
    CModelMan cache;
    C3DModel* first = cache.GetModel(kChair);
    ASSERT_NE(first, nullptr);
    // Read once: the file is gone, the second request is answered from the cache.
    folder.Remove(kChair);
    EXPECT_EQ(cache.GetModel(kChair), first);
    // Both requests are counted, although the file was read only once.
    EXPECT_EQ(cache.GetRequestCount(kChair), 2);
    EXPECT_EQ(cache.GetCount(), 1);
    // Names are compared exactly.
    EXPECT_EQ(cache.GetModel(QStringLiteral("/model/Chair.3ds")), nullptr);
}

TEST(CModelMan, AFileThatCannotBeReadIsNotCachedAndIsTriedAgain)
{
    ModelFolder folder;
    CModelMan cache;
    // A failed read leaves no entry and no count, so the next request, made after the file
    // appears, reads it and counts 1.
    EXPECT_EQ(cache.GetModel(kChair), nullptr);
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.GetRequestCount(kChair), 0);
    folder.Write(kChair);
    EXPECT_NE(cache.GetModel(kChair), nullptr);
    EXPECT_EQ(cache.GetRequestCount(kChair), 1);
}

TEST(CModelMan, ReleasingAndDestroyingDeleteTheModels)
{
    ModelFolder folder;
    folder.Write(kChair);
    folder.Write(QStringLiteral("/model/table.3ds"));
    CountingTextures textures;
    {
        CModelMan cache;
        C3DModel* chair = cache.GetModel(kChair);
        ASSERT_NE(chair, nullptr);
        ASSERT_NE(cache.GetModel(QStringLiteral("/model/table.3ds")), nullptr);
        EXPECT_EQ(textures.released, 0);
        // Releasing the only request for the chair deletes it: one model remains, its count is 0
        // and its texture is given back.
        cache.ReleaseModel(chair);
        EXPECT_EQ(cache.GetCount(), 1);
        EXPECT_EQ(cache.GetRequestCount(kChair), 0);
        EXPECT_EQ(textures.released, 1);
    }
    // Each model gave back its material's texture when it was deleted.
    EXPECT_EQ(textures.released, 2);
    // The same texture file was acquired twice, once by each model's own material.
    EXPECT_EQ(textures.acquired[g_szCurrentPath + "/model/texture/paint.jpg"], 2);
}

TEST(CModelMan, SideListKeepsEntriesInOrder)
{
    CModelMan cache;
    C3DModel a;
    C3DModel b;
    EXPECT_EQ(cache.FirstSideEntry(), nullptr);
    // The side list is kept apart from the cached models and can hold any model pointer. Removing
    // an entry twice fails the second time.
    EXPECT_TRUE(cache.AddSideEntry(&a));
    EXPECT_TRUE(cache.AddSideEntry(&b));
    EXPECT_EQ(cache.FirstSideEntry(), &a);
    EXPECT_TRUE(cache.RemoveSideEntry(&a));
    EXPECT_FALSE(cache.RemoveSideEntry(&a));
    EXPECT_EQ(cache.FirstSideEntry(), &b);
}

TEST(FurnitureSharedModel, AModelNameAttachesTheCachedModelAndItsProportions)
{
    ModelFolder folder;
    folder.Write(kChair);
    CacheInstalled installed;
    CFurniture chair(kChair);
    ASSERT_NE(chair.GetModel(), nullptr);
    EXPECT_EQ(chair.GetModelName(), kChair);
    // The box extents divided by the largest, 200, give length 200 / 200 = 1 from x, height 50 /
    // 200 = 0.25 from z, and width 100 / 200 = 0.5 from y.
    EXPECT_DOUBLE_EQ(chair.GetLength(), 1.0);
    EXPECT_DOUBLE_EQ(chair.GetHeight(), 0.25);
    EXPECT_DOUBLE_EQ(chair.GetWidth(), 0.5);

    CFurniture second(kChair);
    EXPECT_EQ(second.GetModel(), chair.GetModel());
    EXPECT_EQ(installed.cache.GetRequestCount(kChair), 2);

    // Keeping sizes, or a model that cannot be read, changes nothing else.
    CFurniture sized;
    sized.SetWidth(80.0);
    // With false the model is attached but the sizes already set are kept.
    sized.SetModel(kChair, false);
    EXPECT_EQ(sized.GetModel(), chair.GetModel());
    EXPECT_DOUBLE_EQ(sized.GetWidth(), 80.0);
    // An unreadable file leaves the attached model, its name and the sizes as they were.
    sized.SetModel(QStringLiteral("/model/missing.3ds"), true);
    EXPECT_EQ(sized.GetModelName(), kChair);
    EXPECT_DOUBLE_EQ(sized.GetWidth(), 80.0);

    CFurniture nothing(QStringLiteral("/model/missing.3ds"));
    EXPECT_EQ(nothing.GetModel(), nullptr);
    EXPECT_TRUE(nothing.GetModelName().isEmpty());
}

class FurnitureSharedModelDrawing : public GLTest
{
};

TEST_F(FurnitureSharedModelDrawing, DrawsTheModelAtItsPlaceTurnAndSizes)
{
    ModelFolder folder;
    folder.Write(kChair);
    CacheInstalled installed;
    CFurniture chair(kChair);
    chair.SetLength(200.0);
    chair.SetHeight(50.0);
    chair.SetWidth(100.0);
    chair.SetPosition(300.0, -100.0);
    chair.SetElevation(0.0);
    chair.SetAngle(90.0);

    const FeedbackCapture capture = CaptureFeedback([&] { chair.Draw(); });
    ASSERT_EQ(capture.polygons.size(), 1u);
    const FeedbackBox box = FeedbackBounds(capture);
    // Turned a quarter about y: the 200 length lies along z, the 100 width along x.
    EXPECT_NEAR(box.Extent(0), 100.0, 0.5);
    EXPECT_NEAR(box.Extent(1), 50.0, 0.5);
    EXPECT_NEAR(box.Extent(2), 200.0, 0.5);
    // The box is centred on the plan position (300, -100). Its y centre is the elevation 0 plus
    // half the height of 50.
    EXPECT_NEAR(box.Centre(0), 300.0, 0.5);
    EXPECT_NEAR(box.Centre(1), 25.0, 0.5);
    EXPECT_NEAR(box.Centre(2), -100.0, 0.5);

    // Drawn in a region once; later calls count it as drawn without drawing again.
    EXPECT_TRUE(chair.DrawInRegion(0, nullptr));
    const FeedbackCapture again
        = CaptureFeedback([&] { EXPECT_TRUE(chair.DrawInRegion(0, nullptr)); });
    EXPECT_TRUE(again.polygons.empty());

    CFurniture flat(kChair);
    flat.SetHeight(0.0);
    // With a height of 0 nothing is drawn, and DrawInRegion reports false.
    EXPECT_TRUE(CaptureFeedback([&] { flat.Draw(); }).polygons.empty());
    EXPECT_FALSE(flat.DrawInRegion(0, nullptr));
}
