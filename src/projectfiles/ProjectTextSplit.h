#pragma once

#include <QByteArray>

#include <cstddef>

// A project text cut in two documents that parse on their own: the furniture, and everything
// else the root holds. Each keeps the prolog, the root's start and end tags and its elements in
// file order, so the two parse in parallel and read as the whole file would; each element stays
// on its line of the file.
struct ProjectTextParts
{
    QByteArray walls;
    QByteArray furniture;
};

// Finds the root's children with a scan that knows the XML constructs that can hide a '<' or a
// '>' (comments, CDATA, declarations, quoted attribute values). Says false for anything it is
// not sure of (text or declarations in the root, a document type with an internal subset, a NUL
// byte, anything but comments after the root, no furniture): the caller then parses the whole
// text, which also words the error of a broken file. A true result does not check the elements
// themselves; their parsers do.
bool SplitProjectText(const char* text, std::size_t size, ProjectTextParts& parts);
