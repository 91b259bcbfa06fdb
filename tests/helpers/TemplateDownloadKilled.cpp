// A house-template download that is killed inside its unpack, as a crash or a kill would end it:
// right after the template's XML project has been moved out of the staging folder into the
// template folder, whatever else is still to move. Used by the shell suite.
//
//     template_download_killed ADDRESS TEMPLATE_FOLDER
//
// Ends by SIGKILL when the unpack got that far; exit code 3 when the download ended without it.

#include "catalogue/HouseTmplDownload.h"

#include <QCoreApplication>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace {

// A staged file that is an XML project, moved into place.
bool IsStagedProjectMove(const char* from, const char* to)
{
    const size_t length = strlen(to);
    return from && strstr(from, "/.incoming-") && length >= 4
        && strcasecmp(to + length - 4, ".xml") == 0;
}

int KillAfterProjectMove(int result, const char* from, const char* to)
{
    if (result == 0 && IsStagedProjectMove(from, to))
        raise(SIGKILL);
    return result;
}

template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// Every way a file is moved in one step passes here (ours and Qt's).
extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return KillAfterProjectMove(next(from, to), from, to);
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return KillAfterProjectMove(next(fromDir, from, toDir, to), from, to);
}

extern "C" int renameat2(
    int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept
{
    static const auto next
        = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return KillAfterProjectMove(next(fromDir, from, toDir, to, flags), from, to);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: %s ADDRESS TEMPLATE_FOLDER\n", argv[0]);
        return 2;
    }
    HouseTmplDownload download;
    download.SetUrl(QString::fromLocal8Bit(argv[1]));
    download.SetTemplateFolder(QString::fromLocal8Bit(argv[2]));
    QObject::connect(&download, &HouseTmplDownload::openHouseTmp, &app, [](const QString& name) {
        fprintf(stderr, "the download ended without being killed: \"%s\"\n", qPrintable(name));
        QCoreApplication::exit(3);
    });
    download.start();
    return app.exec();
}
