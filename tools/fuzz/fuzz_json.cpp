// libFuzzer target: arbitrary bytes through the JSON reader of item descriptions and model records,
// as loadFile reads a file (UTF-8). Any input must be flattened or refused; crashes, hangs, leaks
// and sanitizer reports are bugs.
#include "FuzzSetup.h"
#include "projectfiles/JsonUtils.h"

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
    JsonUtils json;
    json.parseString(
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    json.getValueMap();
    json.getMultiValueMap();
    return 0;
}
