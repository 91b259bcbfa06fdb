// The catalogue service program: serves a catalogue folder on 127.0.0.1 (see README).

#include "service/CatalogueService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <cerrno>
#include <cstdio>

#include <signal.h>
#include <sys/types.h>

namespace {

// An empty text selects every kind; otherwise each comma-separated word ORs its bit into the mask
// and empty parts are skipped. An unknown word clears ok while the rest still parse. Example:
// "package,,page" gives Package|Page with ok true.
unsigned ParseKinds(const QString& text, bool& ok)
{
    ok = true;
    if (text.isEmpty())
        return kAllResourceKinds;
    unsigned kinds = 0;
    for (const QString& word : text.split(u',', Qt::SkipEmptyParts)) {
        if (word == QLatin1String("description"))
            kinds |= unsigned(ResourceKind::Description);
        else if (word == QLatin1String("package"))
            kinds |= unsigned(ResourceKind::Package);
        else if (word == QLatin1String("template"))
            kinds |= unsigned(ResourceKind::Template);
        else if (word == QLatin1String("page"))
            kinds |= unsigned(ResourceKind::Page);
        else
            ok = false;
    }
    return kinds;
}

// Prints the reason to standard error under the program's name and returns 2, which main returns
// as the exit status.
int Fail(const QString& text)
{
    std::fprintf(stderr, "wendmoor-catalogue-service: %s\n", qPrintable(text));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the parser processes its arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wendmoor-catalogue-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a catalogue folder (items/<id>/<id>.json, <id>.zip, preview.png; templates/*.zip) "
        "and the catalogue page under /wendmoor/."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Catalogue folder."),
        QStringLiteral("dir"), QStringLiteral("."));
    const QCommandLineOption hostOption(QStringLiteral("host"),
        QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("address"),
        QStringLiteral("127.0.0.1"));
    // Port 0 lets the system pick a free port; the port actually bound is what gets printed and
    // written to the port file.
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port (default 0: a free one)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption portFileOption(QStringLiteral("port-file"),
        QStringLiteral("Write the port to this file once listening."), QStringLiteral("file"));
    const QCommandLineOption watchOption(QStringLiteral("stop-with"),
        QStringLiteral("Stop when the process with this id has ended."), QStringLiteral("pid"));
    const QCommandLineOption statusOption(QStringLiteral("fault-status"),
        QStringLiteral("Fault: answer with this status instead."), QStringLiteral("code"));
    const QCommandLineOption kindsOption(QStringLiteral("fault-kinds"),
        QStringLiteral("Faults hit only these: description,package,template,page."),
        QStringLiteral("list"));
    const QCommandLineOption noLengthOption(
        QStringLiteral("no-content-length"), QStringLiteral("Fault: send no Content-Length."));
    const QCommandLineOption ignoreRangeOption(
        QStringLiteral("ignore-range"), QStringLiteral("Fault: answer ranges with whole files."));
    const QCommandLineOption cutOption(QStringLiteral("cut-short"),
        QStringLiteral("Fault: close the connection after this many body bytes."),
        QStringLiteral("bytes"));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
        QStringLiteral("Fault: answer this many milliseconds later."), QStringLiteral("ms"));
    const QCommandLineOption watchLimitOption(QStringLiteral("watch-limit"),
        QStringLiteral("Fault: watch at most this many folders for the page, as if the system "
                       "allowed no more."),
        QStringLiteral("count"));
    parser.addOptions({ folderOption, hostOption, portOption, portFileOption, watchOption,
        statusOption, kindsOption, noLengthOption, ignoreRangeOption, cutOption, delayOption,
        watchLimitOption });
    // Handles --help and rejects unknown options here; QCommandLineParser exits the program in
    // both cases, before any of the checks below.
    parser.process(app);

    // A relative folder is resolved against the current working directory.
    const QString folder = QDir(parser.value(folderOption)).absolutePath();
    if (!QFileInfo(folder).isDir())
        return Fail(QStringLiteral("%1 is not a folder").arg(folder));
    const QHostAddress host(parser.value(hostOption));
    if (host.isNull())
        return Fail(QStringLiteral("%1 is not an address").arg(parser.value(hostOption)));
    bool ok = false;
    // toUInt refuses signs and non-digits. The upper bound is checked because the cast to quint16
    // below would wrap, turning 70000 into 4464.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535)
        return Fail(QStringLiteral("%1 is not a port").arg(parser.value(portOption)));

    ServiceFaults faults;
    // ok is reused here: ParseKinds sets it itself, so the earlier port parse leaves no trace.
    faults.kinds = ParseKinds(parser.value(kindsOption), ok);
    if (!ok)
        return Fail(QStringLiteral("unknown kind in %1").arg(parser.value(kindsOption)));
    // Each fault is filled only when its option is given; otherwise ServiceFaults keeps its own
    // defaults.
    if (parser.isSet(statusOption)) {
        faults.status = parser.value(statusOption).toInt(&ok);
        // Only the three-digit HTTP status range, 100 to 599, is accepted.
        if (!ok || faults.status < 100 || faults.status > 599)
            return Fail(QStringLiteral("%1 is not a status").arg(parser.value(statusOption)));
    }
    faults.noContentLength = parser.isSet(noLengthOption);
    faults.ignoreRange = parser.isSet(ignoreRangeOption);
    if (parser.isSet(cutOption)) {
        // A count of zero is accepted; only negatives and non-numbers are refused.
        faults.cutShortAfter = parser.value(cutOption).toLongLong(&ok);
        if (!ok || faults.cutShortAfter < 0)
            return Fail(QStringLiteral("%1 is not a byte count").arg(parser.value(cutOption)));
    }
    if (parser.isSet(delayOption)) {
        faults.delayMs = parser.value(delayOption).toInt(&ok);
        if (!ok || faults.delayMs < 0)
            return Fail(QStringLiteral("%1 is not a delay").arg(parser.value(delayOption)));
    }
    if (parser.isSet(watchLimitOption)) {
        faults.watchLimit = parser.value(watchLimitOption).toInt(&ok);
        if (!ok || faults.watchLimit < 0)
            return Fail(QStringLiteral("%1 is not a count").arg(parser.value(watchLimitOption)));
    }

    CatalogueService service(folder);
    // Faults are handed over before Listen, so they are in place before any connection can be
    // accepted.
    service.SetFaults(faults);
    const quint16 bound = service.Listen(host, quint16(port));
    // Listen returns the bound port, or 0 when it could not listen.
    if (bound == 0)
        return Fail(QStringLiteral("cannot listen on %1:%2").arg(host.toString()).arg(port));
    std::printf("wendmoor-catalogue-service: serving %s on http://%s:%u/ (page: /wendmoor/)\n",
        qPrintable(folder), qPrintable(host.toString()), unsigned(bound));
    // Flushed at once because standard output is fully buffered when piped, and a parent reading
    // it would otherwise wait for the line.
    std::fflush(stdout);

    if (parser.isSet(portFileOption)) {
        // QSaveFile writes to a temporary file and renames it on commit, so a reader polling for
        // the port file never sees it half written.
        QSaveFile file(parser.value(portFileOption));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(bound) + '\n') < 0
            || !file.commit())
            return Fail(QStringLiteral("cannot write %1").arg(parser.value(portFileOption)));
    }

    // Declared outside the branch so the timer lives as long as the event loop.
    QTimer watch;
    if (parser.isSet(watchOption)) {
        const pid_t watched = pid_t(parser.value(watchOption).toLongLong(&ok));
        // Ids of zero or below are refused because kill treats them as process groups rather than
        // as one process.
        if (!ok || watched <= 0)
            return Fail(QStringLiteral("%1 is not a process id").arg(parser.value(watchOption)));
        QObject::connect(&watch, &QTimer::timeout, &app, [watched] {
            // Signal 0 only checks that the process exists. EPERM means it exists under another
            // user, so only ESRCH ends the service.
            if (::kill(watched, 0) != 0 && errno == ESRCH)
                QCoreApplication::quit();
        });
        // Polls every 500 ms, so the service stops within about half a second of the watched
        // process ending.
        watch.start(500);
    }
    return app.exec();
}
