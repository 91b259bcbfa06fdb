// libFuzzer target: arbitrary bytes as what a client sends the catalogue service, read by the
// request-head parser its connections use. The bytes must give a request, a refusal or a wait for
// more (a crash or a hang is a bug), a request only parts HTTP allows, and a Range header (the
// request's, or the bytes themselves) answered for any size only bytes inside the resource. A
// broken property aborts, so the fuzzer keeps the input.
#include "FuzzSetup.h"
#include "service/HttpInputChecks.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString broken
        = BrokenHttpProperty(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "http input: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}
