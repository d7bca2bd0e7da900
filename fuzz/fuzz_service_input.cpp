// Everything the tunnel service reads from a caller or from the programs it
// runs, from the same bytes: a request's frame and payload, a DNS answer to
// its own lookups, `wg show` dump
// and latest-handshakes output, its own record, what `ip -json link` and
// `ip -json rule` print, and /proc's stat and status records. None may crash; what reads back must
// read back the same when written again.
#include "service/caller.h"
#include "service/dns_message.h"
#include "service/handshake.h"
#include "service/linux/caller_admission.h"
#include "service/linux/netlink_link.h"
#include "service/linux/nft_rules.h"
#include "service/linux/peer_identity.h"
#include "service/linux/routing_rules.h"
#include "service/tunnel_record.h"
#include "tunnel_protocol/tunnel_request.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    // The socket's frame, then its payload as a request.
    std::string payload;
    if (tunnel::readFrame(text, tunnel::kMaxPipePayload, &payload) == tunnel::FrameState::complete) {
        if (const auto request = tunnel::readPipePayload(payload)) {
            // A request that reads is written back as one that reads the same.
            const std::string again = tunnel::pipeRequest(*request);
            std::string payloadAgain;
            FUZZ_CHECK(tunnel::readFrame(again, tunnel::kMaxPipePayload, &payloadAgain) == tunnel::FrameState::complete);
            const auto reread = tunnel::readPipePayload(payloadAgain);
            FUZZ_CHECK(reread && reread->command == request->command && reread->name == request->name
                       && reread->config == request->config && reread->withinMs == request->withinMs);
        }
    }
    (void)tunnel::readPipePayload(text);
    (void)tunnel::readPipeReply(text);

    // A resolver's answer, to the question whose id it carries.
    if (size >= 2) {
        const auto id = std::uint16_t((data[0] << 8) | data[1]);
        (void)dnsmessage::addresses(data, size, id, dnsmessage::kTypeA);
        (void)dnsmessage::addresses(data, size, id, dnsmessage::kTypeAaaa);
    }

    // What wg prints.
    (void)killswitch::parseWgDump(text);
    (void)handshake::newest(text);

    // The service's own record, which must write back as it reads.
    const service::TunnelRecord record = service::readTunnelRecord(text);
    const service::TunnelRecord again = service::readTunnelRecord(service::tunnelRecordText(record));
    FUZZ_CHECK(again.owner == record.owner && again.index == record.index && again.kind == record.kind
               && again.endpoints == record.endpoints && again.guard == record.guard
               && again.traffic.sameMarks(record.traffic));

    // ip's JSON and /proc's records.
    (void)readLinkIdentity(text);
    (void)processStartTime(text);
    (void)processRealUid(text);
    (void)activeUidIn(text);

    // ip's routing rules, and the service's own note of them.
    (void)routingrules::readRules("-4", text);
    const auto rules = routingrules::readRulesText(text);
    FUZZ_CHECK(routingrules::readRulesText(routingrules::rulesText(rules)) == rules);
    return 0;
}
