/*
 * Paints a framed panel: a rounded border clips a checkerboard fill, the subclass's paint() runs
 * inside that clip, an optional rich-text description box is laid on top, and the border is
 * stroked last so it covers the content's edges. With preferImage set, the whole frame is painted
 * once into m_cachedImage and copied to the screen on later paints. A resize, a toggle or a new
 * description empties the cache, and the next paint builds a fresh image. The frame can also
 * colour a source file as HTML and show it in a text browser window that it owns and replaces.
 */
#include "shell/arthurstyle/ArthurFrame.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtDebug>

namespace {

constexpr int kTileSize = 128;
constexpr qreal kRadius = 16.0;
const QColor kTileShade(230, 230, 230);

// Two 64-pixel shaded squares on the diagonal of a 128-pixel white tile; the tile brush repeats it
// into a checkerboard of 64-pixel cells.
QPixmap CheckerTile()
{
    QPixmap tile(kTileSize, kTileSize);
    tile.fill(Qt::white);
    QPainter painter(&tile);
    painter.fillRect(0, 0, 64, 64, kTileShade);
    painter.fillRect(64, 64, 64, 64, kTileShade);
    return tile;
}

QPainterPath Border(const QRect& rect)
{
    QPainterPath path;
    // The half-pixel inset puts the 1-pixel antialiased stroke on pixel centres, so the widget's
    // edge does not cut the border.
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    return path;
}

} // namespace

ArthurFrame::ArthurFrame(QWidget* parent)
    : QWidget(parent)
    , m_tile(CheckerTile())
{
}

ArthurFrame::~ArthurFrame()
{
    // The browser is created without a parent, so the frame must delete it; deleting a null
    // pointer does nothing.
    delete m_sourceWindow;
}

void ArthurFrame::setDescriptionEnabled(bool enabled)
{
    // The early return keeps descriptionEnabledChanged from firing when the value is unchanged.
    if (m_showDoc == enabled)
        return;
    m_showDoc = enabled;
    m_cachedImage = QImage();
    update();
    emit descriptionEnabledChanged(enabled);
}

void ArthurFrame::setPreferImage(bool prefer)
{
    m_preferImage = prefer;
    m_cachedImage = QImage();
    update();
}

void ArthurFrame::setDescription(const QString& htmlText)
{
    m_document = std::make_unique<QTextDocument>();
    m_document->setHtml(htmlText);
    m_cachedImage = QImage();
}

void ArthurFrame::loadDescription(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("Unable to load resource file: '%1'").arg(fileName);
        // A failed read drops any earlier description, so none is painted afterwards.
        m_document.reset();
        return;
    }
    setDescription(QString::fromUtf8(file.readAll()));
}

void ArthurFrame::resizeEvent(QResizeEvent* event)
{
    m_cachedImage = QImage();
    QWidget::resizeEvent(event);
}

void ArthurFrame::paintFramed(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath border = Border(rect());
    painter->fillPath(border, QBrush(m_tile));
    // The clip and anything paint() changes are undone before the description and the border,
    // which must not be clipped or restyled by the subclass.
    painter->save();
    painter->setClipPath(border);
    paint(painter);
    painter->restore();
    if (m_showDoc && m_document)
        paintDescription(painter);
    painter->setPen(QPen(QColor(150, 150, 150), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(border);
}

void ArthurFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_preferImage) {
        paintFramed(&painter);
        return;
    }
    // A cleared cache is a null image whose size never equals the widget's, so emptying it is
    // enough to force a repaint into a new image.
    if (m_cachedImage.size() != size()) {
        m_cachedImage = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        // A transparent start keeps the corners outside the rounded border see-through when the
        // image is drawn.
        m_cachedImage.fill(Qt::transparent);
        QPainter imagePainter(&m_cachedImage);
        paintFramed(&imagePainter);
    }
    painter.drawImage(0, 0, m_cachedImage);
}

void ArthurFrame::paintDescription(QPainter* painter)
{
    const int margin = 40;
    // The text width is at least 50: a 300-pixel widget gives 220, a 100-pixel one gives 50 rather
    // than 20. The box is then centred vertically.
    const int width = qMax(50, this->width() - 2 * margin);
    m_document->setTextWidth(width);
    const QSizeF size = m_document->size();
    const QRectF box(margin, (height() - size.height()) / 2.0, width, size.height());
    painter->save();
    painter->setPen(QPen(QColor(150, 150, 150), 1));
    painter->setBrush(QColor(255, 255, 255, 220));
    painter->drawRoundedRect(box.adjusted(-8, -8, 8, 8), 8, 8);
    painter->translate(box.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    m_document->documentLayout()->draw(painter, context);
    painter->restore();
}

QString ArthurFrame::SourceToHtml(const QString& source)
{
    // Escaping comes first, so the font tags added below are not escaped themselves. The keyword
    // pattern's lookbehind skips words after '#' or a word character, so the "if" in "#if",
    // already coloured navy, is not coloured again.
    QString text = source;
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));

    static const QRegularExpression literal(QStringLiteral("(\"[^\"\\n]*\")"));
    text.replace(literal, QStringLiteral("<font color=green>\\1</font>"));
    static const QRegularExpression comment(QStringLiteral("(//.+)\\n"));
    text.replace(comment, QStringLiteral("<font color=red>\\1</font>\n"));
    static const QRegularExpression number(QStringLiteral("\\b(\\d+)\\b"));
    text.replace(number, QStringLiteral("<font color=navy>\\1</font>"));

    static const QRegularExpression preprocessor(
        QStringLiteral("(#(?:define|include|else|endif|ifndef|ifdef|if)\\b)"));
    text.replace(preprocessor, QStringLiteral("<font color=navy>\\1</font>"));
    static const QRegularExpression keyword(QStringLiteral(
        "(?<![#\\w])(this|new|static|const|double|case|uint|void|int|switch|if|for)\\b"));
    text.replace(keyword, QStringLiteral("<font color=olive>\\1</font>"));
    return QStringLiteral("<html><pre>") + text + QStringLiteral("</pre></html>");
}

void ArthurFrame::showSource()
{
    QString html;
    if (m_sourceFileName.isEmpty()) {
        html = QStringLiteral("No source for widget: '%1'").arg(objectName()).toHtmlEscaped();
    } else {
        QFile file(m_sourceFileName);
        if (file.open(QIODevice::ReadOnly))
            html = SourceToHtml(QString::fromUtf8(file.readAll()));
        else
            html
                = QStringLiteral("Could not open file: '%1'").arg(m_sourceFileName).toHtmlEscaped();
    }
    // The previous browser is deleted first, so at most one source window is open per frame.
    delete m_sourceWindow;
    auto* browser = new QTextBrowser;
    m_sourceWindow = browser;
    browser->setWindowTitle(QStringLiteral("Source: ") + m_sourceFileName);
    browser->setHtml(html);
    browser->resize(640, 480);
    browser->show();
}
