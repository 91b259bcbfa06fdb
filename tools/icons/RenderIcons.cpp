// Renders every picture the application reads (style folders, window icon, menu icons) from the
// monochrome SVG glyphs in resources/art/glyphs, and the framed style's pictures.
// Usage: render-icons <resources folder> <framed style pictures folder>.
// Deterministic: the same glyphs and fonts give the same pictures.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

// One style's colours. folder is the style's folder under style/ in the resources folder.
struct Palette
{
    const char* folder;
    QColor accent;
    QColor dark;
    QColor light;
    QColor hover;
};

// Each style picture is rendered once per palette. The window icon, the menu icons and the help
// icons use only the first palette.
const Palette kPalettes[] = {
    {"bluestyle", QColor("#2f6db5"), QColor("#1b4a82"), QColor("#eef3fa"), QColor("#d3e2f5")},
    {"greenstyle", QColor("#3b8c3e"), QColor("#24612a"), QColor("#eef6ea"), QColor("#d3eccc")},
};

QString g_root;
// Counts glyphs that could not be read and pictures that could not be written. Rendering carries
// on after a failure, and main returns 1 if any failure was counted.
int g_failures = 0;

const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");

// The glyph drawn in one colour into a rectangle of the target. A stroke width other than 0
// replaces the glyphs' own one (4 of 64): at 20 pixels that line is under one pixel and fades.
void DrawGlyph(QPainter& painter, const QString& name, const QRectF& rect, const QColor& colour,
    qreal strokeWidth = 0)
{
    // A missing file gives empty bytes, which the renderer rejects as invalid. A missing glyph is
    // therefore counted as a failure, just like a malformed one.
    QFile file(g_root + "/art/glyphs/" + name + ".svg");
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The replacement works on the text, so only attributes written exactly as stroke-width="4"
    // change. At 14 pixels, FloatBarButton's 6 gives 6 × 14 / 64 ≈ 1.3 pixels, where the glyph's
    // own 4 gives about 0.9.
    if (strokeWidth > 0)
        svg.replace("stroke-width=\"4\"",
            QByteArray("stroke-width=\"") + QByteArray::number(strokeWidth) + '"');
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icons: cannot read glyph %s\n", qPrintable(name));
        ++g_failures;
        return;
    }
    // The size is rounded up, and the glyph is stretched over the whole mask. A fractional
    // rectangle therefore gets a mask up to one pixel larger, drawn from the same top-left corner.
    const int w = qCeil(rect.width());
    const int h = qCeil(rect.height());
    QImage mask(w, h, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, w, h));
        // SourceIn keeps each pixel's alpha but replaces its colour. Whatever colours the glyph
        // has become the one given colour, and antialiased edges stay partly transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), colour);
    }
    painter.drawImage(rect.topLeft(), mask);
}

// With a null format, QImage picks the format from the file suffix. Parent folders are made first.
void Save(const QImage& image, const QString& relative, const char* format = nullptr, int quality = -1)
{
    const QString path = g_root + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
}

// Starts transparent so that the corners outside a rounded tile stay clear.
QImage NewImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Uses a pixel size, so the text size does not depend on the screen's resolution.
QFont Font(int pixelSize, bool bold)
{
    QFont font(kFontFamily);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A main tool bar button, 80 x 80: the glyph over its caption on a soft tile.
void ToolbarButton(const Palette& pal, const QString& glyph, const QString& caption, int number)
{
    QImage image = NewImage(80, 80);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(pal.hover.darker(110), 1));
    p.setBrush(pal.light);
    // The half-pixel offset puts the 1-pixel outline on pixel centres. The tile spans 3.5 to 76.5,
    // leaving a 3-pixel margin on each side.
    p.drawRoundedRect(QRectF(3.5, 3.5, 73, 73), 10, 10);
    DrawGlyph(p, glyph, QRectF(22, 10, 36, 36), pal.accent);
    p.setPen(pal.dark);
    p.setFont(Font(14, true));
    // The caption band, from y 50 to 72, lies below the glyph, which runs from y 10 to 46.
    p.drawText(QRectF(0, 50, 80, 22), Qt::AlignCenter, caption);
    p.end();
    // For example, bluestyle with number 7 gives style/bluestyle/toolbar-png/7-1.png.
    Save(image, QString("style/%1/toolbar-png/%2-1.png").arg(pal.folder).arg(number));
}

// A right-pane tool button, 60 x 60, in its three states: 1 normal, 2 hover, 3 pressed.
void PaneButton(const Palette& pal, const QString& glyph, int number, int firstState)
{
    // States 0 to 2 become the file suffixes firstState to firstState + 2. Pane 9 is drawn three
    // times with firstState 1, 4 and 7, so plan, orbit and walk share number 9 as suffixes 1–3,
    // 4–6 and 7–9.
    for (int state = 0; state < 3; ++state) {
        QImage image = NewImage(60, 60);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = state == 0 ? pal.light : state == 1 ? pal.hover : pal.accent;
        // Only the pressed state, on the accent fill, draws its glyph in white.
        QColor glyphColour = state == 2 ? QColor(Qt::white) : pal.accent;
        QLinearGradient gradient(0, 0, 0, 60);
        // Each fill runs from 4% lighter at the top to 4% darker at the bottom.
        gradient.setColorAt(0, fill.lighter(104));
        gradient.setColorAt(1, fill.darker(104));
        p.setPen(QPen(state == 0 ? pal.hover.darker(115) : pal.dark, 1.5));
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(2, 2, 56, 56), 9, 9);
        DrawGlyph(p, glyph, QRectF(13, 13, 34, 34), glyphColour);
        p.end();
        Save(image,
            QString("style/%1/nine-png/modify/%2-%3.png").arg(pal.folder).arg(number).arg(firstState + state));
    }
}

// A button of the floating bars over the 3D view, 20 x 20: 4 normal, 5 hovered or open.
void FloatBarButton(const Palette& pal, const QString& glyph, int number)
{
    for (int state : {4, 5}) {
        const bool hovered = state == 5;
        QImage image = NewImage(20, 20);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(hovered ? pal.accent : pal.hover.darker(115), 1));
        p.setBrush(hovered ? pal.hover : pal.light);
        p.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 3, 3);
        // Passes stroke width 6 so the lines stay visible in the 14-pixel glyph.
        DrawGlyph(p, glyph, QRectF(3, 3, 14, 14), hovered ? pal.dark : pal.accent, 6);
        p.end();
        Save(image, QString("style/%1/floatui/%2-%3.png").arg(pal.folder).arg(number).arg(state));
    }
}

void Logo(const Palette& pal)
{
    QImage image = NewImage(297, 80);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.accent);
    p.drawRoundedRect(QRectF(12, 12, 56, 56), 12, 12);
    DrawGlyph(p, "house", QRectF(20, 18, 40, 40), Qt::white);
    p.setPen(pal.dark);
    p.setFont(Font(22, true));
    // The name starts at x 78, clear of the 56-pixel badge that ends at x 68.
    p.drawText(QRectF(78, 10, 215, 36), Qt::AlignLeft | Qt::AlignVCenter, "WendmoorDesign");
    p.setPen(pal.accent);
    p.setFont(Font(15, false));
    p.drawText(QRectF(80, 44, 215, 24), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("家居三维设计"));
    p.end();
    Save(image, QString("style/%1/logo.png").arg(pal.folder));
}

void BrandLogo(const Palette& pal)
{
    QImage image = NewImage(177, 80);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(pal.accent, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(10, 16, 48, 48));
    p.setFont(Font(26, true));
    p.setPen(pal.accent);
    p.drawText(QRectF(10, 16, 48, 48), Qt::AlignCenter, "W");
    p.setPen(pal.dark);
    p.setFont(Font(18, true));
    p.drawText(QRectF(66, 14, 108, 28), Qt::AlignLeft | Qt::AlignVCenter, "Wendmoor");
    p.setFont(Font(13, false));
    p.drawText(QRectF(66, 40, 108, 24), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("品质家居"));
    p.end();
    // Saved under its own file name, beside logo.png in the same style folder.
    Save(image, QString("style/%1/brackwelllogo.png").arg(pal.folder));
}

// 500 x 375; the bottom 20 pixels are left plain for the progress bar.
void Splash(const Palette& pal)
{
    // Opaque, because the gradient covers every pixel.
    QImage image(500, 375, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient gradient(0, 0, 500, 375);
    gradient.setColorAt(0, pal.dark);
    gradient.setColorAt(1, pal.accent);
    p.fillRect(image.rect(), gradient);
    // A floor-plan grid behind the title.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    for (int x = 0; x < 500; x += 25)
        p.drawLine(x, 0, x, 355);
    for (int y = 0; y < 355; y += 25)
        p.drawLine(0, y, 500, y);
    DrawGlyph(p, "house", QRectF(40, 70, 150, 150), Qt::white);
    p.setPen(Qt::white);
    p.setFont(Font(31, true));
    p.drawText(QRectF(196, 95, 300, 56), Qt::AlignLeft | Qt::AlignVCenter, "WendmoorDesign");
    p.setFont(Font(24, false));
    p.drawText(QRectF(204, 150, 290, 40), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("家居三维设计"));
    p.setPen(QColor(255, 255, 255, 200));
    p.setFont(Font(14, false));
    p.drawText(QRectF(40, 280, 420, 24), Qt::AlignLeft | Qt::AlignVCenter,
        QString::fromUtf8("墙体 · 房间 · 门窗 · 家具 · 材质 · 漫游"));
    p.drawText(QRectF(40, 310, 420, 24), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("正在启动..."));
    p.fillRect(QRect(0, 355, 500, 20), Qt::white);
    p.end();
    Save(image, QString("style/%1/startimage.png").arg(pal.folder));
}

void AppIcon()
{
    const Palette& pal = kPalettes[0];
    QImage image = NewImage(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.accent);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    DrawGlyph(p, "house", QRectF(10, 9, 44, 44), Qt::white);
    p.end();
    // An "ico" save needs Qt's ICO image plugin. Without it the save fails and is counted.
    Save(image, "1.ico", "ico");
}

void MenuIcon(const QString& glyph, const QString& file, const char* format = nullptr)
{
    const Palette& pal = kPalettes[0];
    // Only the exact format string "jpg" makes the picture opaque. JPEG has no alpha, so it gets a
    // white background and quality 95. Every other format is transparent and uses the default
    // quality.
    const bool opaque = format && qstrcmp(format, "jpg") == 0;
    QImage image(32, 32, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? QColor(Qt::white) : QColor(Qt::transparent));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawGlyph(p, glyph, QRectF(2, 2, 28, 28), pal.dark);
    p.end();
    Save(image, "tmpimages/" + file, format, opaque ? 95 : -1);
}

// The help centre's buttons: a glyph on a light tile, as JPEG (the form names .jpg files).
void HelpIcon(const QString& glyph, int number)
{
    const Palette& pal = kPalettes[0];
    // RGB32 filled with the light colour, since JPEG cannot keep transparency.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(pal.light);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawGlyph(p, glyph, QRectF(10, 10, 44, 44), pal.accent);
    p.end();
    Save(image, QString("tmpimages/icon_%1.jpg").arg(number), "jpg", 95);
}

} // namespace

// --- the framed style's pictures (shell/arthurstyle/images, embedded as ":res/images/") -------

QString g_arthurFolder;

// Writes straight into the second argument's folder and picks the format from the name's suffix.
void SaveArthur(const QImage& image, const QString& name)
{
    const QString path = g_arthurFolder + "/" + name;
    QDir().mkpath(g_arthurFolder);
    if (!image.save(path)) {
        std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
}

// The framed style uses these colours with every palette, since its pictures are drawn once.
const QColor kArthurLine(150, 150, 150);
const QColor kArthurLight(250, 250, 250);
const QColor kArthurShade(215, 215, 215);
const QColor kArthurAccent(95, 150, 60);

// Only y matters: colour runs from top at 0 to bottom at height, and is the same along every row.
QLinearGradient VerticalGradient(int height, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

void ArthurRadio(bool on)
{
    QImage image = NewImage(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kArthurLine, 1));
    p.setBrush(VerticalGradient(16, kArthurLight, kArthurShade));
    // A 13-pixel ring centred at 8, and when on, a 7-pixel dot at the same centre.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(kArthurAccent);
        p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    }
    p.end();
    SaveArthur(image, on ? "radiobutton_on.png" : "radiobutton_off.png");
}

// A rounded bar 40 wide cut into three pictures: left and right caps and a stretch between them.
void ArthurCappedBar(int height, const QColor& line, const QColor& top, const QColor& bottom,
    const QString& prefix)
{
    QImage whole = NewImage(40, height);
    QPainter p(&whole);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(line, 1));
    p.setBrush(VerticalGradient(height, top, bottom));
    // Radius 8 with the 0.5 offset keeps each curved corner within 10 pixels of its end. The
    // 10-pixel caps therefore hold the curves, and the stretch is cut from x 19 to 21, where the
    // top and bottom edges are straight, so it can be tiled.
    p.drawRoundedRect(QRectF(0.5, 0.5, 39, height - 1), 8, 8);
    p.end();
    SaveArthur(whole.copy(0, 0, 10, height), prefix + "cap_left.png");
    SaveArthur(whole.copy(30, 0, 10, height), prefix + "cap_right.png");
    SaveArthur(whole.copy(19, 0, 2, height), prefix + "stretch.png");
}

// A push button of height 26.
void ArthurButton(bool pressed)
{
    const QString state = pressed ? "pressed" : "normal";
    // Pressed gets the accent outline, a fill from shade at the top to a slightly darkened light
    // at the bottom, roughly the normal gradient turned over.
    ArthurCappedBar(26, pressed ? kArthurAccent : kArthurLine,
        pressed ? kArthurShade : kArthurLight, pressed ? kArthurLight.darker(105) : kArthurShade,
        QString("button_%1_").arg(state));
}

// A group frame of rounded corners and edges that stretch.
void ArthurGroupFrame()
{
    // Cut into nine parts: four 10-by-10 corners, and 2-pixel slices from the middle of each edge
    // to stretch. The centre is not saved. The fill is white at alpha 90.
    QImage whole = NewImage(40, 40);
    QPainter p(&whole);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kArthurLine, 1));
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawRoundedRect(QRectF(0.5, 0.5, 39, 39), 10, 10);
    p.end();
    SaveArthur(whole.copy(0, 0, 10, 10), "groupframe_topleft.png");
    SaveArthur(whole.copy(30, 0, 10, 10), "groupframe_topright.png");
    SaveArthur(whole.copy(0, 30, 10, 10), "groupframe_bottomleft.png");
    SaveArthur(whole.copy(30, 30, 10, 10), "groupframe_bottomright.png");
    SaveArthur(whole.copy(0, 19, 10, 2), "groupframe_left.png");
    SaveArthur(whole.copy(30, 19, 10, 2), "groupframe_right.png");
    SaveArthur(whole.copy(19, 0, 2, 10), "groupframe_top.png");
    SaveArthur(whole.copy(19, 30, 2, 10), "groupframe_bottom.png");
}

// The tab a group box's title sits on.
void ArthurTitle()
{
    // The same capped bar as the buttons, 20 high, saved with the title_ prefix.
    ArthurCappedBar(20, kArthurLine, kArthurLight, kArthurShade, "title_");
}

void ArthurSlider()
{
    QImage bar = NewImage(40, 6);
    {
        QPainter p(&bar);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kArthurLine, 1));
        // The track's gradient runs from shade to light, the reverse of the buttons'.
        p.setBrush(VerticalGradient(6, kArthurShade, kArthurLight));
        p.drawRoundedRect(QRectF(0.5, 0.5, 39, 5), 2.5, 2.5);
    }
    SaveArthur(bar, "slider_bar.png");
    QImage thumb = NewImage(13, 27);
    {
        QPainter p(&thumb);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kArthurAccent.darker(120), 1));
        // The thumb goes from a lighter accent at the top to the accent itself, outlined in a
        // darker accent.
        p.setBrush(VerticalGradient(27, kArthurAccent.lighter(140), kArthurAccent));
        p.drawRoundedRect(QRectF(0.5, 0.5, 12, 26), 4, 4);
    }
    SaveArthur(thumb, "slider_thumb_on.png");
}

void ArthurPictures()
{
    ArthurRadio(false);
    ArthurRadio(true);
    ArthurButton(false);
    ArthurButton(true);
    ArthurGroupFrame();
    ArthurTitle();
    ArthurSlider();
}

int main(int argc, char** argv)
{
    // Made before the argument check. Fonts and painting text need a QGuiApplication.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render-icons <resources folder> <framed style pictures folder>\n");
        return 2;
    }
    // Glyphs are read from, and style pictures written under, the first folder. The framed style's
    // pictures go into the second.
    g_root = QString::fromLocal8Bit(argv[1]);
    g_arthurFolder = QString::fromLocal8Bit(argv[2]);

    struct Tool { const char* glyph; const char* caption; int number; };
    // The numbers are the file names the style folders use, so they need not follow the order of
    // the array.
    const Tool tools[] = {
        {"file", "文件", 1}, {"house", "户型", 2}, {"view", "视图", 7},
        {"appearance", "外观", 4}, {"help", "帮助", 6}, {"settings", "设置", 5},
    };
    struct Pane { const char* glyph; int number; int firstState; };
    // Numbers 3, 7 and 8 are not drawn here. Number 9 is drawn three times, with different first
    // states.
    const Pane panes[] = {
        {"wall", 1, 1}, {"fullscreen", 2, 1}, {"picture", 4, 1}, {"model", 5, 1}, {"price", 6, 1},
        {"plan", 9, 1}, {"orbit", 9, 4}, {"walk", 9, 7},
    };
    // The numbers the floating bars name (editing/FloatBarStyle.h).
    struct FloatBar { const char* glyph; int number; };
    const FloatBar floatBars[] = {
        {"finish", 1}, {"cancel", 2}, {"copy", 3}, {"delete", 4}, {"sliders", 5},
    };
    // Each palette gets the same set of toolbar, pane and floating-bar buttons, logos and splash.
    for (const Palette& pal : kPalettes) {
        for (const Tool& t : tools)
            ToolbarButton(pal, t.glyph, QString::fromUtf8(t.caption), t.number);
        for (const Pane& b : panes)
            PaneButton(pal, b.glyph, b.number, b.firstState);
        for (const FloatBar& b : floatBars)
            FloatBarButton(pal, b.glyph, b.number);
        Logo(pal);
        BrandLogo(pal);
        Splash(pal);
    }
    // The pictures from here on are drawn once, not per palette.
    AppIcon();
    MenuIcon("new", "ui-5.png");
    MenuIcon("open", "open.png");
    MenuIcon("save", "save.png");
    MenuIcon("print", "print.png");
    MenuIcon("bed", "bed.jpg", "jpg");
    ArthurPictures();
    // The help centre: interface, floor plan, product tool box, close, keys, configuration.
    const char* const helpGlyphs[] = {"view", "plan", "model", "finish", "sliders", "settings"};
    // Written as icon_1.jpg to icon_6.jpg, in the order of helpGlyphs.
    for (int i = 0; i < 6; ++i)
        HelpIcon(helpGlyphs[i], i + 1);
    // Every picture is attempted first. A single failure still makes the exit code 1.
    return g_failures == 0 ? 0 : 1;
}
