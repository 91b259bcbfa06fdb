// Copies of one model share one mesh: frames in every view and mode, and the exports, only read
// it, so the copies must still share afterwards.

#include "EditorFixture.h"
#include "FurnitureBox.h"

#include "building/Furniture.h"
#include "models/3dsExporter.h"
#include "models/ObjExporter.h"
#include "render/RenderPath.h"

#include <QTemporaryDir>

namespace {

class SharedMeshTest : public EditorFixture
{
protected:
    void TearDown() override
    {
        g_imidientlyRS.SetRenderMode(RenderSetting::kSpeed);
        g_imidientlyRS.SetShadowEnabled(false);
        CScene::GetInstance()->SetViewMode(CScene::kPlanView);
        EditorFixture::TearDown();
    }

    // The pieces of the document that share the source's mesh arrays.
    static int SharingWith(const CFurniture& source, const std::vector<CFurniture*>& pieces)
    {
        int sharing = 0;
        for (const CFurniture* piece : pieces)
            sharing += piece != &source && piece->SharesMeshWith(source) ? 1 : 0;
        return sharing;
    }
};

} // namespace

// A read of the arrays through an object that could change them made that object's own copy of
// them: one frame, or an export, gave every copy of a model a mesh of its own.
TEST_F(SharedMeshTest, CopiesOfOneModelStillShareAfterFramesAndExports)
{
    AddWall(-300, -200, 300, -200);
    CFurniture* source = AddBoxFurniture(Model(), 0.0f, 0.0f, 40.0f, 30.0f, 20.0f);
    CScene::GetInstance()->SetSelectedObject(source);
    for (int i = 0; i < 3; ++i)
        View().copySelectObject();
    CScene::GetInstance()->SetSelectedObject(nullptr);
    const std::vector<CFurniture*> pieces(Model().GetFurniture().begin(), Model().GetFurniture().end());
    ASSERT_EQ(pieces.size(), 4u);
    for (size_t i = 1; i < pieces.size(); ++i) {
        pieces[i]->SetCentre(double(i) * 100.0, 30.0, 0.0);
        pieces[i]->UpdateTransform();
    }
    ASSERT_EQ(SharingWith(*source, pieces), 3);

    struct Mode
    {
        const char* name;
        int renderMode;
        RenderPath path;
    };
    const Mode modes[] = {
        { "speed", RenderSetting::kSpeed, RenderPath::Forward },
        { "quality", RenderSetting::kQuality, RenderPath::Deferred },
    };
    const int views[] = { CScene::kPlanView, CScene::kOrbitView, CScene::kWalkThroughView };
    for (const Mode& mode : modes) {
        g_imidientlyRS.SetRenderMode(mode.renderMode);
        for (const bool shadows : { false, true }) {
            for (const int view : views) {
                SCOPED_TRACE(testing::Message() << mode.name << (shadows ? ", shadows" : "")
                                                << ", view " << view);
                CScene::GetInstance()->SetViewMode(view);
                g_imidientlyRS.SetShadowEnabled(shadows);
                Frame();
                Frame();
                if (view != CScene::kPlanView) {
                    EXPECT_EQ(g_imidientlyRS.GetLastPath(), mode.path);
                }
                EXPECT_EQ(SharingWith(*source, pieces), 3);
            }
        }
    }

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::vector<CObject*> objects = CScene::GetInstance()->GetObjects();
    C3dsExporter threeDs(folder.filePath(QStringLiteral("Scene.3ds")));
    EXPECT_TRUE(threeDs.Export(objects, CScene::GetInstance()->GetLights())) << threeDs.ErrorString().toStdString();
    EXPECT_EQ(SharingWith(*source, pieces), 3) << "after the 3DS export";
    CObjExporter obj(folder.filePath(QStringLiteral("Scene.obj")));
    EXPECT_TRUE(obj.WriteObj(objects) && obj.WriteMtl(objects)) << obj.ErrorString().toStdString();
    EXPECT_EQ(SharingWith(*source, pieces), 3) << "after the OBJ export";
}
