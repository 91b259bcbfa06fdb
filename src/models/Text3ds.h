#pragma once

#include <QString>

// Names in 3DS files (objects, materials, texture maps) are 8-bit text from Windows tools;
// GB18030 covers code page 936 and ASCII. Both 3DS readers decode them here.
QString Decode3dsText(const char* text);
