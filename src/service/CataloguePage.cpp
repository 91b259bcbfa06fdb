#include "service/CatalogueFolder.h"
#include "service/CatalogueService.h"
#include "service/FolderWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// Sections in the order a shopper walks a home store; other categories follow by name.
const QStringList kSectionOrder = { QStringLiteral("家具"), QStringLiteral("门"),
    QStringLiteral("窗"), QStringLiteral("地板"), QStringLiteral("瓷砖"), QStringLiteral("墙纸") };

// A category's section: its text up to the first '/'.
QString SectionOf(const QString& category)
{
    const QString section = category.section(u'/', 0, 0).trimmed();
    return section.isEmpty() ? QStringLiteral("其他") : section;
}

QString ItemCard(const CatalogueItem& item)
{
    QString price;
    if (!item.price.isEmpty()) {
        price = QStringLiteral("¥") + item.price;
        if (!item.unit.isEmpty())
            price += u'/' + item.unit;
    }
    const QString picture = item.hasPreview
        ? QStringLiteral("<img src=\"previews/%1.png\" alt=\"\" draggable=\"false\">")
              .arg(item.id.toHtmlEscaped())
        : QStringLiteral("<div class=\"nopicture\"></div>");
    return QStringLiteral("<div class=\"item\" draggable=\"true\" data-drag=\"%1\" title=\"%2\">"
                          "%3<div class=\"name\">%4</div><div class=\"spec\">%5</div>"
                          "<div class=\"price\">%6</div></div>\n")
        .arg(item.id.toHtmlEscaped(), (item.brand + u' ' + item.category).trimmed().toHtmlEscaped(),
            picture, item.name.toHtmlEscaped(), item.spec.toHtmlEscaped(), price.toHtmlEscaped());
}

// A house template's card: its drag carries the package's address, made absolute by the page's
// script (the view takes any text that is not an id as a template address).
QString TemplateCard(const HouseTemplateCard& card)
{
    const QString stem = card.fileName.chopped(4); // ".zip"
    const QString picture = card.hasPreview
        ? QStringLiteral("<img src=\"../templates/%1.png\" alt=\"\" draggable=\"false\">")
              .arg(QString::fromLatin1(QUrl::toPercentEncoding(stem)).toHtmlEscaped())
        : QStringLiteral("<div class=\"nopicture\"></div>");
    return QStringLiteral("<div class=\"item template\" draggable=\"true\" data-template=\"%1\" "
                          "title=\"%2\">%3<div class=\"name\">%2</div></div>\n")
        .arg((QStringLiteral("../templates/")
                 + QString::fromLatin1(QUrl::toPercentEncoding(card.fileName)))
                 .toHtmlEscaped(),
            card.name.toHtmlEscaped(), picture);
}

const QString kTemplateSection = QStringLiteral("户型");

QString PageHtml(
    const std::vector<CatalogueItem>& items, const std::vector<HouseTemplateCard>& templates)
{
    std::map<QString, QString> cards; // section -> its cards
    for (const CatalogueItem& item : items)
        cards[SectionOf(item.category)] += ItemCard(item);
    for (const HouseTemplateCard& card : templates)
        cards[kTemplateSection] += TemplateCard(card);
    QStringList sections;
    for (const QString& name : kSectionOrder) {
        if (cards.count(name))
            sections.append(name);
    }
    for (const auto& section : cards) {
        if (!kSectionOrder.contains(section.first))
            sections.append(section.first);
    }

    QString navigation = QStringLiteral("<button class=\"current\" data-show=\"\">全部</button>");
    QString body;
    for (const QString& name : sections) {
        const QString escaped = name.toHtmlEscaped();
        navigation += QStringLiteral("<button data-show=\"%1\">%1</button>").arg(escaped);
        body += QStringLiteral("<section class=\"category\" data-category=\"%1\"><h2>%1</h2>"
                               "<div class=\"items\">\n%2</div></section>\n")
                    .arg(escaped, cards[name]);
    }
    if (cards.empty())
        body = QStringLiteral("<p class=\"empty\">目录中还没有产品。</p>");
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                          "<title>产品目录</title><link rel=\"stylesheet\" href=\"catalogue.css\">"
                          "</head>\n<body><header><h1>产品目录</h1>"
                          "<p class=\"hint\">把产品拖到三维视图中放置</p><nav>%1</nav></header>\n"
                          "<main>%2</main>\n<script src=\"catalogue.js\"></script></body></html>\n")
        .arg(navigation, body);
}

// The folders whose entries the page is made from: the catalogue's own, its items' and the
// folders their files lie in after links.
QStringList PageFolders(const QString& folder)
{
    const QDir root(folder);
    std::set<QString> folders { root.path(), root.filePath(QStringLiteral("items")),
        root.filePath(QStringLiteral("templates")) };
    const QDir items(root.filePath(QStringLiteral("items")));
    for (const QString& id : items.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!IsPlainName(id))
            continue;
        folders.insert(items.filePath(id));
        for (const QString& file :
            { id + QStringLiteral(".json"), QStringLiteral("preview.png") }) {
            const QString target = QFileInfo(items.filePath(id + u'/' + file)).canonicalFilePath();
            if (!target.isEmpty())
                folders.insert(QFileInfo(target).path());
        }
    }
    const QDir templates(root.filePath(QStringLiteral("templates")));
    for (const QFileInfo& file : templates.entryInfoList(QDir::Files)) {
        if (file.isSymLink() && !file.canonicalFilePath().isEmpty())
            folders.insert(QFileInfo(file.canonicalFilePath()).path());
    }
    return QStringList(folders.begin(), folders.end());
}

// The page as last built, kept until something in its folders changes: building it reads every
// item's description, far too slow to do for each request of a busy client.
class PageCache
{
public:
    explicit PageCache(const QString& folder)
        : m_folder(folder)
    {
    }

    QByteArray Page()
    {
        if (m_watch.Changed() || m_page.isNull()) {
            // Watched before reading, so a change made while the page is built is seen next time.
            const bool watched
                = QFileInfo(m_folder).isDir() && m_watch.Watch(PageFolders(m_folder));
            std::vector<HouseTemplateCard> templates;
            for (const QString& fileName : ListHouseTemplates(m_folder))
                templates.push_back(DescribeHouseTemplate(m_folder, fileName));
            const QByteArray page = PageHtml(ListCatalogueItems(m_folder), templates).toUtf8();
            m_page = watched ? page : QByteArray();
            return page;
        }
        return m_page;
    }

private:
    QString m_folder;
    FolderWatch m_watch;
    QByteArray m_page;
};

ServiceReply ResourceReply(const QString& name, const QByteArray& type)
{
    QFile file(QStringLiteral(":/wendmoor/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return ServiceReply::NotFound();
    ServiceReply reply;
    reply.contentType = type;
    reply.body = file.readAll();
    return reply;
}

} // namespace

void AddCataloguePage(CatalogueService& service)
{
    // Routes run on the service's thread only.
    auto cache = std::make_shared<PageCache>(service.Folder());
    service.AddRoute(QStringLiteral("/wendmoor/"), ResourceKind::Page,
        [&service, cache](const ServiceRequest& request) {
            const QString& rest = request.rest;
            if (rest.isEmpty() || rest == QLatin1String("index.html")) {
                ServiceReply reply;
                reply.contentType = "text/html; charset=utf-8";
                reply.body = cache->Page();
                return reply;
            }
            if (rest == QLatin1String("catalogue.css"))
                return ResourceReply(rest, "text/css; charset=utf-8");
            if (rest == QLatin1String("catalogue.js"))
                return ResourceReply(rest, "text/javascript; charset=utf-8");
            const QString previews = QStringLiteral("previews/");
            if (rest.startsWith(previews) && rest.endsWith(QLatin1String(".png"))) {
                const QString id = rest.mid(previews.size()).chopped(4);
                if (!IsPlainName(id))
                    return ServiceReply::NotFound();
                return ServeFile(service.Folder(), QStringLiteral("items/%1/preview.png").arg(id),
                    request, "image/png");
            }
            return ServiceReply::NotFound();
        });
    // The page's own address without the final slash.
    service.AddRoute(QStringLiteral("/wendmoor"), ResourceKind::Page, [](const ServiceRequest&) {
        ServiceReply reply;
        reply.status = 301;
        reply.headers.emplace_back("Location", "/wendmoor/");
        return reply;
    });
}
