#pragma once

#include <QString>
#include <QStringList>

// Removes secrets from a text before it is logged: the listed secret values,
// WireGuard private and preshared keys, bearer tokens, and the values of
// JSON or form fields that carry credentials or a whole WireGuard
// configuration.
QString redactSecrets(const QString &text, const QStringList &knownSecrets = {});
