#pragma once

#include <QString>
#include <QStringList>

// The demo catalogue: furniture, doors and windows as 3DS models with materials and textures,
// floor boards, tiles of several sizes and wall papers as pictures, each with its JSON description
// and a preview picture, two house templates, the member list (members.json) and a catalogue and
// member price per item (prices.json). Written into a folder in the layout the
// catalogue service serves (see src/service/CatalogueFolder.h); the same bytes on every run.
//
// Needs a QGuiApplication (pictures are painted).

struct DemoItemSummary
{
    QString id;
    QString name;
    QString category; // "categoryname" as written
};

// A member of the price service and the password it logs in with.
struct DemoMember
{
    QString userName;
    QString password;
};

// The demo member (shown in the README).
DemoMember DemoCatalogueMember();

// The demo member list's PBKDF2 iteration count; the service reads it from the file.
constexpr int kDemoMemberHashIterations = 100000;

// Writes a member list in the service's form (members.json): each password only as a salted
// PBKDF2-SHA256 hash. The salt follows from the name, so the file is the same on every run.
// Tests pass a small iteration count: a sanitizer build on a busy machine takes tens of seconds
// for the demo's count, longer than a login is waited for.
bool WriteMemberFile(const QString& path, const QList<DemoMember>& members,
    int iterations = kDemoMemberHashIterations);

// Every demo item, in id order.
QList<DemoItemSummary> DemoCatalogueItems();

// Writes the whole catalogue under folder (created when missing). False with a message on the
// console when a file cannot be written.
bool WriteDemoCatalogue(const QString& folder);
