#pragma once

#include <QString>
#include <QStringList>

// The demo catalogue: furniture, doors and windows as 3DS models with materials and textures,
// floor boards, tiles of several sizes and wall papers as pictures, each with its JSON description
// and a preview picture, and two house templates. Written into a folder in the layout the
// catalogue service serves (see src/service/CatalogueFolder.h); the same bytes on every run.
//
// Needs a QGuiApplication (pictures are painted).

struct DemoItemSummary
{
    QString id;
    QString name;
    QString category; // "categoryname" as written
};

// Every demo item, in id order.
QList<DemoItemSummary> DemoCatalogueItems();

// Writes the whole catalogue under folder (created when missing). False with a message on the
// console when a file cannot be written.
bool WriteDemoCatalogue(const QString& folder);
