/*
 * Fetches one catalogue item with libcurl into a folder: a HEAD gives the description's size, a
 * ranged GET writes it to `<id>.json`, a HEAD gives the package's size, then `kPackageParts`
 * ranged GETs on one multi handle write into `<id>.zip`. One easy handle serves the three first
 * requests, reset between them. Each body transfer owns a Target, and WriteAt advances its offset,
 * so parts sharing one descriptor land at their own places in the file.
 */
#include "CurlRoad.h"

#include "catalogue/CatalogueAddress.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

// A part's write position in the shared file: parts share `fd` but each keeps its own offset.
struct Target
{
    int fd = -1;
    qint64 offset = 0; // where the next byte of the body goes
};

// Writes each chunk with `pwrite` at the target's offset, so concurrent parts need no seeking.
// Example: a part at 524288 receiving 16384 bytes fills 524288..540671 and moves on to 540672.
// Returning 0 on a short write makes libcurl abort that transfer.
size_t WriteAt(char* data, size_t size, size_t count, void* user)
{
    auto* target = static_cast<Target*>(user);
    const size_t bytes = size * count;
    if (::pwrite(target->fd, data, bytes, target->offset) != ssize_t(bytes))
        return 0;
    target->offset += qint64(bytes);
    return bytes;
}

// Resetting drops options left by the previous request. The result is -1 when the request fails or
// the length is unknown.
curl_off_t HeadSize(CURL* curl, const QUrl& url)
{
    const QByteArray address = url.toEncoded();
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (curl_easy_perform(curl) != CURLE_OK)
        return -1;
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length;
}

// One ranged GET of the url into the target, set up on the easy handle.
void SetUpRangedGet(CURL* curl, const QUrl& url, Target* target, curl_slist* range)
{
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, range);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteAt);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, target);
}

} // namespace

bool CurlFetchItem(const QUrl& base, const QString& id, const QString& folder)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    bool ok = true;

    // The description: its size, then its body.
    const QUrl description = ItemDescriptionUrl(base, id);
    const curl_off_t descriptionSize = HeadSize(curl, description);
    const QByteArray descriptionPath = (folder + u'/' + id + QStringLiteral(".json")).toLocal8Bit();
    Target json { ::open(descriptionPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 0 };
    curl_slist* descriptionRange = curl_slist_append(
        nullptr, ("Range: " + RangeHeaderValue(0, descriptionSize)).constData());
    // Clears the NOBODY option HeadSize left, so this request fetches the body.
    curl_easy_reset(curl);
    SetUpRangedGet(curl, description, &json, descriptionRange);
    // Only the result code and a positive size count here; the description's HTTP status is not
    // checked.
    ok = descriptionSize > 0 && curl_easy_perform(curl) == CURLE_OK;
    ::close(json.fd);
    curl_slist_free_all(descriptionRange);

    // The package: its size, then ten ranged parts at once into one file.
    const QUrl package = ItemPackageUrl(base, id);
    const curl_off_t size = HeadSize(curl, package);
    curl_easy_cleanup(curl);
    if (!ok || size <= 0)
        return false;
    const QByteArray packagePath = (folder + u'/' + id + QStringLiteral(".zip")).toLocal8Bit();
    const int fd = ::open(packagePath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> parts;
    // Sized before the loop so the `&targets[i]` pointers given to libcurl never move.
    std::vector<Target> targets(kPackageParts);
    std::vector<curl_slist*> ranges;
    for (int i = 0; i < kPackageParts; ++i) {
        const PackageRange range = PackagePartRange(size, i);
        targets[i] = Target { fd, std::max<qint64>(range.start, 0) };
        ranges.push_back(curl_slist_append(nullptr, ("Range: " + RangeHeaderValue(range.start, range.end)).constData()));
        CURL* part = curl_easy_init();
        SetUpRangedGet(part, package, &targets[i], ranges.back());
        curl_multi_add_handle(multi, part);
        parts.push_back(part);
    }
    int running = 0;
    // Drives all parts until none runs, waiting up to 1000 ms for activity between steps.
    do {
        curl_multi_perform(multi, &running);
        if (running)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    } while (running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        long status = 0;
        curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        // HTTP 206 is required, so a server answering 200 to the Range header counts as failure.
        ok = ok && message->data.result == CURLE_OK && status == 206;
    }
    for (CURL* part : parts) {
        curl_multi_remove_handle(multi, part);
        curl_easy_cleanup(part);
    }
    // The header lists are freed only after their handles, since libcurl reads them during
    // transfers.
    for (curl_slist* range : ranges)
        curl_slist_free_all(range);
    curl_multi_cleanup(multi);
    ::close(fd);
    return ok;
}
