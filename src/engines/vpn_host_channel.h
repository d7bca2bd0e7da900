#pragma once

#include "core/result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

// The named channel to the native host that raises IKEv2 tunnels. A call
// carries a method name and an ordered map of texts; the answer is ignored
// and an error is reported back.
class VpnHostChannel
{
public:
    using Arguments = QList<QPair<QString, QString>>;
    virtual ~VpnHostChannel() = default;
    virtual QCoro::Task<Result<>> invoke(QString method, Arguments arguments) = 0;
};

// This platform has no native IKEv2 host: every call fails with a clear
// error, which the IKEv2 road reports like any other failure.
class MissingVpnHostChannel : public VpnHostChannel
{
public:
    QCoro::Task<Result<>> invoke(QString method, Arguments arguments) override;
};
