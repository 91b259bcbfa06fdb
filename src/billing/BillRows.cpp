#include "billing/BillRows.h"

#include "catalogue/ItemDescription.h"

#include <QCoreApplication>

#include <cmath>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("MaterialReportDialog", text);
}

// Quantities beyond this are not counts a bill can mean; the record's own count is shown instead.
constexpr double kMaxQuantity = 1e12;

bool IsAreaPriced(const QString& categoryWord)
{
    return categoryWord == MaterialCategory::Floor || categoryWord == MaterialCategory::Tile;
}

double Finite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Rolls of wall paper for the papered area: the area over one roll's area, plus one (so an exact
// fit still gets a spare roll). The amount is in square centimetres and the roll's catalogue
// sizes in millimetres. A roll without a size has no roll count; its record's count is shown.
qint64 WallPaperRolls(const MaterialInfo& record)
{
    const double rollArea = (record.m_length / 10.0) * (record.m_width / 10.0);
    if (!(rollArea > 0.0) || !std::isfinite(rollArea) || !(record.m_amount >= 0.0))
        return record.m_count;
    const double rolls = std::floor(record.m_amount / rollArea + 1.0);
    if (!(rolls <= kMaxQuantity))
        return record.m_count;
    return qint64(rolls);
}

BillCell Text(const QString& text)
{
    return BillCell { BillCell::Kind::Text, text, 0.0 };
}

BillCell Real(double value)
{
    return BillCell { BillCell::Kind::Real, BillNumberText(value), value };
}

} // namespace

QString BillNumberText(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(value, 'g', 6);
}

double BillUnitPrice(const QString& priceText)
{
    bool ok = false;
    const double price = priceText.trimmed().toDouble(&ok);
    return ok && std::isfinite(price) ? price : 0.0;
}

Bill MakeBill(Bill::Kind kind, const QList<MaterialInfo>& records, const QString& mode)
{
    Bill bill;
    bill.kind = kind;
    const bool member = mode == QLatin1String("1");
    for (const MaterialInfo& record : records) {
        if (record.m_name.isEmpty())
            continue;
        BillLine line;
        line.name = record.m_name;
        line.category = record.m_categoryName;
        line.picturePath = record.m_filePath;
        line.brand = record.m_brandName;
        line.spec = record.m_spec;
        line.material = record.m_material;
        line.style = record.m_styleName;
        line.colour = record.m_color;
        line.unitPrice = member ? record.m_memberPrice : record.m_price;
        const double price = BillUnitPrice(line.unitPrice);
        if (kind == Bill::Kind::Materials) {
            // Categories are matched by their word, so "瓷砖/地砖" counts as a tile as "瓷砖" does.
            const QString word = CategoryWordOf(record.m_categoryName);
            const bool byArea = IsAreaPriced(word);
            if (member)
                line.unit = byArea ? Tr("平方米") : Tr("卷");
            else
                line.unit = record.m_unit;
            line.quantity
                = word == MaterialCategory::WallPaper ? WallPaperRolls(record) : record.m_count;
            line.area = Finite(record.m_amount / 10000.0);
            line.total = Finite(byArea ? price * line.area : double(line.quantity) * price);
        } else {
            line.unit = member ? record.m_memberUnit : record.m_unit;
            line.quantity = record.m_count;
            line.total = Finite(double(line.quantity) * price);
        }
        bill.sum += line.total;
        bill.lines.append(line);
    }
    bill.sum = Finite(bill.sum);
    return bill;
}

QStringList Bill::Headers() const
{
    QStringList headers { Tr("名称"), Tr("分类"), Tr("品牌"), Tr("规格"), Tr("材质"), Tr("风格"),
        Tr("颜色"), Tr("计价单位"), Tr("单价"), Tr("数量") };
    if (kind == Kind::Materials)
        headers.append(Tr("面积/m*m"));
    headers.append(Tr("总价"));
    return headers;
}

QList<BillCell> Bill::Cells(const BillLine& line) const
{
    QList<BillCell> cells { Text(line.name), Text(line.category), Text(line.brand), Text(line.spec),
        Text(line.material), Text(line.style), Text(line.colour), Text(line.unit),
        Text(line.unitPrice),
        BillCell {
            BillCell::Kind::Integer, QString::number(line.quantity), double(line.quantity) } };
    if (kind == Kind::Materials)
        cells.append(Text(BillNumberText(line.area)));
    cells.append(Real(line.total));
    return cells;
}

QList<BillCell> Bill::TotalCells() const
{
    return { Text(Tr("价格统计")), Real(sum) };
}
