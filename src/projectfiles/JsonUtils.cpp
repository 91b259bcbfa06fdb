#include "projectfiles/JsonUtils.h"

#include <QFile>
#include <QStringDecoder>
#include <QtDebug>

#include <json/reader.h>
#include <json/value.h>

#include <exception>
#include <iomanip>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void Store(QMap<QString, QString>& values, QMultiMap<QString, QString>& multiValues,
    const QString& name, const QString& text)
{
    values.insert(name, text);
    multiValues.insert(name, text);
}

// Members are visited in jsoncpp's own (sorted) order, so for a repeated name the value map
// ends up with the one jsoncpp meets last. Depth is bounded by the reader's stack limit.
void Flatten(const Json::Value& value, const QString& name, QMap<QString, QString>& values,
    QMultiMap<QString, QString>& multiValues)
{
    switch (value.type()) {
    case Json::nullValue:
        values.insert(name, QStringLiteral("NULL"));
        multiValues.insert(name, QString());
        break;
    case Json::intValue:
        Store(values, multiValues, name, QString::number(value.asLargestInt()));
        break;
    case Json::uintValue:
        Store(values, multiValues, name, QString::number(value.asLargestUInt()));
        break;
    case Json::realValue:
        Store(values, multiValues, name, JsonUtils::formatReal(value.asDouble()));
        break;
    case Json::stringValue:
        Store(values, multiValues, name, FromUtf8(value.asString()));
        break;
    case Json::booleanValue:
        Store(values, multiValues, name,
            value.asBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case Json::arrayValue:
        for (Json::ArrayIndex i = 0; i < value.size(); ++i)
            Flatten(value[i], QString(), values, multiValues);
        break;
    case Json::objectValue:
        for (auto it = value.begin(); it != value.end(); ++it)
            Flatten(*it, FromUtf8(it.name()), values, multiValues);
        break;
    }
}

} // namespace

QString JsonUtils::formatReal(double value)
{
    // The classic locale gives exactly printf's "%#.16g" in the C locale, whatever locale the
    // process runs in.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::showpoint << std::setprecision(16) << value;
    std::string text = out.str();

    const auto point = text.find('.');
    if (point == std::string::npos || text.find_first_of("eE") != std::string::npos)
        return QString::fromStdString(text);
    auto last = text.find_last_not_of('0');
    if (last == point)
        ++last; // keep one digit after the point
    // Sixteen digits before the point leave none after it ("1234567890123456.").
    if (last == text.size())
        text.push_back('0');
    else
        text.erase(last + 1);
    return QString::fromStdString(text);
}

void JsonUtils::loadFile(const QString& fileName)
{
    m_fileName = fileName;
    if (fileName.isEmpty()) {
        qWarning("JsonUtils: no file name given; nothing read");
        return;
    }

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("JsonUtils: cannot open \"%s\": %s", qUtf8Printable(fileName),
            qUtf8Printable(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // Decoding drops a leading byte-order mark and replaces malformed sequences, so the parser
    // only ever sees well-formed UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    parseUtf8(text.toUtf8(), QStringLiteral("\"%1\"").arg(fileName));
}

void JsonUtils::parseString(const QString& text)
{
    parseUtf8(text.toUtf8(), QStringLiteral("the given text"));
}

void JsonUtils::parseUtf8(const QByteArray& utf8, const QString& source)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());

    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(utf8.constData(), utf8.constData() + utf8.size(), &root, &errors);
    } catch (const std::exception& e) {
        // The reader throws instead of failing on input nested too deeply.
        errors = e.what();
    }
    if (!parsed) {
        qWarning("JsonUtils: %s is not JSON; nothing read: %s", qUtf8Printable(source),
            qUtf8Printable(FromUtf8(errors).simplified()));
        return;
    }
    Flatten(root, QString(), m_valueMap, m_multiValueMap);
}
