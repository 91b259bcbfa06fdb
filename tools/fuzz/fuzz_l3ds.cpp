// libFuzzer target: arbitrary bytes through the second 3DS reader and into a normalised model. Any
// input must load or be refused; crashes, hangs, leaks and sanitizer reports are bugs.
#include "models/3DModel.h"
#include "models/L3DS.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    L3DS reader;
    if (!reader.LoadFromMemory(data, size))
        return 0;
    C3DModel model;
    model.LoadFrom(reader);
    return 0;
}
