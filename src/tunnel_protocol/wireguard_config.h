#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "core/result.h"

// A WireGuard configuration in wg-quick form, read against an allow-list.
//
// Configurations come from VPN hosts over plain HTTP, and wg-quick runs some
// of its lines (PreUp, PostUp, PreDown, PostDown) as root and honours
// SaveConfig. So only the keys a tunnel needs are accepted, every value is
// read strictly (tunnel_protocol/strict_values.h: one spelling per value, no control
// characters, no '%', nothing a shell would split or expand), and the file
// handed to wg-quick is written from the checked values, never from the text
// that arrived. As in wg, repeated Address, AllowedIPs and DNS lines add to
// one list; any other key given twice is refused.
class WireguardConfig
{
public:
    struct Section {
        QString name; // "Interface" or "Peer"
        QList<QPair<QString, QString>> entries; // canonical key, value
    };

    // The configuration, or why it is refused.
    static Result<WireguardConfig> parse(const QString &text);

    // The configuration in wg-quick form, one key per line.
    QString toText() const;

    const QList<Section> &sections() const { return m_sections; }

    // What the tunnel's lines say, in their order: every peer's endpoint
    // ("host:port"), the interface's DNS servers, and every peer's routed
    // networks. Lists given on one line come apart here.
    QStringList endpoints() const { return listed(u"Peer", u"Endpoint"); }
    QStringList dns() const { return listed(u"Interface", u"DNS"); }
    QStringList allowedIps() const { return listed(u"Peer", u"AllowedIPs"); }

    // Every peer's endpoint on host (a name) moves to address (an IP
    // literal, IPv6 in brackets), its port kept.
    void pinEndpointHost(const QString &host, const QString &address);

private:
    QStringList listed(QStringView section, QStringView key) const;
    // One "key = value" line into its section: allowed, well formed, and
    // given once unless it is a list.
    static Result<> addEntry(Section &section, const QString &key, const QString &value);
    // [Interface] has its PrivateKey, each [Peer] its PublicKey.
    static Result<> hasRequiredKey(const Section &section);

    QList<Section> m_sections;
};
