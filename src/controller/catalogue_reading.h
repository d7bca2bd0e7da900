#pragma once

#include "models/catalogue_reply.h"
#include "models/server_model.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>

// The catalogue's heavy steps: reading the service's answer or the cached
// text into records, and writing the cache's text from them. At thousands
// of locations each takes a good part of a second, so the catalogue runs
// them on the data worker: they see only the bytes they are given and hand
// back records no one else holds yet.

// What the server list's search matches, per location in catalogue order:
// its name and the names its sub-locations show ("Paris"), lower-cased.
using SearchNames = QList<QStringList>;
SearchNames searchNamesOf(const MainServerList &locations);

// The answer's body read. Writes the answer's log line first ("Server
// response: " and the body's start), then, for a 2xx answer, reads the
// reply; a catalogue comes with the text its cache is to hold.
struct CatalogueAnswer {
    CatalogueReply reply;    // only for a 2xx answer
    std::string cacheText;   // the locations in their stored form, for a catalogue
    SearchNames searchNames; // for a catalogue
};
CatalogueAnswer readCatalogueAnswer(const QByteArray &body, bool succeeded);

// The cached text read back: a JSON array whose every element is a
// location object. Anything else is unreadable, and why says why.
struct CachedCatalogue {
    bool readable = false;
    QString why;
    MainServerList servers;
    SearchNames searchNames;
};
CachedCatalogue readCachedCatalogue(const std::string &text);
