/*
 * Decodes 8-bit 3DS names as GB18030, or as Latin-1 when no such decoder exists.
 */
#include "models/Text3ds.h"

#include <QByteArrayView>
#include <QStringDecoder>

QString Decode3dsText(const char* text)
{
    QStringDecoder decoder("GB18030");
    if (!decoder.isValid())
        return QString::fromLatin1(text);
    return decoder.decode(QByteArrayView(text));
}
