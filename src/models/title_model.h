#pragma once

#include "core/json.h"

#include <QString>

// Nine texts of a titled section. Written, never read.
struct TitleModel {
    QString mainTitle;
    QString title1;
    QString title2;
    QString title3;
    QString subtitle1;
    QString subtitle2;
    QString subtitle3;
    QString subtitle4;
    QString title4;

    Json toJson() const;
};
