/*
 * Converts numbers, texts and paths to and from the text of the XML project file without going
 * through the C locale, using std::to_chars and std::from_chars. Both number parsers share
 * NumberSpan, which trims ASCII blanks and one leading '+', and then demand that from_chars
 * consume the whole remaining span. Paths are checked and rewritten against the working folder in
 * g_szCurrentPath, which is read again on each call. The Xml* helpers at the end only add tinyxml2
 * element access on top of these parsers and formatters.
 */
#include "projectfiles/XMLNumbers.h"

#include "building/Wall.h"
#include "core/Globals.h"

#include <QDir>
#include <QStringDecoder>
#include <QtDebug>

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

bool IsBlank(char c)
{
    // Only these four count as blanks, so a vertical tab, form feed or non-ASCII space around a
    // number makes the parse fail.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text between surrounding blanks, without a single leading '+' (from_chars refuses it).
bool NumberSpan(const char* text, const char*& first, const char*& last)
{
    if (!text)
        return false;
    first = text;
    last = text + std::strlen(text);
    while (first < last && IsBlank(*first))
        ++first;
    while (last > first && IsBlank(last[-1]))
        --last;
    // One '+' is dropped, but a second sign after it is refused: "+5" reads as 5, while "+-5" and
    // "++5" fail. A text of only blanks or a lone "+" leaves an empty span and fails too.
    if (first < last && *first == '+') {
        ++first;
        if (first < last && (*first == '-' || *first == '+'))
            return false;
    }
    return first < last;
}

QString CleanWorkingFolder()
{
    QString folder = g_szCurrentPath;
    folder.replace(u'\\', u'/');
    // Backslashes are turned first so that cleanPath sees one separator. cleanPath also drops a
    // trailing '/', which lets callers test for folder + '/' as a prefix.
    folder = QDir::cleanPath(folder);
    return folder;
}

bool HasDriveLetter(const QString& path)
{
    // This is checked apart from QDir::isAbsolutePath, because QDir does not treat a path such as
    // "C:/x" as absolute on every platform.
    if (path.size() < 2 || path[1] != u':')
        return false;
    const char16_t letter = path[0].unicode();
    return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
}

} // namespace

std::string FormatG6(double value)
{
    if (!std::isfinite(value)) {
        qWarning() << "XML project: a value that is not finite is written as 0";
        value = 0.0;
    }
    char buffer[64];
    // The general form with precision 6 gives the %g output: 1234567.0 becomes "1.23457e+06" and
    // 0.5 becomes "0.5". 64 bytes hold any double in this form, so only result.ptr is used.
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string FormatExact(double value)
{
    if (!std::isfinite(value)) {
        qWarning() << "XML project: a value that is not finite is written as 0";
        value = 0.0;
    }
    const double magnitude = std::fabs(value);
    // With no precision, to_chars writes the shortest text that reads back exactly. The switch at
    // 1e-4 and 1e16 keeps 0.1 as "0.1" and writes 1e20 as "1e+20" instead of twenty-one digits.
    const std::chars_format form = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)
        ? std::chars_format::fixed
        : std::chars_format::scientific;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, form);
    return std::string(buffer, result.ptr);
}

std::string FormatInt(long long value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool ParseXmlDouble(const char* text, double& value)
{
    const char* first = nullptr;
    const char* last = nullptr;
    if (!NumberSpan(text, first, last))
        return false;
    double parsed = 0.0;
    // The parse must end exactly at last, so trailing text such as "3.5mm" leaves ptr short and
    // fails. "inf" and "nan", which from_chars accepts, are refused by the finiteness test.
    const auto result = std::from_chars(first, last, parsed, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseXmlInt(const char* text, int& value)
{
    const char* first = nullptr;
    const char* last = nullptr;
    if (!NumberSpan(text, first, last))
        return false;
    int parsed = 0;
    // Only base 10 is read, so "0x10" stops at 'x' and fails. A value beyond int gives
    // result_out_of_range and fails without touching value.
    const auto result = std::from_chars(first, last, parsed, 10);
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    value = parsed;
    return true;
}

double PlanExtent()
{
    return double(CWall::kMaxCoordinate);
}

bool IsPlanCoordinate(double value)
{
    // NaN fails the <= comparison and infinity exceeds the bound, so values that are not finite
    // are refused without a separate test.
    return std::fabs(value) <= PlanExtent();
}

bool IsPlanSize(double value)
{
    return value > 0.0 && value <= PlanExtent();
}

QString DecodeXmlText(const char* text)
{
    if (!text)
        return QString();
    const qsizetype length = qsizetype(std::strlen(text));
    // Plain ASCII reads the same in every encoding.
    if (std::all_of(text, text + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(text, length);
    // fromRawData does not copy, so bytes is valid only while text is. Both decoders finish with
    // it before the function returns.
    const QByteArray bytes = QByteArray::fromRawData(text, length);
    // The decoder is stateless, so hasError concerns this one text. Any invalid UTF-8 sequence
    // sends the whole text to GB18030, not only the bad bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return decoded;
    QStringDecoder local("GB18030");
    // When this Qt build has no GB18030 codec, the UTF-8 result is returned, with replacement
    // characters for the bad bytes.
    if (!local.isValid())
        return decoded;
    return local(bytes);
}

bool NormaliseProjectPath(const QString& raw, QString& normalised)
{
    QString path = raw.trimmed();
    path.replace(u'\\', u'/');
    // An empty path after trimming counts as accepted: normalised is cleared and true is returned.
    if (path.isEmpty()) {
        normalised.clear();
        return true;
    }
    if (QDir::isAbsolutePath(path) || HasDriveLetter(path)) {
        const QString folder = CleanWorkingFolder();
        const QString cleaned = QDir::cleanPath(path);
        // Example: with working folder "D:/home", raw "D:\home\models\a.3ds" becomes
        // "./models/a.3ds". "D:/other/a.3ds" is refused, and so is any absolute path when no
        // working folder is recorded. The '/' after folder keeps "D:/home2/x" from passing as
        // inside "D:/home".
        if (folder.isEmpty() || !cleaned.startsWith(folder + u'/'))
            return false;
        normalised = QStringLiteral("./") + cleaned.mid(folder.size() + 1);
        return true;
    }
    const QString cleaned = QDir::cleanPath(path);
    // Only the cleaned form is tested, so "a/../../b" (cleaned to "../b") is refused. An accepted
    // path is stored as given, without cleaning.
    if (cleaned == QStringLiteral("..") || cleaned.startsWith(QStringLiteral("../")))
        return false;
    normalised = path;
    return true;
}

QString ProjectFileLocation(const QString& projectPath)
{
    // An absolute path, or an empty working folder, returns the path unchanged, which leaves a
    // relative path to be resolved against the process's current folder.
    if (projectPath.isEmpty() || g_szCurrentPath.isEmpty() || QDir::isAbsolutePath(projectPath))
        return projectPath;
    QString relative = projectPath;
    // Example: "./models/a.3ds" under working folder "/data/home" becomes
    // "/data/home/models/a.3ds".
    if (relative.startsWith(QStringLiteral("./")))
        relative = relative.mid(2);
    return CleanWorkingFolder() + u'/' + relative;
}

QString ProjectPathForSaving(const QString& path)
{
    QString saved = path;
    saved.replace(u'\\', u'/');
    // Only paths that QDir counts as absolute are rewritten. A relative path is saved as given,
    // with its slashes turned.
    if (QDir::isAbsolutePath(saved)) {
        const QString folder = CleanWorkingFolder();
        const QString cleaned = QDir::cleanPath(saved);
        if (!folder.isEmpty() && cleaned.startsWith(folder + u'/'))
            return QStringLiteral("./") + cleaned.mid(folder.size() + 1);
    }
    return saved;
}

bool XmlAttributeDouble(const tinyxml2::XMLElement* element, const char* name, double& value)
{
    return element && ParseXmlDouble(element->Attribute(name), value);
}

bool XmlAttributeInt(const tinyxml2::XMLElement* element, const char* name, int& value)
{
    return element && ParseXmlInt(element->Attribute(name), value);
}

bool XmlChildDouble(const tinyxml2::XMLElement* parent, const char* child, double& value)
{
    const tinyxml2::XMLElement* element = parent ? parent->FirstChildElement(child) : nullptr;
    return element && ParseXmlDouble(element->GetText(), value);
}

bool XmlChildInt(const tinyxml2::XMLElement* parent, const char* child, int& value)
{
    const tinyxml2::XMLElement* element = parent ? parent->FirstChildElement(child) : nullptr;
    return element && ParseXmlInt(element->GetText(), value);
}

bool XmlChildText(const tinyxml2::XMLElement* parent, const char* child, QString& text)
{
    const tinyxml2::XMLElement* element = parent ? parent->FirstChildElement(child) : nullptr;
    if (!element)
        return false;
    text = DecodeXmlText(element->GetText());
    return true;
}

QString XmlAttributeText(const tinyxml2::XMLElement* element, const char* name)
{
    return element ? DecodeXmlText(element->Attribute(name)) : QString();
}

void XmlSetG6(tinyxml2::XMLElement* element, const char* name, double value)
{
    // element must not be null. The value goes through FormatG6, so 0.1 + 0.2 is written as "0.3".
    element->SetAttribute(name, FormatG6(value).c_str());
}

void XmlSetInt(tinyxml2::XMLElement* element, const char* name, long long value)
{
    element->SetAttribute(name, FormatInt(value).c_str());
}

void XmlSetText(tinyxml2::XMLElement* element, const char* name, const QString& value)
{
    element->SetAttribute(name, value.toUtf8().constData());
}

tinyxml2::XMLElement* XmlAddTextChild(
    tinyxml2::XMLElement* parent, const char* name, const std::string& text)
{
    tinyxml2::XMLElement* child = parent->InsertNewChildElement(name);
    child->SetText(text.c_str());
    return child;
}

tinyxml2::XMLElement* XmlAddTextChild(
    tinyxml2::XMLElement* parent, const char* name, const QString& text)
{
    // toStdString yields UTF-8, the encoding DecodeXmlText tries first when the text is read back.
    return XmlAddTextChild(parent, name, text.toStdString());
}
