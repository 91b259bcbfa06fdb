// libFuzzer target: arbitrary bytes through the 3DS reader and into a home object. Any input must
// either load or fail with C3dsLoadError; crashes, leaks and sanitizer reports are bugs.
#include "core/HomeObject.h"
#include "models/AnimLoader3ds.h"
#include "models/LoadHomeObject3ds.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The loader's one warning line per repaired file would drown the fuzzer's output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    C3dsAnimLoader loader;
    try {
        loader.ImportFromMemory(data, size, QStringLiteral("/nonexistent-fuzz-folder/model.3ds"));
    } catch (const C3dsLoadError&) {
        return 0;
    }
    CHomeObject object;
    FillHomeObjectFrom3dsModel(object, loader.TakeModel());
    return 0;
}
