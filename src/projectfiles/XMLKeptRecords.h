#pragma once

// Elements of a project that a load could not build (their model file was not there) are kept as
// read and written back on save, so saving such a project loses nothing and a later open can
// still fetch the models.

#include <QByteArray>

namespace tinyxml2 {
class XMLElement;
}

class CWall;

// The element with its attributes and children, as compact XML text.
QByteArray KeepXmlRecord(const tinyxml2::XMLElement* element);
// Appends a copy of the kept element to parent; false (and nothing added) when the text is no
// single element.
bool AppendXmlRecord(tinyxml2::XMLElement* parent, const QByteArray& record);

// Writes the wall's kept doors and windows into its element after the openings it holds. A kept
// one that no longer fits (beyond the wall's length, over an opening placed since, past the
// number of openings a wall holds) would make the file unreadable: it is left out and named on
// the console.
void AppendKeptOpenings(const CWall& wall, tinyxml2::XMLElement* wallElement, int maxOpenings);
