/*
 * Gathers the product codes for a member-price lookup and writes the lookup's answers back into
 * the furniture and material lists. CollectProductCodes takes the codes of the product records,
 * then furniture, then materials, each once in first-seen order. ApplyMemberPrices is given that
 * asked list with the rows and applies only answers to asked codes.
 */
#include "billing/MemberPrices.h"

#include "catalogue/ProductRecords.h"
#include "core/MaterialList.h"

#include <QHash>
#include <QSet>

QStringList CollectProductCodes(
    const ObjectInfoList& records, const CMaterialList& furniture, const CMaterialList& materials)
{
    QStringList codes;
    QSet<QString> seen;
    // The set makes the duplicate check cheap while the list keeps first-seen order: codes A, B,
    // A, empty give [A, B].
    const auto add = [&codes, &seen](const QString& code) {
        if (code.isEmpty() || seen.contains(code))
            return;
        seen.insert(code);
        codes.append(code);
    };
    for (const QByteArray& code : records.ValuesOf(QByteArrayLiteral("customcode")))
        add(QString::fromUtf8(code));
    for (const CMaterialList* list : { &furniture, &materials }) {
        for (const MaterialInfo& item : list->GetItems())
            add(item.m_customCode);
    }
    return codes;
}

int ApplyMemberPrices(const QList<PriceRow>& rows, const QStringList& askedCodes,
    CMaterialList& furniture, CMaterialList& materials)
{
    const QSet<QString> asked(askedCodes.cbegin(), askedCodes.cend());
    QHash<QString, PriceRow> answers;
    for (const PriceRow& row : rows) {
        // insert replaces an earlier row for the same code, so the last row for a code wins.
        if (!row.productCode.isEmpty() && asked.contains(row.productCode))
            answers.insert(row.productCode, row);
    }
    int changed = 0;
    for (CMaterialList* list : { &furniture, &materials }) {
        for (MaterialInfo& item : list->GetItems()) {
            const auto answer = answers.constFind(item.m_customCode);
            // Every item with a matching code is counted, so a code shared by three items adds 3
            // to the result.
            if (item.m_customCode.isEmpty() || answer == answers.cend())
                continue;
            item.m_memberPrice = answer->memberPrice == QLatin1String("-1") ? QStringLiteral("0")
                                                                            : answer->memberPrice;
            item.m_memberUnit = answer->productUnit;
            ++changed;
        }
    }
    return changed;
}
