#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QTextDocument;

// A widget framed by a rounded border (radius 16) over a grey checkerboard tile, optionally painted
// through an off-screen image and overlaid with a rich-text description; it can show the source
// file it is made from. Subclasses paint their content in paint().
class ArthurFrame : public QWidget
{
    Q_OBJECT

public:
    explicit ArthurFrame(QWidget* parent = nullptr);
    ~ArthurFrame() override;

    bool descriptionEnabled() const { return m_showDoc; }
    bool preferImage() const { return m_preferImage; }
    void setSourceFileName(const QString& name) { m_sourceFileName = name; }
    // Reads the description (rich text) from the file; a file that cannot be read is reported
    // on the console and leaves the description empty.
    void loadDescription(const QString& fileName);
    void setDescription(const QString& htmlText);
    QTextDocument* description() const { return m_document.get(); }

    // The source text as coloured HTML: escaped, keywords olive, preprocessor words and numbers
    // navy, comments red, string literals green, inside "<html><pre>" ... "</pre></html>".
    static QString SourceToHtml(const QString& source);

public slots:
    void setDescriptionEnabled(bool enabled);
    void setPreferImage(bool prefer);
    // Shows the source file as coloured HTML in a text browser of its own (titled "Source: " and
    // the name); a message in its place when there is no file or it cannot be read.
    void showSource();

signals:
    void descriptionEnabledChanged(bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The frame's own content, painted over the tile inside the border.
    virtual void paint(QPainter*) { }
    void paintDescription(QPainter* painter);

private:
    void paintFramed(QPainter* painter);

    QPixmap m_tile;
    bool m_showDoc = false;
    bool m_preferImage = false;
    QImage m_cachedImage;
    QString m_sourceFileName;
    std::unique_ptr<QTextDocument> m_document;
    QWidget* m_sourceWindow = nullptr;
};
