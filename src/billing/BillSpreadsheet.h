#pragma once

#include "billing/BillRows.h"
#include "platform/Spreadsheet.h"

// The spreadsheet of the two bills: the sheet "材料清单" (12 columns) with the materials and the
// sheet "家具清单" (11 columns) with the furniture, each with its header row 1, one row per line
// from row 2 and, after the last line, the total row ("价格统计" and the sum). Texts are text
// cells, the quantity an integer, the area a text, line totals and sums reals.
SpreadsheetBook MakeBillSpreadsheet(const Bill& materials, const Bill& furniture);

// The file name stem of an export made at this moment: "报价清单-yyyyMMdd-hhmmss".
QString BillSpreadsheetStem();
