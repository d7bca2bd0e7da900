#pragma once

#include <QFile>
#include <QString>

namespace testing_support {

// The whole file as UTF-8 text; "" when it cannot be read.
inline QString readTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace testing_support
