// A model read ahead on a worker and offered to Utils::Load3ds must give the piece the user got
// from reading the file on the GUI thread: the same mesh, the same texels, the same messages.

#include "models/Prepared3dsModel.h"

#include "core/HomeObject.h"
#include "models/Utils.h"
#include "support/Chunk3dsBuilder.h"
#include "support/GLTestContext.h"
#include "support/TextureReadback.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.path() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A quad with a plain and a textured material.
QByteArray TexturedQuad(const std::string& textureFile)
{
    return Build3ds::File([&textureFile](Chunk3dsBuilder& b) {
        Build3ds::Material(b, "plain");
        Build3ds::Material(b, "cover", textureFile);
        b.Begin(0x4000).Text("Quad").Begin(0x4100);
        b.Vertices({ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } });
        b.Mapping({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } });
        b.BeginFaces({ { 0, 1, 2 }, { 0, 2, 3 } });
        b.FaceMaterials("plain", { 0 }).FaceMaterials("cover", { 1 });
        b.End().End().End();
    });
}

QByteArray NoisePng(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    quint32 state = 99;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            picture.setPixel(x, y, state);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// What a load left in the piece and told the user.
struct Loaded
{
    bool ok = false;
    std::vector<float> vertices;
    std::vector<std::vector<QImage>> textures; // per material, empty for none
    std::vector<QString> messages;
};

Loaded Load(const QString& path)
{
    Loaded loaded;
    QObject context;
    QObject::connect(Utils::GetInstance(), &Utils::Load3dsFail, &context,
        [&loaded](const QString& message) { loaded.messages.push_back(message); });
    CHomeObject piece;
    loaded.ok = Utils::GetInstance()->Load3ds(&piece, path);
    loaded.vertices = piece.GetVertices();
    for (int i = 0; i < piece.GetTextureCount(); ++i) {
        const unsigned int name = piece.GetTextureName(i);
        loaded.textures.push_back(name != 0 ? ReadTextureLevels(name) : std::vector<QImage>());
    }
    return loaded;
}

// Prepared on a thread of its own, as the download thread prepares a dropped item.
std::unique_ptr<Prepared3dsModel> PrepareOnWorker(
    const QString& path, const TextureLevelsCancelled& cancelled = {})
{
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    auto prepared = std::make_unique<Prepared3dsModel>();
    std::unique_ptr<QThread> worker(QThread::create(
        [&] { *prepared = Prepare3dsModel(path, TextureSizeLimit(maxTextureSize), cancelled); }));
    worker->start();
    worker->wait();
    return prepared;
}

Loaded LoadOffered(const QString& path)
{
    const Prepared3dsOffer offer(PrepareOnWorker(path));
    return Load(path);
}

void ExpectSameLoad(const Loaded& offered, const Loaded& read)
{
    EXPECT_EQ(offered.ok, read.ok);
    EXPECT_EQ(offered.vertices, read.vertices);
    EXPECT_EQ(offered.messages, read.messages);
    ASSERT_EQ(offered.textures.size(), read.textures.size());
    for (std::size_t i = 0; i < read.textures.size(); ++i) {
        SCOPED_TRACE("material " + std::to_string(i));
        EXPECT_EQ(FirstLevelDifference(offered.textures[i], read.textures[i]), "");
    }
}

class Prepared3dsModelGL : public GLTest
{
};

} // namespace

TEST_F(Prepared3dsModelGL, AnOfferedModelLoadsAsTheFileDoes)
{
    struct Case
    {
        const char* name;
        QByteArray picture; // null: no picture file
        int levels; // of the textured material, as uploaded
    };
    const Case cases[] = {
        { "a picture scaled to a power of two", NoisePng(300, 200), 9 },
        { "a picture of a power of two", NoisePng(64, 32), 7 },
        { "a corrupt picture", QByteArray("\xff\xd8\xff not a picture"), 8 },
        { "a missing picture", QByteArray(), 8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = Write(dir, QStringLiteral("piece.3ds"), TexturedQuad("cover.jpg"));
        if (!c.picture.isNull())
            Write(dir, QStringLiteral("cover.jpg"), c.picture);
        const Loaded read = Load(path);
        ASSERT_TRUE(read.ok);
        ASSERT_EQ(read.textures.size(), 2u);
        EXPECT_TRUE(read.textures[0].empty());
        EXPECT_EQ(read.textures[1].size(), std::size_t(c.levels));
        ExpectSameLoad(LoadOffered(path), read);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Prepared3dsModelGL, AnOfferedFailureIsToldAsTheFileTellsIt)
{
    QTemporaryDir dir;
    const QString broken
        = Write(dir, QStringLiteral("broken.3ds"), QByteArray("MM\x01\x00\x00\x00", 6));
    const QString missing = dir.path() + QStringLiteral("/missing.3ds");
    for (const QString& path : { broken, missing }) {
        SCOPED_TRACE(path.toStdString());
        const Loaded read = Load(path);
        ASSERT_FALSE(read.ok);
        ASSERT_EQ(read.messages.size(), 1u);
        ExpectSameLoad(LoadOffered(path), read);
    }
}

// The offer must reach only the load it was made for: the same path, on the thread that offered
// it, and only when the work was finished. The file is gone after the work, so a load that does
// not take the offer fails.
TEST_F(Prepared3dsModelGL, AnOfferIsTakenOnlyByItsOwnPathAndThreadAndOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString path = Write(dir, QStringLiteral("piece.3ds"), TexturedQuad("cover.png"));
    const QString other = Write(dir, QStringLiteral("other.3ds"), TexturedQuad("cover.png"));
    Write(dir, QStringLiteral("cover.png"), NoisePng(16, 16));

    {
        const Prepared3dsOffer offer(PrepareOnWorker(path));
        QFile::remove(path);
        bool loadedElsewhere = true;
        std::unique_ptr<QThread> loader(QThread::create([&] {
            CHomeObject piece;
            loadedElsewhere = Utils::GetInstance()->Load3ds(&piece, path);
        }));
        loader->start();
        loader->wait();
        EXPECT_FALSE(loadedElsewhere) << "taken by a loader thread";
        EXPECT_TRUE(Load(other).ok);
        EXPECT_EQ(Load(path).messages, std::vector<QString>()) << "not taken by its own path";
        EXPECT_FALSE(Load(path).ok) << "taken twice";
    }

    Write(dir, QStringLiteral("piece.3ds"), TexturedQuad("cover.png"));
    {
        const Prepared3dsOffer offer(PrepareOnWorker(path, [] { return true; }));
        QFile::remove(path);
        EXPECT_FALSE(Load(path).ok) << "cancelled work was used";
    }

    Write(dir, QStringLiteral("piece.3ds"), TexturedQuad("cover.png"));
    {
        const Prepared3dsOffer offer(PrepareOnWorker(path));
    }
    QFile::remove(path);
    EXPECT_FALSE(Load(path).ok) << "an offer outlived its scope";
}
