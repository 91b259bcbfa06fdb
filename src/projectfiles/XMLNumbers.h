#pragma once

// Numbers, texts and paths as the XML project file holds them. Everything here is independent of
// the C locale: the application runs with setlocale(LC_ALL, "") and a "," decimal point must never
// reach a project file.

#include <QByteArray>
#include <QString>

#include <string>

// At most six significant digits, trailing zeros and point removed, exponent form below 1e-4 and
// from 1e6 on: the "%g" form in the C locale. A value that is not finite is written as 0 (and said
// on the console), since no reader could take it back.
std::string FormatG6(double value);
// The fewest digits that read back as the same double (fixed form, exponent form below 1e-4 and
// from 1e16 on). Offsets along a wall are written so: six digits would move the ends of touching
// doors and windows over each other. A value that is not finite is written as 0, as above.
std::string FormatExact(double value);
std::string FormatInt(long long value);

// The whole text (surrounding ASCII blanks allowed) must be one finite number; false otherwise,
// and the output is left unchanged. Accepts every form FormatG6 and FormatInt write, a leading
// '+' and integers.
bool ParseXmlDouble(const char* text, double& value);
// As above for a whole integer within int.
bool ParseXmlInt(const char* text, int& value);

// The plan's extent: every coordinate, length and size a project holds lies within it, on both
// sides of the origin (the bound the walls' end points have always been checked against).
double PlanExtent();
// Finite and within the plan's extent.
bool IsPlanCoordinate(double value);
// Greater than 0 and within the plan's extent.
bool IsPlanSize(double value);

// Element and attribute texts are written as UTF-8; older files hold local 8-bit text, so bytes
// that are not valid UTF-8 are read as GB18030. Null reads as an empty text.
QString DecodeXmlText(const char* text);

// A path named by a project file, made safe to use: backslashes become "/", surrounding blanks go,
// and the path must stay inside the working folder (g_szCurrentPath). A relative path may not
// climb out of it with ".."; an absolute one (or one with a drive letter) is taken only when it
// lies inside the working folder and is then rewritten relative to it ("./..."). False for
// anything else; an empty path is accepted as empty.
bool NormaliseProjectPath(const QString& raw, QString& normalised);

// Where a project-relative path lies on disk: under g_szCurrentPath when one is recorded, else
// relative to the process's current folder.
QString ProjectFileLocation(const QString& projectPath);

// The form a path is saved in: relative to the working folder when it lies inside it, otherwise
// as it is (slashes normalised).
QString ProjectPathForSaving(const QString& path);

namespace tinyxml2 {
class XMLElement;
} // namespace tinyxml2

// Reading numbers off elements with the parsers above. Each returns false when the attribute,
// child or text is missing or is not a whole number of its kind; the output is then unchanged.
bool XmlAttributeDouble(const tinyxml2::XMLElement* element, const char* name, double& value);
bool XmlAttributeInt(const tinyxml2::XMLElement* element, const char* name, int& value);
// The text of the first child element of that name.
bool XmlChildDouble(const tinyxml2::XMLElement* parent, const char* child, double& value);
bool XmlChildInt(const tinyxml2::XMLElement* parent, const char* child, int& value);
// The decoded text of the first child element of that name; false when there is no such child
// (an element without text reads as empty).
bool XmlChildText(const tinyxml2::XMLElement* parent, const char* child, QString& text);
QString XmlAttributeText(const tinyxml2::XMLElement* element, const char* name);

// Writing: attributes and texts in the forms of the file.
void XmlSetG6(tinyxml2::XMLElement* element, const char* name, double value);
void XmlSetInt(tinyxml2::XMLElement* element, const char* name, long long value);
void XmlSetText(tinyxml2::XMLElement* element, const char* name, const QString& value);
// A new last child with the text given.
tinyxml2::XMLElement* XmlAddTextChild(
    tinyxml2::XMLElement* parent, const char* name, const std::string& text);
tinyxml2::XMLElement* XmlAddTextChild(
    tinyxml2::XMLElement* parent, const char* name, const QString& text);
