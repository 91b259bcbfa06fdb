// Files of the catalogue folder are opened beneath it with no link followed at any component, by
// the kernel's walk and by the component-wise one it falls back to.

#include "service/OpenBeneath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

class OpenBeneathTest : public ::testing::TestWithParam<BeneathWalk>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("catalogue"));
        QDir().mkpath(m_root + QStringLiteral("/items/7"));
        QDir().mkpath(m_dir.filePath(QStringLiteral("elsewhere")));
        Write(m_root + QStringLiteral("/items/7/7.json"), "inside");
        Write(m_dir.filePath(QStringLiteral("elsewhere/7.json")), "outside");
        m_rootFd
            = ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(m_rootFd, 0);
    }

    void TearDown() override
    {
        if (m_rootFd >= 0)
            ::close(m_rootFd);
    }

    static void Write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // What the open gives: the file's bytes, or "" when it is refused.
    QByteArray Read(const char* relative)
    {
        const int fd = OpenBeneath(m_rootFd, relative, O_RDONLY | O_NONBLOCK, GetParam());
        if (fd < 0)
            return QByteArray();
        QByteArray bytes(64, '\0');
        const ssize_t size = ::read(fd, bytes.data(), bytes.size());
        ::close(fd);
        return bytes.left(size < 0 ? 0 : size);
    }

    QTemporaryDir m_dir;
    QString m_root;
    int m_rootFd = -1;
};

} // namespace

TEST_P(OpenBeneathTest, LinksAtAnyComponentAndClimbingNamesAreRefused)
{
    QFile::link(m_dir.filePath(QStringLiteral("elsewhere")), m_root + QStringLiteral("/items/8"));
    QFile::link(m_root + QStringLiteral("/items/7"), m_root + QStringLiteral("/items/9"));
    QFile::link(m_root + QStringLiteral("/items"), m_root + QStringLiteral("/goods"));
    QFile::link(
        m_root + QStringLiteral("/items/7/7.json"), m_root + QStringLiteral("/items/7/10.json"));
    struct Case
    {
        const char* relative;
        QByteArray expected;
    };
    const Case cases[] = {
        { "items/7/7.json", "inside" },
        { "items/8/7.json", "" }, // a middle component linking out
        { "items/9/7.json", "" }, // one linking to a folder inside
        { "goods/7/7.json", "" }, // the first component
        { "items/7/10.json", "" }, // the last component
        { "items/7/../7/7.json", "" },
        { "items/./7/7.json", "" },
        { "items//7/7.json", "" },
        { "../elsewhere/7.json", "" },
        { "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(Read(c.relative), c.expected);
    }
    // An absolute name would leave the folder whatever the walk.
    const QByteArray absolute
        = QFile::encodeName(m_dir.filePath(QStringLiteral("elsewhere/7.json")));
    EXPECT_LT(OpenBeneath(m_rootFd, absolute, O_RDONLY, GetParam()), 0);
}

// A file outside was opened while the item folder was swapped for a link to a folder outside: the
// path was checked and then opened, and only its last component was guarded.
TEST_P(OpenBeneathTest, AFolderSwappedForALinkNeverOpensTheFileOutside)
{
    const QByteArray folder = QFile::encodeName(m_root + QStringLiteral("/items/7"));
    const QByteArray link = QFile::encodeName(m_root + QStringLiteral("/items/7-swap"));
    ASSERT_TRUE(
        QFile::link(m_dir.filePath(QStringLiteral("elsewhere")), QString::fromLocal8Bit(link)));
    for (int i = 0; i < 2; ++i) // the file system swaps, and the folder is back in place
        ASSERT_EQ(
            ::renameat2(AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE),
            0);
    std::atomic<bool> stop { false };
    std::atomic<int> swaps { 0 };
    std::thread swapper([&] {
        while (!stop.load()) {
            if (::renameat2(
                    AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE)
                == 0)
                ++swaps;
        }
    });
    int inside = 0;
    int outside = 0;
    for (int i = 0; i < 20000 || swaps.load() < 100; ++i) {
        const QByteArray bytes = Read("items/7/7.json");
        inside += bytes == "inside" ? 1 : 0;
        outside += bytes == "outside" ? 1 : 0;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(outside, 0) << "of 20000 opens during " << swaps.load() << " swaps";
    EXPECT_GT(inside, 0);
}

INSTANTIATE_TEST_SUITE_P(Walks, OpenBeneathTest,
    ::testing::Values(BeneathWalk::Best, BeneathWalk::ComponentWise),
    [](const ::testing::TestParamInfo<BeneathWalk>& info) {
        return info.param == BeneathWalk::Best
            ? (KernelWalksBeneath() ? "Kernel" : "BestWithoutKernel")
            : "ComponentWise";
    });
