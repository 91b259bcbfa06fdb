// libFuzzer target: arbitrary bytes as a downloaded item description, read as the download reads
// it (the JSON flattened, the category, sizes and tile spec taken out). Any input must give an item
// or be refused; crashes, hangs, leaks and sanitizer reports are bugs.
#include "FuzzSetup.h"
#include "catalogue/ItemDescription.h"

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
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
        static_cast<qsizetype>(size));
    ParseItemDescription(json, QStringLiteral("7"), QStringLiteral("/nonexistent-fuzz-folder/7"));
    return 0;
}
