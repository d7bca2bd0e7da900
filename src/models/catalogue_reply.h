#pragma once

#include "core/json.h"
#include "models/server_model.h"

#include <QByteArray>
#include <QString>

// The service's answer to the catalogue request, read once, here. It takes
// three forms: a bare array of locations; an object that holds one under
// "servers", "data" or "server" (possibly one level deeper under
// "servers"); or an object saying "status": false, which empties the
// catalogue. Anything else is no catalogue.
struct CatalogueReply {
    enum class Kind {
        catalogue, // response holds the catalogue to show (possibly empty)
        nothing,   // an empty body or JSON null: the catalogue stays as it is
        other,     // JSON that is neither array nor object: the list shown is reset
        refused,   // not JSON, or an object without a catalogue: why says why
    };

    Kind kind = Kind::nothing;
    ServerResponse response;
    QString why;

    static CatalogueReply read(const QByteArray &body);
    static CatalogueReply fromJson(const Json &json);
};
