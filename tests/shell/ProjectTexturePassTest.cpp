// The textures made after a project is opened: once per model, shared by its copies, with the view
// left alone while they are made and drawing the design after.

#include "shell/ProjectCommands.h"

#include "building/Furniture.h"
#include "editing/EditorFixture.h"
#include "projectfiles/XMLTestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProgressDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

using namespace XMLTest;

namespace {

constexpr int kChairs = 40;

// A one-triangle model whose one material is textured with the picture beside it.
QByteArray TexturedModel(const std::string& picture)
{
    return Build3ds::File([&picture](Chunk3dsBuilder& b) {
        Build3ds::Material(b, "wood", picture);
        b.Begin(0x4000).Text("part").Begin(0x4100).Vertices(Build3ds::Triangle());
        b.Mapping({ { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, 1.0f } });
        b.BeginFaces({ { 0, 1, 2 } }).FaceMaterials("wood", { 0 }).End();
        b.End().End();
    });
}

QByteArray Picture(QRgb colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ProjectTexturePassTest : public EditorFixture
{
protected:
    // The commands open into the fixture's document, answer every question with its default and
    // make their textures in the fixture's view.
    void Prepare(ProjectCommands& commands)
    {
        commands.setDocument(&Model());
        commands.setMessagePresenter(
            [](QWidget*, const ProjectMessage& m) { return m.defaultButton; });
        commands.setGLContextMaker([this] {
            View().makeCurrent();
            return true;
        });
    }
};

// Regression: opening a real project took minutes, nearly all of it the texture pass: every copy
// of a model made its own textures, and the events processed for every object let the view
// repaint the whole design each time.
TEST_F(ProjectTexturePassTest, CopiesOfOneModelShareTexturesMadeOnceAndTheViewIsLeftAlone)
{
    Workspace space;
    space.WriteModel(kDoorModel);
    space.Write(kChairModel, TexturedModel("wood.png"));
    space.Write(QStringLiteral("./model/c1/wood.png"), Picture(qRgb(200, 120, 40)));
    {
        Document source;
        BuildFixtureDesign(source.model());
        CFurniture* first = source.model().GetFurniture().front();
        for (int i = 1; i < kChairs; ++i) {
            auto* chair = new CFurniture();
            chair->CloneFrom(*first);
            chair->SetCentre(100.0 + 10 * i, 40.0, 150.0);
            chair->SetModelName(kChairModel);
            chair->UpdateTransform();
            source.model().AddFurniture(chair);
        }
        space.Write(QStringLiteral("chairs.xml"), WriteXMLProject(source.model()));
    }

    QWidget window;
    ProjectCommands commands(&window, [](const QString&) {});
    Prepare(commands);
    long long framesBefore = -1;
    long long framesAfter = -1;
    QObject::connect(&commands, &ProjectCommands::textureBusy,
        [&](bool busy) { (busy ? framesBefore : framesAfter) = View().GetFrameCount(); });
    ASSERT_TRUE(commands.loadXML(space.Path(QStringLiteral("chairs.xml"))));

    ASSERT_EQ(Model().GetFurniture().size(), size_t(kChairs));
    std::set<unsigned int> names;
    for (CFurniture* chair : Model().GetFurniture()) {
        ASSERT_EQ(chair->GetTextureCount(), 1);
        names.insert(chair->GetTextureName(0));
    }
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(*names.begin(), 0u);
    View().makeCurrent();
    EXPECT_TRUE(glIsTexture(*names.begin()));
    View().doneCurrent();
    // Regression: the frame the commit asked for was drawn at the dialog's first update, inside
    // the pass; it comes after the pass.
    ASSERT_GE(framesBefore, 0);
    EXPECT_EQ(framesAfter - framesBefore, 0);
    QDeadlineTimer deadline(10000);
    while (View().GetFrameCount() == framesAfter && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GT(View().GetFrameCount(), framesAfter);

    // The textures stay while any copy is left.
    Model().DeleteFurniture(Model().GetFurniture().front());
    View().makeCurrent();
    EXPECT_TRUE(glIsTexture(*names.begin()));
    View().doneCurrent();
}

// Cancelled at the dialog's first update, while the pictures are still being made on workers: the
// pass stops there and leaves the models without textures, and the window is the user's again.
TEST_F(ProjectTexturePassTest, CancellingTheDialogStopsThePass)
{
    Workspace space;
    space.WriteModel(kDoorModel);
    space.Write(kChairModel, TexturedModel("wood.png"));
    space.Write(QStringLiteral("./model/c1/wood.png"), Picture(qRgb(20, 120, 40)));
    {
        Document source;
        BuildFixtureDesign(source.model());
        space.Write(QStringLiteral("chair.xml"), WriteXMLProject(source.model()));
    }

    QWidget window;
    ProjectCommands commands(&window, [](const QString&) {});
    Prepare(commands);
    int cancelled = 0;
    bool busy = false;
    QObject::connect(&commands, &ProjectCommands::textureBusy, [&](bool nowBusy) {
        busy = nowBusy;
        if (!nowBusy)
            return;
        QTimer::singleShot(0, [&] {
            for (QProgressDialog* dialog : window.findChildren<QProgressDialog*>()) {
                if (dialog->isVisible()) {
                    dialog->cancel();
                    ++cancelled;
                }
            }
        });
    });
    ASSERT_TRUE(commands.loadXML(space.Path(QStringLiteral("chair.xml"))));

    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(busy);
    ASSERT_FALSE(Model().GetFurniture().empty());
    for (CFurniture* chair : Model().GetFurniture())
        EXPECT_EQ(chair->GetTextureName(0), 0u);
}

} // namespace
