/*
 * Checks how CTextureMan caches CTexture objects by path: one read per path, the reference the
 * cache keeps on each entry, and what Clear, Release and Remove do to that reference. It also
 * checks that the processing chosen on the first request sticks to the entry. Each test starts
 * from a fresh cache built in SetUp and writes small 4 x 4 pictures into its own temporary folder.
 * Requests either carry a catalogue item or take one from the provider set with
 * SetCurrentItemProvider. The cache also serves as the global texture source that materials reach.
 */
#include "render/TextureMan.h"

#include "TextureTestSupport.h"
#include "core/Globals.h"
#include "core/Material3D.h"
#include "core/MaterialInfo.h"
#include "core/TextureSource.h"
#include "render/Texture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using TextureTest::Item;

namespace {

class TextureManTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every picture is written below this folder, so without it no later path would point at a
        // real file.
        ASSERT_TRUE(m_dir.isValid());
        // A fresh cache per test keeps entries and reference counts from carrying over, and makes
        // it the singleton and texture source checked below.
        m_cache = std::make_unique<CTextureMan>();
    }
    void TearDown() override { m_cache.reset(); }

    // Writes a flat brown 4 x 4 PNG under the given name and returns its full path, which is the
    // key the cache looks up.
    QString Picture(const QString& name)
    {
        return TextureTest::WritePicture(
            m_dir, name, TextureTest::FilledPicture(4, 4, qRgb(120, 80, 40)));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CTextureMan> m_cache;
};

} // namespace

TEST_F(TextureManTest, SamePathGivesSameTextureFromOneRead)
{
    const QString path = Picture("a.png");
    // An empty category with zero sizes asks for a plain picture; the count of 1 shows the caller
    // gets a borrowed pointer while the cache holds the only reference.
    CTexture* first = m_cache->GetTexture(path, Item(u"", 0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRefCount(), 1); // the cache's own reference

    // With the file gone, only the cached picture can answer.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(m_cache->GetTexture(path, Item(u"", 0, 0)), first);
    // Handing out an already cached texture adds no reference.
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(m_cache->GetCount(), 1);

    // The path is the key exactly: another spelling is another entry.
    const QString other = Picture("A.png");
    // The cache compares the path string, not the file behind it, so a different spelling makes a
    // second entry.
    EXPECT_NE(m_cache->GetTexture(other, Item(u"", 0, 0)), first);
    EXPECT_EQ(m_cache->GetCount(), 2);
}

TEST_F(TextureManTest, EmptyOrUnreadablePathsGiveNullAndLeaveTheCache)
{
    // This entry gives the count of 1 that every failing case below must leave as it is.
    ASSERT_NE(m_cache->GetTexture(Picture("kept.png"), Item(u"", 0, 0)), nullptr);

    const QString garbage = TextureTest::WriteNonPicture(m_dir, "garbage.png", "no picture");

    struct Case
    {
        const char* name;
        QString path;
    };
    // Empty, absent and non-picture paths cover the ways loading can fail before any texture
    // exists.
    const Case cases[] = {
        { "empty path", QString() },
        { "missing file", m_dir.filePath("missing.png") },
        { "unreadable file", garbage },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case goes through all three entry points: with an explicit item, path-only, and
        // AcquireTexture, which would otherwise also take a reference.
        EXPECT_EQ(m_cache->GetTexture(c.path, Item(MaterialCategory::Tile, 600, 300)), nullptr);
        EXPECT_EQ(m_cache->GetTexture(c.path), nullptr);
        EXPECT_EQ(m_cache->AcquireTexture(c.path), nullptr);
        EXPECT_EQ(m_cache->GetCount(), 1);
    }

    // A failure is not remembered: once the picture exists it loads.
    const QString late = m_dir.filePath("missing.png");
    Picture("missing.png");
    // The path that failed above now loads, so no failure was stored for it.
    EXPECT_NE(m_cache->GetTexture(late, Item(u"", 0, 0)), nullptr);
    EXPECT_EQ(m_cache->GetCount(), 2);
}

TEST_F(TextureManTest, ClearLeavesHeldTexturesToTheirHolders)
{
    const QString path = Picture("held.png");
    CTexture* held = m_cache->GetTexture(path, Item(u"", 0, 0));
    ASSERT_NE(held, nullptr);
    // Two extra references stand for outside holders, giving 3 with the cache's own.
    held->AddRef();
    held->AddRef();
    ASSERT_EQ(held->GetRefCount(), 3);

    m_cache->Clear();

    EXPECT_EQ(m_cache->GetCount(), 0);
    // Clear empties the cache but drops only its own reference, 3 to 2, so the holders' object
    // survives with its path.
    EXPECT_EQ(held->GetRefCount(), 2);
    EXPECT_EQ(held->GetPath(), path);

    // With the entry gone, the same path loads a new object instead of reviving the held one.
    CTexture* fresh = m_cache->GetTexture(path, Item(u"", 0, 0));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, held);
    EXPECT_EQ(fresh->GetRefCount(), 1);

    // The holders give back their two references; the last Release returns 0 and deletes the old
    // texture.
    EXPECT_EQ(held->Release(), 1);
    EXPECT_EQ(held->Release(), 0);
}

TEST_F(TextureManTest, FirstRequestFixesTheProcessing)
{
    const QString path = Picture("tile.png");
    // The tile item gives 600 / 10 x 300 / 10 = 60 x 30.
    CTexture* tile = m_cache->GetTexture(path, Item(MaterialCategory::Tile, 600, 300));
    ASSERT_NE(tile, nullptr);
    // A wall paper item of width 530 would give 53 x 53, yet the cached texture comes back with
    // the tile size and category from its first load.
    CTexture* again = m_cache->GetTexture(path, Item(MaterialCategory::WallPaper, 10000, 530));
    EXPECT_EQ(again, tile);
    double width = 0, height = 0;
    again->GetTileSize(width, height);
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(again->GetCategory(), MaterialCategory::Tile);
}

TEST_F(TextureManTest, PathOnlyRequestsUseTheCurrentItem)
{
    MaterialInfo current = Item(MaterialCategory::WallPaper, 10000, 530);
    // The lambda captures current by reference, so each path-only request sees whatever current
    // holds at that moment.
    m_cache->SetCurrentItemProvider([&current] { return current; });

    // Wall paper tiles are squares of width / 10: 530 gives 53 x 53.
    CTexture* paper = m_cache->GetTexture(Picture("paper.png"));
    ASSERT_NE(paper, nullptr);
    double width = 0, height = 0;
    paper->GetTileSize(width, height);
    EXPECT_EQ(width, 53);
    EXPECT_EQ(height, 53);

    current = Item(MaterialCategory::Tile, 600, 300);
    CTexture* tile = m_cache->GetTexture(Picture("tile.png"));
    ASSERT_NE(tile, nullptr);
    tile->GetTileSize(width, height);
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, 30);

    // No provider: a plain picture.
    m_cache->SetCurrentItemProvider(nullptr);
    // Without a provider the size falls back to the 50 x 50 that an item without a category gets.
    CTexture* plain = m_cache->GetTexture(Picture("plain.png"));
    ASSERT_NE(plain, nullptr);
    plain->GetTileSize(width, height);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 50);
}

TEST_F(TextureManTest, MaterialsReachTheCacheAsTextureSource)
{
    // The cache built in SetUp is both the texture source and the singleton.
    EXPECT_EQ(GetTextureSource(), m_cache.get());
    EXPECT_EQ(CTextureMan::GetSingletonPtr(), m_cache.get());

    const QString savedPath = g_szCurrentPath;
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("model/texture")));
    // The material resolves wood.png under model/texture of the current path by the time
    // SetTexture returns, so the global points at the temporary folder only around that call and
    // is restored at once.
    g_szCurrentPath = m_dir.path();
    Picture("model/texture/wood.png");

    MATERIAL3D material;
    material.SetTexture("wood.png");
    g_szCurrentPath = savedPath;

    CTexture* texture = material.GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetRefCount(), 2); // the cache's and the material's
    // AcquireTexture finds the same entry by its path and adds a reference, 2 to 3; ReleaseTexture
    // gives it back.
    EXPECT_EQ(m_cache->AcquireTexture(texture->GetPath()), texture);
    EXPECT_EQ(texture->GetRefCount(), 3);
    m_cache->ReleaseTexture(texture);
    EXPECT_EQ(texture->GetRefCount(), 2);
    texture->Release();

    // Destroying the cache unregisters it, so afterwards materials find no texture source.
    m_cache.reset();
    EXPECT_EQ(GetTextureSource(), nullptr);
}

TEST_F(TextureManTest, ReleaseAndRemoveDropTheCachesReference)
{
    const QString path = Picture("a.png");
    CTexture* texture = m_cache->GetTexture(path, Item(u"", 0, 0));
    ASSERT_NE(texture, nullptr);
    // The extra reference lets the object outlive the cache's release below.
    texture->AddRef(); // a holder

    // A null pointer and a texture the cache never handed out are both ignored: neither the entry
    // count nor the reference count moves.
    m_cache->Release(nullptr);
    CTexture stranger;
    m_cache->Release(&stranger);
    EXPECT_EQ(m_cache->GetCount(), 1);
    EXPECT_EQ(texture->GetRefCount(), 2);

    // Releasing a cached texture drops its entry and the cache's reference, 2 to 1, leaving only
    // the holder's.
    m_cache->Release(texture);
    EXPECT_EQ(m_cache->GetCount(), 0);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(texture->Release(), 0);

    // Fault pinned: removing an entry kept the cache's reference, so the texture never died.
    CTexture* removed = m_cache->GetTexture(path, Item(u"", 0, 0));
    ASSERT_NE(removed, nullptr);
    removed->AddRef();
    // Remove takes a path; a path the cache does not hold changes nothing.
    m_cache->Remove(m_dir.filePath("other.png"));
    EXPECT_EQ(m_cache->GetCount(), 1);
    // Removing the held path drops the entry and the cache's reference, so the holder's last
    // Release deletes the texture.
    m_cache->Remove(path);
    EXPECT_EQ(m_cache->GetCount(), 0);
    EXPECT_EQ(removed->GetRefCount(), 1);
    EXPECT_EQ(removed->Release(), 0);
}
