#include "service/CatalogueFolder.h"
#include "service/CatalogueService.h"

namespace {

// "items/<id>/<id><suffix>" for a plain id; else empty.
QString ItemFile(const QString& id, const char* suffix)
{
    if (!IsPlainName(id))
        return QString();
    return QStringLiteral("items/%1/%1%2").arg(id, QLatin1String(suffix));
}

} // namespace

void AddCatalogueRoutes(CatalogueService& service)
{
    // GET "/ProductDetail.aspx?id=<id>": the item's JSON description.
    service.AddRoute(QStringLiteral("/ProductDetail.aspx"), ResourceKind::Description,
        [&service](const ServiceRequest& request) {
            const QString file = ItemFile(request.Query(QStringLiteral("id")), ".json");
            return ServeFile(service.Folder(), file, request, "application/json; charset=utf-8");
        });
    // GET "/download/downloadmodelfile.aspx?id=<id>": the item's zip package.
    service.AddRoute(QStringLiteral("/download/downloadmodelfile.aspx"), ResourceKind::Package,
        [&service](const ServiceRequest& request) {
            const QString file = ItemFile(request.Query(QStringLiteral("id")), ".zip");
            return ServeFile(service.Folder(), file, request, "application/zip");
        });
    // GET "/templates/<name>.zip": a house template package; its address is what the catalogue
    // page lets the user drag. "/templates/<name>.png" is the picture on its card.
    service.AddRoute(QStringLiteral("/templates/"), ResourceKind::Template,
        [&service](const ServiceRequest& request) {
            const bool package = request.rest.endsWith(QLatin1String(".zip"));
            if (!IsPlainName(request.rest)
                || !(package || request.rest.endsWith(QLatin1String(".png"))))
                return ServiceReply::NotFound();
            return ServeFile(service.Folder(), QStringLiteral("templates/") + request.rest, request,
                package ? "application/zip" : "image/png");
        });
}
