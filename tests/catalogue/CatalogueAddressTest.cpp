/*
 * Tests the catalogue address helpers: splitting a package download into kPackageParts byte ranges
 * and writing each as a Range header value, telling which texts are item ids, and building an
 * item's description and package addresses from a service base. The range cases compare whole
 * header strings. Any change to how the size is split or how the header is spelled fails here
 * first, including for tiny and empty sizes.
 */
#include "catalogue/CatalogueAddress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The Range header value of every part, in part order, so a case can compare the whole sequence at
// once.
std::vector<QByteArray> AllRanges(qint64 size)
{
    std::vector<QByteArray> ranges;
    for (int i = 0; i < kPackageParts; ++i) {
        const PackageRange r = PackagePartRange(size, i);
        ranges.push_back(RangeHeaderValue(r.start, r.end));
    }
    return ranges;
}

} // namespace

TEST(CatalogueAddressTest, PackagesAreAskedForInTenOverlappingRanges)
{
    struct Case
    {
        const char* name;
        qint64 size;
        std::vector<QByteArray> ranges;
    };
    // The expectations fit an end of floor(size * (i + 1) / 10) and a start one below the previous
    // part's end, with the first part starting at 0. For 1003 bytes the ends run 100, 200, 300,
    // 401 (from 401.2), and the fifth part starts at 400. For 5 bytes the ends are 0, 1, 1, 2, 2,
    // so the second start is -1 and later parts repeat ranges. The expected strings pin exactly
    // these values.
    const Case cases[] = {
        { "1000 bytes", 1000,
            { "Bytes=0-100", "Bytes=99-200", "Bytes=199-300", "Bytes=299-400", "Bytes=399-500",
                "Bytes=499-600", "Bytes=599-700", "Bytes=699-800", "Bytes=799-900",
                "Bytes=899-1000" } },
        { "1003 bytes", 1003,
            { "Bytes=0-100", "Bytes=99-200", "Bytes=199-300", "Bytes=299-401", "Bytes=400-501",
                "Bytes=500-601", "Bytes=600-702", "Bytes=701-802", "Bytes=801-902",
                "Bytes=901-1003" } },
        { "5 bytes", 5,
            { "Bytes=0-0", "Bytes=-1-1", "Bytes=0-1", "Bytes=0-2", "Bytes=1-2", "Bytes=1-3",
                "Bytes=2-3", "Bytes=2-4", "Bytes=3-4", "Bytes=3-5" } },
        { "empty", 0,
            { "Bytes=0-0", "Bytes=-1-0", "Bytes=-1-0", "Bytes=-1-0", "Bytes=-1-0", "Bytes=-1-0",
                "Bytes=-1-0", "Bytes=-1-0", "Bytes=-1-0", "Bytes=-1-0" } },
        // Sizes past 2^31 are held in 64 bits all the way.
        { "3 GB", 3000000000LL,
            { "Bytes=0-300000000", "Bytes=299999999-600000000", "Bytes=599999999-900000000",
                "Bytes=899999999-1200000000", "Bytes=1199999999-1500000000",
                "Bytes=1499999999-1800000000", "Bytes=1799999999-2100000000",
                "Bytes=2099999999-2400000000", "Bytes=2399999999-2700000000",
                "Bytes=2699999999-3000000000" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AllRanges(c.size), c.ranges);
    }
}

TEST(CatalogueAddressTest, OnlyDigitsAreItemIds)
{
    struct Case
    {
        const char* text;
        bool id;
    };
    // Eighteen digits are accepted and nineteen are not. Signs, spaces, path characters and
    // non-ASCII digits are all refused.
    const Case cases[] = {
        { "12345", true },
        { "0", true },
        { "123456789012345678", true },
        { "1234567890123456789", false }, // longer than any id
        { "12a45", false },
        { "123 ", false },
        { " 123", false },
        { "", false },
        { "-5", false },
        { "../1", false },
        { "\xd9\xa1\xd9\xa2", false }, // Arabic-Indic digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The bytes are read as UTF-8, so the check sees whole characters rather than single
        // bytes.
        EXPECT_EQ(IsCatalogueItemId(QString::fromUtf8(c.text)), c.id);
    }
}

TEST(CatalogueAddressTest, ItemAddressesJoinTheBaseAndEncodeTheId)
{
    const QUrl base(QStringLiteral("http://127.0.0.1:8080/"));
    EXPECT_EQ(ItemDescriptionUrl(base, QStringLiteral("7")).toString(),
        QStringLiteral("http://127.0.0.1:8080/ProductDetail.aspx?id=7"));
    // A base without a trailing slash keeps its last segment, and the package path is added after
    // it.
    EXPECT_EQ(ItemPackageUrl(QUrl(QStringLiteral("http://shop.example/cat")), QStringLiteral("7"))
                  .toString(QUrl::FullyEncoded),
        QStringLiteral("http://shop.example/cat/download/downloadmodelfile.aspx?id=7"));
    // Whatever an id holds cannot add query keys or leave the path.
    EXPECT_EQ(ItemDescriptionUrl(base, QStringLiteral("1&x=../2")).toString(QUrl::FullyEncoded),
        QStringLiteral("http://127.0.0.1:8080/ProductDetail.aspx?id=1%26x%3D..%2F2"));
}
