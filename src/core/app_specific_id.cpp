/*
 * Derives the application's id by hashing, cutting and then marking two bytes.
 */
#include "core/app_specific_id.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

namespace {

// Brontavia's own application id; fixed for good, or every machine's id
// changes.
constexpr char kApplicationId[] = "e21ae57b7ece4de581b2b9ee5c930608";

} // namespace

QString appSpecificMachineId(const QString &machineId)
{
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!hex32.match(machineId).hasMatch())
        return {};
    // Qt takes the message first and the key second, so swapping these arguments would change
    // every id.
    QByteArray id = QMessageAuthenticationCode::hash(QByteArray::fromHex(QByteArray(kApplicationId)),
                                                     QByteArray::fromHex(machineId.toLatin1()),
                                                     QCryptographicHash::Sha256)
                        .left(16);
    // Keeps the low four bits: 0xab becomes 0x4b.
    id[6] = char((id[6] & 0x0f) | 0x40); // version 4
    // Keeps the low six bits: 0xff becomes 0xbf.
    id[8] = char((id[8] & 0x3f) | 0x80); // the RFC 4122 variant
    return QString::fromLatin1(id.toHex());
}
