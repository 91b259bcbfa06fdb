#pragma once

// A shown view on a fresh document whose working folder holds catalogue pictures with their
// descriptions (a wall paper and two tiles), a texture cache, and the view's error box caught.

#include "EditorFixture.h"

#include "building/Floor.h"
#include "building/Room.h"
#include "core/Globals.h"
#include "editing/MaterialRecords.h"
#include "editing/SurfaceMaterials.h"
#include "projectfiles/XMLEvents.h"
#include "projectfiles/XMLTestSupport.h"
#include "render/TextureMan.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

class MaterialsFixture : public EditorFixture
{
protected:
    static inline const QString kPaper = QStringLiteral("./model/11/11.jpg");
    static inline const QString kTileA = QStringLiteral("./model/21/21.jpg");
    static inline const QString kTileB = QStringLiteral("./model/22/22.jpg");
    static inline const QString kBoard = QStringLiteral("./model/31/31.jpg");

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previousFolder = QDir::currentPath();
        m_previousBase = g_szCurrentPath;
        QDir::setCurrent(m_dir.path());
        g_szCurrentPath = m_dir.path();
        WritePicture(kPaper, Qt::darkRed, Qt::yellow,
            R"({"categoryname":"墙纸/无纺布墙纸","name":"paper","length":"1000","width":"530","price":"30"})");
        WritePicture(kTileA, Qt::darkBlue, Qt::white,
            R"({"categoryname":"瓷砖/地砖","name":"tile a","spec":"600*600","price":"80"})");
        WritePicture(kTileB, Qt::darkGreen, Qt::white,
            R"({"categoryname":"瓷砖/地砖","name":"tile b","length":"300","width":"300"})");
        WritePicture(kBoard, Qt::darkYellow, Qt::black,
            R"({"categoryname":"地板/实木地板","name":"board","length":"900","width":"150"})");
        m_textures = std::make_unique<CTextureMan>();
        m_textures->SetCurrentItemProvider(
            [] { return g_pDataModel ? g_pDataModel->GetCurrentItem() : MaterialInfo(); });
        EditorFixture::SetUp();
        View().SetErrorPresenter([this](const QString& text) { m_errors << text; });
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        m_textures.reset();
        QDir::setCurrent(m_previousFolder);
        g_szCurrentPath = m_previousBase;
    }

    // A 64 x 64 picture of two colours in four bands, and its description beside it.
    void WritePicture(const QString& path, QColor a, QColor b, const char* description)
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(a);
        QPainter painter(&picture);
        painter.fillRect(0, 16, 64, 16, b);
        painter.fillRect(0, 48, 64, 16, b);
        painter.end();
        ASSERT_TRUE(picture.save(path, "JPG", 100));
        QFile json(modelFilePath(path));
        ASSERT_TRUE(json.open(QIODevice::WriteOnly));
        json.write(description);
    }

    // A closed room of four walls (400 x 300 inside the axes) with its floor.
    void BuildRoom()
    {
        AddWall(0, 0, 400, 0);
        AddWall(400, 0, 400, 300);
        AddWall(400, 300, 0, 300);
        AddWall(0, 300, 0, 0);
        // Corners as a project reads them back: every joint known.
        for (CWall* wall : Model().GetWalls())
            UpdateWallCorners(Model().GetWalls(), wall);
        for (CWall* wall : Model().GetWalls())
            wall->BuildMesh(0, 0.0, 0.0);
        RebuildRooms(Model());
        ASSERT_EQ(Model().GetRooms().size(), 1u);
    }

    MaterialInfo Record(const QString& path, int count, int patternKind)
    {
        MaterialInfo item = ReadMaterialRecord(path);
        item.m_count = count;
        item.m_nPatternKind = patternKind;
        return item;
    }

    CFloor* RoomFloor() { return Model().GetRooms().front()->GetFloor(); }

    // Until the materials a project load posted are laid (or a minute has passed).
    static void WaitForMaterialEvents()
    {
        QElapsedTimer timer;
        timer.start();
        while (XMLLoadEventDispatcher::Instance()->PendingCount() > 0 && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Saves the design to design.xml of the working folder, clears the document and opens the
    // file as the application does, its materials laid; saved gets the bytes written.
    void SaveAndReopen(QByteArray* saved = nullptr)
    {
        CDataModel& model = Model();
        const QByteArray bytes = WriteXMLProject(model);
        if (saved)
            *saved = bytes;
        const QString path = QDir::current().filePath(QStringLiteral("design.xml"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        model.Clear();
        Frame();
        XMLLoadReport report;
        ASSERT_TRUE(XMLTest::LoadProject(model, path, report)) << report.error.toStdString();
        WaitForMaterialEvents();
        Frame();
    }

    QStringList m_errors;

private:
    QTemporaryDir m_dir;
    QString m_previousFolder;
    QString m_previousBase;
    std::unique_ptr<CTextureMan> m_textures;
};
