// libFuzzer target: arbitrary bytes through the DXF reader of the floor-plan drawing, then the
// bounds the viewer frames. Any input must be read or refused; crashes, hangs, leaks and sanitizer
// reports are bugs.
#include "FuzzSetup.h"
#include "projectfiles/DXFReader.h"
#include "projectfiles/DXFStore.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
        static_cast<qsizetype>(size));
    DXFStore store;
    DXFReader reader(store);
    if (reader.ParseText(text))
        reader.GetBounds();
    return 0;
}
