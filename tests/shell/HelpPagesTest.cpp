// The help centre's pages as the help centre shows them where the desktop has no web browser: in
// a text browser of 720 x 560, which reads the page's own markup and no linked style sheet.

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The laid-out width of the text of a table cell (its widest line) and where the cell's text
// starts, in document coordinates; the cell's line count.
struct CellText
{
    qreal left = 0;
    qreal right = 0;
    int lines = 0;
};

CellText TextOf(const QTextDocument& document, const QTextTableCell& cell)
{
    CellText text;
    bool first = true;
    for (QTextBlock block = cell.firstCursorPosition().block();
         block.isValid() && block.position() <= cell.lastCursorPosition().position();
         block = block.next()) {
        const QRectF box = document.documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal left = box.left() + line.x();
            const qreal right = left + line.naturalTextWidth();
            text.left = first ? left : std::min(text.left, left);
            text.right = first ? right : std::max(text.right, right);
            first = false;
            ++text.lines;
        }
    }
    return text;
}

} // namespace

// The key column of 功能键及快捷键 ran into the column beside it and broke combinations over
// lines: every combination stays on one line, clear of the action beside it.
TEST(HelpPages, KeyCombinationsStayOnOneLineClearOfTheirAction)
{
    QTextBrowser page;
    page.resize(720, 560);
    page.setSource(
        QUrl::fromLocalFile(QStringLiteral(WENDMOOR_RESOURCES_DIR "/HelpCenter/functionKey.html")));
    page.show();
    QTextDocument& document = *page.document();
    document.setTextWidth(page.viewport()->width());
    (void)document.size(); // lays the document out

    int rows = 0;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table || table->columns() < 2)
            continue;
        for (int row = 1; row < table->rows(); ++row) {
            const CellText keys = TextOf(document, table->cellAt(row, 0));
            const CellText action = TextOf(document, table->cellAt(row, 1));
            SCOPED_TRACE(table->cellAt(row, 0).firstCursorPosition().block().text().toStdString());
            EXPECT_EQ(keys.lines, 1);
            // A blank's width at least between the keys and the action.
            EXPECT_LE(keys.right + 4, action.left);
            ++rows;
        }
    }
    EXPECT_GT(rows, 10);
}
