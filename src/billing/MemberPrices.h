#pragma once

#include "catalogue/MemberPriceClient.h"

#include <QList>
#include <QString>
#include <QStringList>

class CMaterialList;
class ObjectInfoList;

// What the price lookup asks for and what it writes back into the bills of materials.

// The product codes to price: the "customcode" of every product record of the project, then
// those of the bills' records, each once, in that order, empty ones left out. (Every billed item
// is asked for, also one whose product record is missing.)
QStringList CollectProductCodes(
    const ObjectInfoList& records, const CMaterialList& furniture, const CMaterialList& materials);

// Writes the rows' member prices and units into the bills: every record, in either list, whose
// product code a row names gets that row's member price ("-1", the service's "no member price",
// is stored as "0") and unit. Rows for codes that were not asked for, and rows without a code,
// change nothing; for a code answered twice the later row holds. Returns the records changed.
int ApplyMemberPrices(const QList<PriceRow>& rows, const QStringList& askedCodes,
    CMaterialList& furniture, CMaterialList& materials);
