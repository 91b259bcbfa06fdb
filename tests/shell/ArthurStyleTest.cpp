/*
 * Tests a widget style that draws from embedded pictures, and a framed demo widget. The fixture
 * owns one ArthurStyle and a stock "Windows" style used as the reference for metrics. Styled gives
 * a new widget the style and hands back ownership, and Rendered paints a widget into a white
 * image. Shows scans that image for a colour, so painting checks look for colours near kAccent or
 * grey instead of comparing whole images. The ArthurFrame tests build their own frames and check
 * painting, the description and the source viewer.
 */
#include "shell/arthurstyle/ArthurStyle.h"
#include "shell/arthurstyle/ArthurFrame.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Painting checks search for this green within a tolerance rather than for an exact pixel.
const QColor kAccent(95, 150, 60);

// Polishing first lets the style's sizes reach sizeHint. The size only grows to the hint, so a
// size a test set stays, and the white fill makes unpainted parts read as white.
QImage Rendered(QWidget& widget)
{
    widget.ensurePolished();
    widget.resize(widget.sizeHint().expandedTo(widget.size()));
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// Writes a file of the folder and returns its path.
QString WriteFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    // EXPECT rather than ASSERT, because the helper returns a value. On failure the path is still
    // returned, so a later load meets a missing or empty file.
    const QString path = folder.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    // The file closes when out goes out of scope, so the bytes are on disk before the caller reads
    // them.
    out.write(bytes);
    return path;
}

// Whether a pixel of the image is within a few steps of the colour.
bool Shows(const QImage& image, const QColor& colour, int tolerance = 12)
{
    // Scans every pixel and stops at the first match, checking each channel separately. With
    // tolerance 12, (100, 160, 55) matches kAccent (95, 150, 60), since it differs by 5, 10 and 5.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance
                && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

class ArthurStyleTest : public ::testing::Test
{
protected:
    ArthurStyle m_style;
    // The widget's stock style for comparison; tests check ArthurStyle's sizes as offsets from its
    // values.
    std::unique_ptr<QStyle> m_plain { QStyleFactory::create(QStringLiteral("Windows")) };

    // setStyle does not take the style. The widgets live in the test body and are destroyed before
    // the fixture's m_style.
    template <typename Widget> std::unique_ptr<Widget> Styled(Widget* widget)
    {
        widget->setStyle(&m_style);
        return std::unique_ptr<Widget>(widget);
    }
};

} // namespace

TEST_F(ArthurStyleTest, EveryPictureIsEmbedded)
{
    // All 21 picture names the style draws from must load.
    for (const char* name :
        { "radiobutton_on", "radiobutton_off", "button_normal_cap_left", "button_normal_cap_right",
            "button_normal_stretch", "button_pressed_cap_left", "button_pressed_cap_right",
            "button_pressed_stretch", "groupframe_topleft", "groupframe_topright",
            "groupframe_bottomleft", "groupframe_bottomright", "groupframe_left", "groupframe_top",
            "groupframe_right", "groupframe_bottom", "slider_bar", "slider_thumb_on",
            "title_cap_left", "title_cap_right", "title_stretch" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ArthurStyle::CachedPixmap(QString::fromLatin1(name)).isNull());
    }
}

TEST_F(ArthurStyleTest, SizesAndRectanglesMakeRoomForThePictures)
{
    auto button = Styled(new QPushButton(QStringLiteral("OK")));
    // A button is 26 high. A radio button is the stock width plus 20, the slider is 27 high with a
    // handle length of 13, and the button margin is inherited unchanged.
    EXPECT_EQ(button->sizeHint().height(), 26);
    auto radio = Styled(new QRadioButton(QStringLiteral("Option")));
    QRadioButton plainRadio(QStringLiteral("Option"));
    plainRadio.setStyle(m_plain.get());
    EXPECT_EQ(radio->sizeHint().width(), plainRadio.sizeHint().width() + 20);
    auto slider = Styled(new QSlider(Qt::Horizontal));
    EXPECT_EQ(slider->sizeHint().height(), 27);
    EXPECT_EQ(m_style.pixelMetric(QStyle::PM_SliderLength), 13);
    EXPECT_EQ(m_style.pixelMetric(QStyle::PM_ButtonMargin),
        m_plain->pixelMetric(QStyle::PM_ButtonMargin));

    // The radio is sized so its rectangles can be computed. Contents start at x 20, which matches
    // the 20 extra pixels of width, and the click rect is the whole widget.
    radio->resize(120, 24);
    QStyleOptionButton option;
    option.initFrom(radio.get());
    EXPECT_EQ(
        m_style.subElementRect(QStyle::SE_RadioButtonContents, &option, radio.get()).left(), 20);
    EXPECT_EQ(m_style.subElementRect(QStyle::SE_RadioButtonClickRect, &option, radio.get()),
        radio->rect());

    button->resize(100, 26);
    QStyleOptionButton buttonOption;
    buttonOption.initFrom(button.get());
    const QRect plain
        = m_plain->subElementRect(QStyle::SE_PushButtonContents, &buttonOption, button.get());
    // Push-button contents are the stock rectangle inset by 5 on the left and right.
    EXPECT_EQ(m_style.subElementRect(QStyle::SE_PushButtonContents, &buttonOption, button.get()),
        plain.adjusted(5, 0, -5, 0));
}

TEST_F(ArthurStyleTest, PolishSetsTheWindowColourLayoutsAndHover)
{
    QPalette palette;
    m_style.polish(palette);
    EXPECT_EQ(palette.color(QPalette::Window), QColor(241, 241, 241));

    QWidget outer;
    auto* outerLayout = new QHBoxLayout(&outer);
    outerLayout->setSpacing(7);
    auto* group = new QGroupBox(QStringLiteral("Group"));
    outerLayout->addWidget(group);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->setSpacing(7);
    // Polishing a plain widget gives its layout a margin of 13 and keeps its spacing of 7.
    // Polishing a group box gives a margin of 12 and forces spacing to 0.
    m_style.polish(&outer);
    m_style.polish(group);
    EXPECT_EQ(outerLayout->contentsMargins().left(), 13);
    EXPECT_EQ(outerLayout->spacing(), 7);
    EXPECT_EQ(groupLayout->contentsMargins().left(), 12);
    EXPECT_EQ(groupLayout->spacing(), 0);

    struct Case
    {
        const char* name;
        QWidget* widget;
        bool hover;
    };
    QPushButton button;
    QRadioButton radio;
    QSlider slider;
    QLabel label;
    const Case cases[] = { { "push button", &button, true }, { "radio button", &radio, true },
        { "slider", &slider, true }, { "label", &label, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hover is cleared first, so a true result can only come from polish. Unpolish must clear
        // it again, even for the label.
        c.widget->setAttribute(Qt::WA_Hover, false);
        m_style.polish(c.widget);
        EXPECT_EQ(c.widget->testAttribute(Qt::WA_Hover), c.hover);
        m_style.unpolish(c.widget);
        EXPECT_FALSE(c.widget->testAttribute(Qt::WA_Hover));
    }
}

TEST_F(ArthurStyleTest, WidgetsArePaintedFromThePictures)
{
    auto off = Styled(new QRadioButton(QStringLiteral("Off")));
    auto on = Styled(new QRadioButton(QStringLiteral("On")));
    on->setChecked(true);
    // The accent shows only on the checked radio.
    EXPECT_FALSE(Shows(Rendered(*off), kAccent));
    EXPECT_TRUE(Shows(Rendered(*on), kAccent));

    auto up = Styled(new QPushButton(QStringLiteral("Up")));
    auto down = Styled(new QPushButton(QStringLiteral("Up")));
    down->setDown(true);
    const QImage upImage = Rendered(*up);
    const QImage downImage = Rendered(*down);
    // Pressed and normal buttons must paint differently, and only the pressed outline carries the
    // accent.
    EXPECT_NE(upImage, downImage);
    // The pressed button's outline is the accent colour; the normal one's is grey.
    EXPECT_TRUE(Shows(downImage, kAccent, 20));
    EXPECT_FALSE(Shows(upImage, kAccent, 20));

    auto slider = Styled(new QSlider(Qt::Horizontal));
    // Wide enough for the slider to paint visible parts in the accent colour.
    slider->resize(200, 27);
    EXPECT_TRUE(Shows(Rendered(*slider), kAccent, 20));

    auto group = Styled(new QGroupBox(QStringLiteral("Title")));
    group->resize(200, 120);
    const QImage groupImage = Rendered(*group);
    // The frame's grey line runs down the left edge, below the title.
    int greyRows = 0;
    // Counts grey pixels, where red is below 200 and close to green, in the four leftmost columns
    // of rows 40 to 99. That is at most 240, and more than 40 are needed.
    for (int y = 40; y < 100; ++y) {
        for (int x = 0; x < 4; ++x) {
            const QColor c = groupImage.pixelColor(x, y);
            if (c.red() < 200 && std::abs(c.red() - c.green()) < 8)
                ++greyRows;
        }
    }
    EXPECT_GT(greyRows, 40);
}

TEST(ArthurFrameTest, PaintsTheTileInsideARoundedFrame)
{
    // Both paint paths, direct and through an image, must give the same pixels.
    for (const bool throughImage : { false, true }) {
        SCOPED_TRACE(throughImage ? "through an image" : "directly");
        ArthurFrame frame;
        frame.setPreferImage(throughImage);
        frame.resize(200, 150);
        QImage image(frame.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Rendering without DrawWindowBackground leaves anything the frame does not paint
        // transparent, so the corner pixel tests the rounding.
        frame.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Outside the rounded corner nothing is painted; inside, the checkerboard.
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
        // Two points in one row, and two in one column, fall on tiles of different colour of the
        // checkerboard.
        EXPECT_EQ(image.pixelColor(20, 20), QColor(230, 230, 230));
        EXPECT_EQ(image.pixelColor(80, 20), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(80, 80), QColor(230, 230, 230));
    }
}

TEST(ArthurFrameTest, DescriptionIsShownOnRequestAndAnnounced)
{
    ArthurFrame frame;
    frame.resize(300, 200);
    QTemporaryDir folder;
    const QString file = WriteFile(
        folder, QStringLiteral("about.html"), "<h1>Frame</h1><p>A framed demonstration.</p>");
    // Loads HTML from the file; description() returns the text document that holds it.
    frame.loadDescription(file);
    ASSERT_NE(frame.description(), nullptr);
    EXPECT_TRUE(
        frame.description()->toPlainText().contains(QStringLiteral("framed demonstration")));

    QSignalSpy spy(&frame, &ArthurFrame::descriptionEnabledChanged);
    const QImage plain = frame.grab().toImage();
    // Enabling twice must announce only once, carrying true, and must change what is painted.
    frame.setDescriptionEnabled(true);
    frame.setDescriptionEnabled(true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_NE(frame.grab().toImage(), plain);

    // A file that cannot be loaded clears the description to null rather than keeping the old one.
    frame.loadDescription(folder.filePath(QStringLiteral("missing.html")));
    EXPECT_EQ(frame.description(), nullptr);
}

TEST(ArthurFrameTest, SourceIsShownEscapedAndColoured)
{
    struct Case
    {
        const char* name;
        QString source;
        QString part;
    };
    // Each case must appear somewhere in the output. The last case shows that keyword matching
    // uses whole words, so the "int" inside printf and interval stays uncoloured.
    const Case cases[] = {
        { "markup escaped", "a < b && c > d", "a &lt; b &amp;&amp; c &gt; d" },
        { "comment red", "x; // note\n", "<font color=red>// note</font>\n" },
        { "string green", "s = \"text\";", "<font color=green>\"text\"</font>" },
        { "preprocessor navy", "#include <a.h>", "<font color=navy>#include</font> &lt;a.h&gt;" },
        { "whole ifdef", "#ifdef X", "<font color=navy>#ifdef</font> X" },
        { "keyword and number", "int x = 42;",
            "<font color=olive>int</font> x = <font color=navy>42</font>;" },
        { "words inside names stay", "printf(interval);", "printf(interval);" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = ArthurFrame::SourceToHtml(c.source);
        EXPECT_TRUE(html.startsWith(QStringLiteral("<html><pre>")));
        EXPECT_TRUE(html.endsWith(QStringLiteral("</pre></html>")));
        EXPECT_TRUE(html.contains(c.part)) << html.toStdString();
    }
}

TEST(ArthurFrameTest, ShowSourceSaysWhenThereIsNoSource)
{
    // Finds a visible top-level QTextBrowser titled "Source: ..." and returns its text, or an
    // empty string if there is none.
    const auto browserText = [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* browser = qobject_cast<QTextBrowser*>(window);
            if (browser && browser->isVisible()
                && browser->windowTitle().startsWith(QStringLiteral("Source: ")))
                return browser->toPlainText();
        }
        return QString();
    };
    ArthurFrame frame;
    frame.setObjectName(QStringLiteral("demo"));
    // Without a source file name, the viewer names the widget by its object name.
    frame.showSource();
    EXPECT_EQ(browserText(), QStringLiteral("No source for widget: 'demo'"));
    frame.setSourceFileName(QStringLiteral("/nonexistent/demo.cpp"));
    frame.showSource();
    EXPECT_EQ(browserText(), QStringLiteral("Could not open file: '/nonexistent/demo.cpp'"));

    QTemporaryDir folder;
    const QString file
        = WriteFile(folder, QStringLiteral("demo.cpp"), "int main() { return 0; }\n");
    frame.setSourceFileName(file);
    frame.showSource();
    // A readable file is shown as plain text; trimmed drops the whitespace around it.
    EXPECT_EQ(browserText().trimmed(), QStringLiteral("int main() { return 0; }"));
}
