// libFuzzer target: arbitrary bytes as an XML project, opened as the application opens a file
// (both loader threads, then the commit), then saved, opened again and saved again. What loaded
// must save every door, window and furniture value it was opened with, load again with the same
// walls, openings, rooms and furniture, and save to the same text; a difference aborts, so the
// fuzzer keeps the input. Crashes, hangs, leaks and sanitizer reports
// are bugs too. Works in a scratch folder of its own under the temporary folder, which holds the
// door and chair models the seeds name.
#include "FuzzSetup.h"
#include "projectfiles/support/XMLProjectLoad.h"
#include "projectfiles/support/XMLProjectValues.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString g_scratch;

void Write(const QString& path, const char* data, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data, size) != size)
        std::abort();
}

[[noreturn]] void Differ(const char* what)
{
    std::fprintf(stderr, "the saved project reads back otherwise: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The loader threads hand their results over queued, as to the main window.
    static QCoreApplication application(*argc, *argv);
    SilenceQtMessages();
    g_scratch = QDir::temp().filePath(
        QStringLiteral("wendmoor-fuzz-xml-%1").arg(QCoreApplication::applicationPid()));
    QDir(g_scratch).removeRecursively();
    if (!QDir().mkpath(g_scratch))
        std::abort();
    std::atexit([] { QDir(g_scratch).removeRecursively(); });
    g_szCurrentPath = g_scratch;
    for (const QString& model : { XMLTest::kDoorModel, XMLTest::kChairModel }) {
        const QString path = g_scratch + u'/' + model.mid(2);
        QDir().mkpath(QFileInfo(path).path());
        const QByteArray bytes = XMLTest::TriangleModel();
        Write(path, bytes.constData(), bytes.size());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString first = g_scratch + QStringLiteral("/project.xml");
    const QString second = g_scratch + QStringLiteral("/saved.xml");
    Write(first, reinterpret_cast<const char*>(data), qint64(size));
    std::array<std::size_t, 4> counts {};
    QByteArray saved;
    {
        XMLTest::Document design;
        XMLLoadReport report;
        if (!XMLTest::LoadProject(design.model(), first, report))
            return 0;
        counts = XMLTest::ElementCounts(design.model());
        QStringList leftOut;
        saved = WriteXMLProject(design.model(), &leftOut);
        if (!leftOut.isEmpty())
            Differ("a door or window kept without its model is left out");
    }
    const QByteArray opened = QByteArray::fromRawData(
        reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString changed = XMLTest::ValuesSavedOtherwise(opened, saved);
    if (!changed.isEmpty())
        Differ(qPrintable(QStringLiteral("values changed on the way: ") + changed));
    Write(second, saved.constData(), saved.size());
    XMLTest::Document again;
    XMLLoadReport report;
    if (!XMLTest::LoadProject(again.model(), second, report))
        Differ("it does not open");
    if (XMLTest::ElementCounts(again.model()) != counts)
        Differ("walls, openings, rooms or furniture");
    if (WriteXMLProject(again.model()) != saved)
        Differ("saved again, the text changes");
    return 0;
}
