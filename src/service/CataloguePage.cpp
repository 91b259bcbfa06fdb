#include "service/CatalogueFolder.h"
#include "service/CatalogueService.h"
#include "service/FolderWatch.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>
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

// The page as last built, kept while its folder stays as it was: building it reads every item's
// description, far too slow to do for each request of a busy client. Whether the folder changed
// is read from the file system (ReadCatalogueFolderState), so that every change a request can see
// shows in its page, wherever the folder lies (a network or FUSE share changed from elsewhere, a
// description rewritten through a hard link from outside) and whether its folders could be
// watched or not. One look serves every request received before it began, so that a flood of
// requests costs a look per turn of the service's loop, not per request. The watches only add
// what the file system's times may miss: a local rewrite of the same size within one tick of its
// clock.
class PageCache
{
public:
    using Clock = std::chrono::steady_clock;

    explicit PageCache(const QString& folder)
        : m_folder(folder)
    {
    }

    // The page for a request handed to the service at received.
    QByteArray Page(const ServiceFaults& faults, Clock::time_point received)
    {
        if (!m_page.isNull() && received < m_lookedAt)
            return m_page;
        m_lookedAt = Clock::now();
        m_watch.SetLimit(faults.watchLimit);
        const bool reported = m_watch.Changed();
        // Read before the page is built, so that a change made while it is built shows next time.
        CatalogueFolderState state = ReadCatalogueFolderState(m_folder);
        if (!reported && !m_page.isNull() && state.fingerprint == m_fingerprint)
            return m_page;
        m_watch.Watch(state.folders);
        std::vector<HouseTemplateCard> templates;
        for (const QString& fileName : ListHouseTemplates(m_folder))
            templates.push_back(DescribeHouseTemplate(m_folder, fileName));
        m_page = PageHtml(ListCatalogueItems(m_folder), templates).toUtf8();
        m_fingerprint = state.fingerprint;
        return m_page;
    }

private:
    QString m_folder;
    FolderWatch m_watch;
    QByteArray m_page;
    QByteArray m_fingerprint;
    Clock::time_point m_lookedAt; // when the last look at the folder began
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
                reply.later = [cache, faults = request.faults, received = PageCache::Clock::now()] {
                    ServiceReply page;
                    page.contentType = "text/html; charset=utf-8";
                    page.body = cache->Page(faults, received);
                    return page;
                };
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
