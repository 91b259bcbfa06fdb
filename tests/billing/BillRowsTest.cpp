/*
 * Checks how MakeBill turns MaterialInfo records into bill lines and cells: which unit and price a
 * line takes for its kind and pricing mode, how wall paper quantities round up to whole rolls,
 * that nameless records are dropped, and how numbers become text. Each case builds a Bill from
 * records made by Record::Info, then reads the line's fields, the cells from Bill::Cells (indexed
 * like Bill::Headers) and the total row. The last test calls BillNumberText and BillUnitPrice
 * directly.
 */
#include "billing/BillRows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The field order matches the brace initialisers in the tests. Info copies each field into a
// MaterialInfo and gives every record the same picture path.
struct Record
{
    const char* name;
    const char* category;
    double amount; // square centimetres
    int count;
    double length, width; // millimetres
    const char* price;
    const char* memberPrice;
    const char* unit;
    const char* memberUnit;

    MaterialInfo Info() const
    {
        MaterialInfo info;
        info.m_name = QString::fromUtf8(name);
        info.m_categoryName = QString::fromUtf8(category);
        info.m_amount = amount;
        info.m_count = count;
        info.m_length = length;
        info.m_width = width;
        info.m_price = QString::fromUtf8(price);
        info.m_memberPrice = QString::fromUtf8(memberPrice);
        info.m_unit = QString::fromUtf8(unit);
        info.m_memberUnit = QString::fromUtf8(memberUnit);
        info.m_filePath = QStringLiteral("./model/1/1.jpg");
        return info;
    }
};

constexpr auto M = Bill::Kind::Materials;
constexpr auto F = Bill::Kind::Furniture;

} // namespace

// One record through the bill: the unit, price, quantity, area and total it is shown with.
TEST(BillRows, EachRecordIsPricedByItsKindAndMode)
{
    // Worked examples from the cases below. Floor boards in member mode cost 235.5 × 20 = 4710.
    // Tiles in catalogue mode cost 89 × 3.6 m² = 320.4, though the quantity shown is 10. An exact
    // eight-roll wall paper gets quantity 9 at 147.84, which is 1330.56.
    struct Case
    {
        const char* name;
        Bill::Kind kind;
        const char* mode;
        Record record;
        const char* unit;
        const char* unitPrice;
        qint64 quantity;
        const char* area;
        const char* total;
    };
    // A roll of 10050 x 530 mm covers 53265 cm².
    const Case cases[] = {
        { "floor boards by area, member", M, "1",
            { "橡木地板", "地板", 200000, 20, 910, 125, "268.00", "235.5", "平方米", "平方米" },
            "平方米", "235.5", 20, "20", "4710" },
        { "tiles by area, catalogue", M, "0",
            { "米白砖", "瓷砖/地砖", 36000, 10, 600, 600, "89", "217.56", "片", "平方米" }, "片",
            "89", 10, "3.6", "320.4" },
        { "wall paper: an exact fit still gets a spare roll", M, "1",
            { "条纹墙纸", "墙纸", 8 * 53265.0, 8, 10050, 530, "168", "147.84", "卷", "卷" }, "卷",
            "147.84", 9, "42.612", "1330.56" },
        { "wall paper: part of a roll is a roll", M, "0",
            { "条纹墙纸", "墙纸/无纺布墙纸", 2.5 * 53265.0, 3, 10050, 530, "168", "", "卷", "" },
            "卷", "168", 3, "13.3163", "504" },
        { "wall paper without a roll size counts its pieces", M, "1",
            { "墙纸", "墙纸", 5000, 4, 10050, 0, "168", "150", "卷", "" }, "卷", "150", 4, "0.5",
            "600" },
        { "other materials are counted, member unit roll", M, "1",
            { "涂料", "涂料", 1000, 2, 0, 0, "50", "40", "桶", "" }, "卷", "40", 2, "0.1", "80" },
        { "a price that is no number costs nothing", M, "0",
            { "地板", "地板", 10000, 1, 0, 0, "待定", "", "", "" }, "", "待定", 1, "1", "0" },
        { "furniture, member", F, "1",
            { "双人床", "家具", 0, 2, 1800, 2100, "3299.00", "2903.12", "件", "张" }, "张",
            "2903.12", 2, nullptr, "5806.24" },
        { "furniture, catalogue, six significant digits", F, "0",
            { "大床", "家具", 0, 1, 0, 0, "1234567", "", "件", "" }, "件", "1234567", 1, nullptr,
            "1.23457e+06" },
        { "doors by count even when called floor", F, "0",
            { "门", "地板", 50000, 3, 0, 0, "10", "", "樘", "" }, "樘", "10", 3, nullptr, "30" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode "1" takes the member price and unit, and "0" takes the catalogue ones: under "0"
        // the tile's member price of 217.56 is never used.
        const Bill bill = MakeBill(c.kind, { c.record.Info() }, QLatin1String(c.mode));
        ASSERT_EQ(bill.lines.size(), 1);
        const BillLine& line = bill.lines.front();
        EXPECT_EQ(line.unit, QString::fromUtf8(c.unit));
        EXPECT_EQ(line.unitPrice, QString::fromUtf8(c.unitPrice));
        EXPECT_EQ(line.quantity, c.quantity);
        const QList<BillCell> cells = bill.Cells(line);
        ASSERT_EQ(cells.size(), bill.Headers().size());
        // Column 9 is the quantity in both kinds' headers; it must be an Integer cell holding
        // line.quantity.
        EXPECT_EQ(cells.at(9).kind, BillCell::Kind::Integer);
        EXPECT_EQ(cells.at(9).number, double(c.quantity));
        // Only material bills have an area column, with cm² divided by 10000. For example, 2.5
        // rolls, or 133162.5 cm², show as 13.3163 after six significant digits.
        if (c.area) {
            EXPECT_EQ(cells.at(10).kind, BillCell::Kind::Text);
            EXPECT_EQ(cells.at(10).text, QLatin1String(c.area));
        }
        EXPECT_EQ(cells.last().kind, BillCell::Kind::Real);
        EXPECT_EQ(cells.last().text, QLatin1String(c.total));
        // Even the unpriced 待定 case must give a finite total, which shows as 0.
        EXPECT_TRUE(std::isfinite(cells.last().number));
        EXPECT_DOUBLE_EQ(bill.sum, line.total);
    }
}

// Records with an empty name give no line, and the total sums only the named ones: 1000.5 + 4 ×
// 250 = 2000.5.
TEST(BillRows, NamelessRecordsTakeNoLineAndTheTotalFollowsTheLast)
{
    const QList<MaterialInfo> records {
        Record { "", "家具", 0, 5, 0, 0, "100", "", "", "" }.Info(),
        Record { "床", "家具", 0, 1, 0, 0, "1000.5", "", "件", "" }.Info(),
        Record { "", "家具", 0, 5, 0, 0, "100", "", "", "" }.Info(),
        Record { "椅", "家具", 0, 4, 0, 0, "250", "", "把", "" }.Info(),
    };
    const Bill furniture = MakeBill(F, records, QStringLiteral("0"));
    ASSERT_EQ(furniture.lines.size(), 2);
    EXPECT_EQ(furniture.lines[0].name, QStringLiteral("床"));
    EXPECT_EQ(furniture.lines[1].name, QStringLiteral("椅"));
    EXPECT_TRUE(furniture.HasTotalRow());
    EXPECT_EQ(furniture.Headers(),
        QStringList({ "名称", "分类", "品牌", "规格", "材质", "风格", "颜色", "计价单位", "单价",
            "数量", "总价" }));
    // The total label sits in the column just before 总价, which is index 9 of the eleven furniture
    // headers.
    EXPECT_EQ(furniture.TotalLabelColumn(), 9);
    const QList<BillCell> total = furniture.TotalCells();
    ASSERT_EQ(total.size(), 2);
    EXPECT_EQ(total[0].text, QStringLiteral("价格统计"));
    EXPECT_EQ(total[1].kind, BillCell::Kind::Real);
    EXPECT_DOUBLE_EQ(total[1].number, 2000.5);
    EXPECT_EQ(total[1].text, QStringLiteral("2000.5"));

    // An empty bill keeps its headers but has no total row. For materials, the extra area column
    // moves the label to index 10.
    const Bill materials = MakeBill(M, {}, QStringLiteral("1"));
    EXPECT_FALSE(materials.HasTotalRow());
    EXPECT_EQ(materials.Headers().size(), 12);
    EXPECT_EQ(materials.Headers().at(10), QStringLiteral("面积/m*m"));
    EXPECT_EQ(materials.TotalLabelColumn(), 10);
}

// BillNumberText gives at most six significant digits and uses exponent form beyond that. Negative
// zero and NaN both show as 0.
TEST(BillRows, NumbersAreShownWithSixSignificantDigits)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = { { 12.5, "12.5" }, { 1234567, "1.23457e+06" }, { 0.1 + 0.2, "0.3" },
        { -0.0, "0" }, { 100000, "100000" }, { std::nan(""), "0" } };
    for (const Case& c : cases)
        EXPECT_EQ(BillNumberText(c.value), QLatin1String(c.text)) << c.value;
    // BillUnitPrice ignores surrounding spaces, but gives 0 for infinity and for text after the
    // number.
    EXPECT_EQ(BillUnitPrice(QStringLiteral(" 12.5 ")), 12.5);
    EXPECT_EQ(BillUnitPrice(QStringLiteral("inf")), 0.0);
    EXPECT_EQ(BillUnitPrice(QStringLiteral("12元")), 0.0);
}
