#include "service/CatalogueFolder.h"
#include "service/CatalogueFolderLook.h"
#include "service/CatalogueService.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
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
// description, far too slow to do for each request of a busy client. Whether the folder changed is
// read from the file system (CatalogueFolderLook), so that every change a request can see shows in
// its page, wherever the folder lies (a network or FUSE share changed from elsewhere, a description
// rewritten through a hard link from outside) and whether its folders could be watched or not.
//
// The looks and the building run on a thread of their own: a look at thousands of items takes a
// tenth of a second where nothing is watched, and the service's thread goes on sending downloads
// meanwhile. A request waits for the look that starts after it was received; one look serves every
// request that waits for it, so that a flood of requests costs a look at a time, not one each.
class PageLooks
{
public:
    using Answer = std::function<void(ServiceReply)>;

    explicit PageLooks(const QString& folder)
        : m_folder(folder)
        , m_look(folder)
        , m_thread([this] { Run(); })
    {
    }

    ~PageLooks()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    PageLooks(const PageLooks&) = delete;
    PageLooks& operator=(const PageLooks&) = delete;

    // Any thread. answer gets the page from the next look, on this object's thread, unless it
    // stops first.
    void Ask(const ServiceFaults& faults, Answer answer)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_waiting.push_back(std::move(answer));
            m_faults = faults;
        }
        m_wake.notify_one();
    }

private:
    void Run()
    {
        for (;;) {
            std::vector<Answer> due;
            ServiceFaults faults;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
                if (m_stopping)
                    return;
                due.swap(m_waiting);
                faults = m_faults;
                if (faults.lookDelayMs > 0
                    && m_wake.wait_for(lock, std::chrono::milliseconds(faults.lookDelayMs),
                        [this] { return m_stopping; }))
                    return;
            }
            const ServiceReply page = Page(faults);
            for (const Answer& answer : due)
                answer(page);
        }
    }

    // This object's thread only. A page is never built from a folder that could not be read
    // whole for want of descriptors or memory: it would lack items that are there. The page built
    // last is answered then, a moment behind the folder at worst, as a browser showing it would
    // rather have it than an error; before the first, 503 asks the client to come back.
    ServiceReply Page(const ServiceFaults& faults)
    {
        m_look.SetWatchLimit(faults.watchLimit);
        // Looked at before the page is built, so that a change made while it is built shows next
        // time.
        const QByteArray fingerprint = m_look.Look();
        int shortOf = m_look.LastWork().shortOf;
        if (shortOf == 0 && (m_page.isNull() || fingerprint != m_fingerprint)) {
            std::vector<HouseTemplateCard> templates;
            for (const QString& fileName : ListHouseTemplates(m_folder, &shortOf))
                templates.push_back(DescribeHouseTemplate(m_folder, fileName, &shortOf));
            const std::vector<CatalogueItem> items = ListCatalogueItems(m_folder, &shortOf);
            if (shortOf == 0) {
                m_page = PageHtml(items, templates).toUtf8();
                m_fingerprint = fingerprint;
            }
        }
        NoteShortage(shortOf);
        if (m_page.isNull()) {
            return ServiceReply::TryAgain(QStringLiteral("产品目录暂时无法读取，请稍后再试。"));
        }
        ServiceReply page;
        page.contentType = "text/html; charset=utf-8";
        page.body = m_page;
        return page;
    }

    // Logs once when the folder first cannot be read for want of something, and once when it can
    // again: a client retrying every second would fill the log.
    void NoteShortage(int shortOf)
    {
        if (shortOf == 0) {
            m_shortage.Recovered();
            return;
        }
        const QString why = QString::fromLocal8Bit(std::strerror(shortOf));
        m_shortage.RanShort(QStringLiteral("the page's folder cannot be read, %1 ran short (%2); "
                                           "the page is answered as last built (503 before the "
                                           "first) until it can")
                                .arg(ShortageText(shortOf), why));
    }

    const QString m_folder;
    // This object's thread only.
    CatalogueFolderLook m_look;
    QByteArray m_page;
    QByteArray m_fingerprint;
    ShortageEpisode m_shortage { QStringLiteral("the page's folder can be read again") };

    std::mutex m_mutex; // guards the requests waiting, their faults and the stop
    std::condition_variable m_wake;
    std::vector<Answer> m_waiting;
    ServiceFaults m_faults;
    bool m_stopping = false;

    std::thread m_thread; // last: starts once everything above is there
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
    // Held by the route alone: the service lets its routes go (and so stops the looks) before it
    // is gone.
    auto looks = std::make_shared<PageLooks>(service.Folder());
    service.AddRoute(QStringLiteral("/wendmoor/"), ResourceKind::Page,
        [&service, looks](const ServiceRequest& request) {
            const QString& rest = request.rest;
            if (rest.isEmpty() || rest == QLatin1String("index.html")) {
                ServiceReply reply;
                reply.answerLater = [looks, faults = request.faults](ServiceReply::Answer answer) {
                    looks->Ask(faults, std::move(answer));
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
