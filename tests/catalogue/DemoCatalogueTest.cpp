// The demo catalogue the build writes, read the way the application reads a download: every item
// has a valid description and a package that unpacks to its main file; models carry several
// materials and textures that resolve; the kinds and sizes the placement and tile patterns need
// are all there.

#include "catalogue/ItemDescription.h"
#include "catalogue/ZipUnpack.h"

#include "building/Furniture.h"
#include "core/ModelData.h"
#include "models/Utils.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <minizip/unzip.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

const QString kCatalogue = QStringLiteral(WENDMOOR_DEMO_CATALOGUE_DIR);

struct Unpacked
{
    ItemDescription description;
    QString folder; // where the package was unpacked
};

// Unpacks item id's package into a folder of the temporary directory.
Unpacked Unpack(const QTemporaryDir& dir, const QString& id)
{
    Unpacked item;
    item.folder = dir.filePath(id);
    QDir().mkpath(item.folder);
    item.description = ReadItemDescription(
        kCatalogue + QStringLiteral("/items/%1/%1.json").arg(id), id, item.folder);
    unzFile zip = unzOpen64(QFile::encodeName(kCatalogue + QStringLiteral("/items/%1/%1.zip").arg(id)).constData());
    EXPECT_NE(zip, nullptr) << id.toStdString();
    if (zip) {
        EXPECT_EQ(extractZipHere(zip, item.folder), ZipResult::Ok) << id.toStdString();
        unzClose(zip);
    }
    return item;
}

// The first 3DS file under the folder.
QString FindModel(const QString& folder)
{
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry.isDir()) {
            const QString inner = FindModel(entry.filePath());
            if (!inner.isEmpty())
                return inner;
        } else if (entry.suffix().compare(QLatin1String("3ds"), Qt::CaseInsensitive) == 0) {
            return entry.filePath();
        }
    }
    return QString();
}

} // namespace

TEST(DemoCatalogueTest, EveryItemUnpacksToWhatItsCategoryPlaces)
{
    const QStringList ids = QDir(kCatalogue + QStringLiteral("/items")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(ids.isEmpty()) << "the demo catalogue is not written";
    QTemporaryDir dir;
    std::map<QString, int> kinds;
    std::set<std::pair<int, int>> tileSizes;
    int nestedModels = 0;
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        const Unpacked item = Unpack(dir, id);
        const ItemDescription& d = item.description;
        ASSERT_TRUE(d.valid);
        ++kinds[d.categoryWord];
        EXPECT_FALSE(d.info.m_name.isEmpty());
        EXPECT_FALSE(d.info.m_price.isEmpty());
        EXPECT_FALSE(QImage(kCatalogue + QStringLiteral("/items/%1/preview.png").arg(id)).isNull());
        if (d.categoryWord == QStringLiteral("瓷砖"))
            tileSizes.insert({ int(d.info.m_length), int(d.info.m_width) });

        if (d.mainFilePath.endsWith(QLatin1String(".jpg"))) {
            // A picture item: its picture at the top under the main file's name.
            EXPECT_FALSE(QImage(d.mainFilePath).isNull());
            continue;
        }
        const QString model = FindModel(item.folder);
        ASSERT_FALSE(model.isEmpty());
        if (QFileInfo(model).absolutePath() != QFileInfo(item.folder).absoluteFilePath())
            ++nestedModels;
        EXPECT_GT(d.info.m_width, 0.0);
        EXPECT_GT(d.info.m_height, 0.0);
        EXPECT_GT(d.info.m_length, 0.0);
        CFurniture piece;
        ASSERT_TRUE(Utils::GetInstance()->Load3ds(&piece, model));
        const tModelData* data = piece.GetModelData();
        ASSERT_NE(data, nullptr);
        EXPECT_GE(data->materials.size(), 2u);
        int textured = 0;
        for (const auto& material : data->materials) {
            if (material->textureFile[0] != '\0') {
                // The texture named by the model resolves once the package is gathered.
                EXPECT_FALSE(material->texturePath.empty()) << material->textureFile;
                ++textured;
            }
        }
        EXPECT_GE(textured, 1);
    }
    EXPECT_GE(kinds[QStringLiteral("家具")], 12);
    EXPECT_EQ(kinds[QStringLiteral("门")], 2);
    EXPECT_EQ(kinds[QStringLiteral("窗")], 2);
    EXPECT_GE(kinds[QStringLiteral("地板")], 2);
    EXPECT_GE(kinds[QStringLiteral("墙纸")], 2);
    // Tiles of several sizes, every one known (from the keys or from "spec").
    EXPECT_GE(tileSizes.size(), 4u);
    EXPECT_EQ(tileSizes.count({ 0, 0 }), 0u);
    EXPECT_GE(nestedModels, 1); // some makers pack their model in a folder
}

TEST(DemoCatalogueTest, HouseTemplatesAreZippedProjects)
{
    const QStringList templates = QDir(kCatalogue + QStringLiteral("/templates")).entryList({ QStringLiteral("*.zip") });
    ASSERT_GE(templates.size(), 1);
    for (const QString& name : templates) {
        SCOPED_TRACE(name.toStdString());
        unzFile zip = unzOpen64(QFile::encodeName(kCatalogue + QStringLiteral("/templates/") + name).constData());
        ASSERT_NE(zip, nullptr);
        const QByteArray entry = findZipEntryBySuffix(zip, ".xml");
        EXPECT_FALSE(entry.isEmpty());
        QTemporaryDir dir;
        ASSERT_EQ(extractZipHere(zip, dir.path()), ZipResult::Ok);
        unzClose(zip);
        QFile project(dir.filePath(QString::fromUtf8(entry)));
        ASSERT_TRUE(project.open(QIODevice::ReadOnly));
        const QByteArray text = project.readAll();
        EXPECT_TRUE(text.contains("WendmoorProject"));
        EXPECT_GE(text.count("<Wall"), 4);
    }
}
