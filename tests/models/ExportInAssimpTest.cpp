// Both scene writers' files are opened by a mainstream importer (assimp's command-line tool,
// installed by tools/setup.sh), which must read them without errors and find what we wrote.

#include "models/3dsExporter.h"
#include "models/ObjExporter.h"

#include "support/ExportScene.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct AssimpReport
{
    bool ran = false;
    int exitCode = -1;
    QString output;

    // The number after "label:" in the tool's summary, -1 when absent.
    int Count(const char* label) const
    {
        const QRegularExpression pattern(QStringLiteral("%1:\\s*(\\d+)").arg(QLatin1String(label)));
        const QRegularExpressionMatch match = pattern.match(output);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
};

AssimpReport AssimpInfo(const QString& file)
{
    AssimpReport report;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("assimp"));
    if (tool.isEmpty())
        return report;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, { QStringLiteral("info"), file, QStringLiteral("--show-log") });
    report.ran = process.waitForFinished(120000);
    report.exitCode = process.exitCode();
    report.output = QString::fromLocal8Bit(process.readAll());
    return report;
}

// A furniture cube turned and moved, a textured wall of two quads, and a second light. Every
// object has texture coordinates, as the scene's meshes do: the tool's own processing steps log
// errors for meshes without them, whoever wrote the file.
void BuildScene(ExportScene& scene)
{
    CHomeObject& cube = AddCube(scene, ExportMaterial("Chair"));
    for (int i = 0; i < 8; ++i)
        cube.EditTexCoords().insert(cube.EditTexCoords().end(), { float(i & 1), float(i >> 2) });
    cube.SetRotation(0.0f, 30.0f, 0.0f);
    cube.SetPosition(50, 0, 20);
    AddWall(scene, ExportMaterial("walldefmat", "model/7/wood.jpg"));
    scene.lights.resize(2);
    scene.lights[1].SetPosition(0.0f, 250.0f, 0.0f, 1.0f);
}

struct ExportInAssimpTest : ::testing::Test
{
    QTemporaryDir dir;
    QString previousFolder;
    void SetUp() override
    {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("assimp")).isEmpty())
            << "assimp's command-line tool is missing: run tools/setup.sh";
        ASSERT_TRUE(dir.isValid());
        previousFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // A real picture, so an importer that looks at the texture finds one.
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::darkYellow);
        QDir().mkpath(QStringLiteral("model/7"));
        ASSERT_TRUE(picture.save(QStringLiteral("model/7/wood.jpg")));
    }
    void TearDown() override { QDir::setCurrent(previousFolder); }

    // No error and no warning in the tool's log. A 3DS file without a keyframe section (ours
    // writes none) is only told to have "no hierarchy information"; that is allowed.
    void ExpectClean(const AssimpReport& report) const
    {
        ASSERT_TRUE(report.ran);
        EXPECT_EQ(report.exitCode, 0) << qPrintable(report.output);
        EXPECT_TRUE(
            report.output.contains(QLatin1String("Importing file ...                   OK")))
            << qPrintable(report.output);
        for (const QString& line : report.output.split(u'\n')) {
            if (line.contains(QLatin1String("No hierarchy information has been found")))
                continue;
            EXPECT_FALSE(
                line.startsWith(QLatin1String("Error")) || line.startsWith(QLatin1String("Warn")))
                << qPrintable(line);
        }
    }
};

} // namespace

TEST_F(ExportInAssimpTest, ThreeDSFileLoads)
{
    ExportScene scene;
    BuildScene(scene);
    C3dsExporter exporter(dir.filePath(QStringLiteral("Export/Scene.3ds")));
    ASSERT_TRUE(exporter.Export(scene.objects, scene.lights)) << qPrintable(exporter.ErrorString());

    const AssimpReport report = AssimpInfo(exporter.FilePath());
    ExpectClean(report);
    // 12 + 4 triangles.
    EXPECT_EQ(report.Count("Faces"), 16) << qPrintable(report.output);
    EXPECT_EQ(report.Count("Meshes"), 2) << qPrintable(report.output);
    EXPECT_EQ(report.Count("Lights"), 1) << qPrintable(report.output);
}

TEST_F(ExportInAssimpTest, ObjFileLoads)
{
    ExportScene scene;
    BuildScene(scene);
    CObjExporter exporter(dir.filePath(QStringLiteral("Export/Scene.obj")));
    ASSERT_TRUE(exporter.WriteObj(scene.objects) && exporter.WriteMtl(scene.objects))
        << qPrintable(exporter.ErrorString());

    const AssimpReport report = AssimpInfo(exporter.ObjPath());
    ExpectClean(report);
    // The tool splits the wall's two quads into triangles as it reads them.
    EXPECT_EQ(report.Count("Faces"), 16) << qPrintable(report.output);
    EXPECT_EQ(report.Count("Meshes"), 2) << qPrintable(report.output);
    EXPECT_EQ(report.Count("Materials"), 2) << qPrintable(report.output);
    EXPECT_TRUE(report.output.contains(QLatin1String("'./picture/wood.jpg'")))
        << qPrintable(report.output);
}
