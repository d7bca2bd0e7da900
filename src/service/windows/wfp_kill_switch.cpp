/*
 * Keeps the kill switch's filters in the Windows Filtering Platform engine, turning the plain
 * rules of wfprules into the engine's structures. What is installed is recorded in the engine
 * alone, under a fixed provider key, so a WfpKillSwitch needs just a session handle, and a
 * restarted process can still count or delete what an earlier one added. Changes run inside
 * inTransaction: apply ensures the provider and sublayer, deletes the old filters and adds the new
 * ones, and a failed step leaves the old set in force. Closing a session removes no filter.
 */
#include "service/windows/wfp_kill_switch.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <fwpmu.h>
#include <sddl.h>
#include <winternl.h>

#include <cstdio>
#include <cstring>

#include <deque>
#include <memory>

// Exported by ntdll. It returns an NTSTATUS, where a negative value is a failure, unlike the DWORD
// codes of the Fwpm calls.
extern "C" NTSTATUS NTAPI RtlCreateServiceSid(PUNICODE_STRING serviceName, PSID serviceSid, PULONG length);

namespace {

// Our provider and sublayer.
constexpr GUID kProvider = {0x6b1f0a3e, 0x2d5c, 0x4a87, {0x9e, 0x41, 0x0b, 0x7a, 0x52, 0xc3, 0x11, 0x01}};
// Differs from the provider's key in the last byte only. Objects stored under both keys outlive
// the process, so a changed key would leave the installed ones where this code no longer finds
// them.
constexpr GUID kSublayer = {0x6b1f0a3e, 0x2d5c, 0x4a87, {0x9e, 0x41, 0x0b, 0x7a, 0x52, 0xc3, 0x11, 0x02}};

// The layers and conditions the filters use (fwpmu.h; MinGW-w64 ships the
// functions but not these keys).
constexpr GUID kConnectV4 = {0xc38d57d1, 0x05a7, 0x4c33, {0x90, 0x4f, 0x7f, 0xbc, 0xee, 0xe6, 0x0e, 0x82}};
constexpr GUID kConnectV6 = {0x4a72393b, 0x319f, 0x44bc, {0x84, 0xc3, 0xba, 0x54, 0xdc, 0xb3, 0xb6, 0xb4}};
constexpr GUID kAcceptV4 = {0xe1cd9fe7, 0xf4b5, 0x4273, {0x96, 0xc0, 0x59, 0x2e, 0x48, 0x7b, 0x86, 0x50}};
constexpr GUID kAcceptV6 = {0xa3b42c97, 0x9f04, 0x4672, {0xb8, 0x7e, 0xce, 0xe9, 0xc4, 0x83, 0x25, 0x7f}};
constexpr GUID kConditionFlags = {0x632ce23b, 0x5167, 0x435c, {0x86, 0xd7, 0xe9, 0x03, 0x68, 0x4a, 0xa8, 0x0c}};
constexpr GUID kConditionInterface = {0x4cd62a49, 0x59c3, 0x4969, {0xb7, 0xf3, 0xbd, 0xa5, 0xd3, 0x28, 0x90, 0xa4}};
constexpr GUID kConditionProtocol = {0x3971ef2b, 0x623e, 0x4f9a, {0x8c, 0xb1, 0x6e, 0x79, 0xb8, 0x06, 0xb9, 0xa7}};
constexpr GUID kConditionRemoteAddress = {0xb235ae9a, 0x1d64, 0x49b8, {0xa4, 0x4c, 0x5f, 0xf3, 0xd9, 0x09, 0x50, 0x45}};
constexpr GUID kConditionRemotePort = {0xc35a604d, 0xd22b, 0x4e1a, {0x91, 0xb4, 0x68, 0xf6, 0x74, 0xee, 0x67, 0x4b}};
constexpr GUID kConditionLocalPort = {0x0c1ba1af, 0x5765, 0x453f, {0xaf, 0x22, 0xa8, 0xf7, 0x91, 0xac, 0x77, 0x5b}};
constexpr GUID kConditionUser = {0xaf043a0a, 0xb34d, 0x4f86, {0x97, 0x9c, 0xc9, 0x03, 0x71, 0xaf, 0x6e, 0x66}};

// The boot-time copies of the blocking filters have fixed keys: this one
// with the last byte counting them, so that they can be deleted by key
// whether or not the engine lists them among the run-time filters.
constexpr GUID kBootFilterBase = {0x6b1f0a3e, 0x2d5c, 0x4a87, {0x9e, 0x41, 0x0b, 0x7a, 0x52, 0xc3, 0x12, 0x00}};
// Keys 0 to 15: apply refuses a 17th boot-time filter, and deleteOurs tries all sixteen. A lower
// number would leave the higher keys of an already installed set untried.
constexpr unsigned kBootFilterKeys = 16;

constexpr UINT32 kFilterPersistent = 0x00000001;       // FWPM_FILTER_FLAG_PERSISTENT
constexpr UINT32 kFilterBootTime = 0x00000002;         // FWPM_FILTER_FLAG_BOOTTIME
constexpr UINT32 kProviderPersistent = 0x00000001;     // FWPM_PROVIDER_FLAG_PERSISTENT
constexpr UINT32 kSublayerPersistent = 0x00000001;     // FWPM_SUBLAYER_FLAG_PERSISTENT
// This code and the three after it count as success where they are checked: adding what is already
// there, or deleting what is already gone.
constexpr DWORD kAlreadyExists = 0x80320009;           // FWP_E_ALREADY_EXISTS
constexpr DWORD kNoSuchFilter = 0x80320003;            // FWP_E_FILTER_NOT_FOUND
constexpr DWORD kNoSuchProvider = 0x80320005;          // FWP_E_PROVIDER_NOT_FOUND
constexpr DWORD kNoSuchSublayer = 0x80320007;          // FWP_E_SUBLAYER_NOT_FOUND
constexpr DWORD kAuthenticationWindows = 10;           // RPC_C_AUTHN_WINNT

// Index 0 gives a key ending in 00, index 15 one ending in 0f. The index goes into a single byte,
// so keys stay distinct for up to 256 of them.
GUID bootFilterKey(unsigned index)
{
    GUID key = kBootFilterBase;
    key.Data4[7] = BYTE(index);
    return key;
}

std::string failed(const char *call, DWORD code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(code));
    return std::string(call) + " failed: " + text;
}

const GUID &layerKey(wfprules::Layer layer)
{
    switch (layer) {
    case wfprules::Layer::connectV4:
        return kConnectV4;
    case wfprules::Layer::connectV6:
        return kConnectV6;
    case wfprules::Layer::acceptV4:
        return kAcceptV4;
    case wfprules::Layer::acceptV6:
        return kAcceptV6;
    }
    // Reached only by a value that none of the four cases names. The references returned are to
    // constants, so they stay valid for the whole run.
    return kConnectV4;
}

// A service's own account, NT SERVICE\<name>, as a security descriptor that
// grants it: what the user condition compares the sending process with.
// The account's SID follows from the name alone, so the service need not
// exist yet (WireGuard installs its tunnel service after the filters).
Result<std::vector<unsigned char>, std::string> serviceDescriptor(const std::string &service)
{
    // Widens byte by byte, which is right for ASCII names only.
    std::wstring name(service.begin(), service.end());
    // The lengths are in bytes, not characters: a name of 9 characters gives 18. The structure
    // only points into name, which has to stay alive and unchanged until the call is done.
    UNICODE_STRING unicode{USHORT(name.size() * sizeof(wchar_t)), USHORT(name.size() * sizeof(wchar_t)), name.data()};
    ULONG length = SECURITY_MAX_SID_SIZE;
    std::vector<unsigned char> sid(length);
    if (RtlCreateServiceSid(&unicode, sid.data(), &length) < 0)
        return refusal("RtlCreateServiceSid failed for " + service);
    LPWSTR sidText = nullptr;
    if (!ConvertSidToStringSidW(sid.data(), &sidText))
        return refusal(failed("ConvertSidToStringSidW", GetLastError()));
    // Owner and group are SYSTEM, and the one entry allows the service's SID. CC is bit 0x1, which
    // the engine's access check asks for as FWP_ACTRL_MATCH_FILTER: a process whose token lacks
    // the SID is not granted it, and the condition does not match.
    const std::wstring sddl = L"O:SYG:SYD:(A;;CCRC;;;" + std::wstring(sidText) + L")";
    LocalFree(sidText);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ULONG size = 0;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, &size))
        return refusal(failed("ConvertStringSecurityDescriptorToSecurityDescriptorW", GetLastError()));
    // The converted descriptor is self-relative, holding offsets instead of pointers, so its bytes
    // can be copied elsewhere and the original freed.
    std::vector<unsigned char> bytes(static_cast<unsigned char *>(descriptor),
                                     static_cast<unsigned char *>(descriptor) + size);
    LocalFree(descriptor);
    return bytes;
}

// One filter's conditions and everything they point at, kept alive until
// the engine has taken the filter.
struct Conditions {
    // May move as it grows, as its address is taken only once the last condition is in.
    std::vector<FWPM_FILTER_CONDITION0> list;
    // These are deques because emplace_back leaves references to earlier elements valid. The
    // values in list point at the elements; a vector would move them when it grew and leave those
    // pointers dangling.
    std::deque<UINT64> luids;
    std::deque<FWP_BYTE_ARRAY16> addresses;
    std::deque<FWP_V6_ADDR_AND_MASK> prefixes;
    std::deque<std::vector<unsigned char>> descriptors;
    std::deque<FWP_BYTE_BLOB> blobs;

    // Copies the value but not what it points at, so a pointer in it has to lead into one of the
    // deques above.
    void add(const GUID &field, FWP_MATCH_TYPE match, FWP_CONDITION_VALUE0 value)
    {
        FWPM_FILTER_CONDITION0 condition{};
        condition.fieldKey = field;
        condition.matchType = match;
        condition.conditionValue = value;
        list.push_back(condition);
    }
};

Result<void, std::string> addRemoteAddress(Conditions &conditions, const std::string &text)
{
    const size_t slash = text.find('/');
    // Without a slash, find gave npos and substr returns the whole text.
    const std::string address = text.substr(0, slash);
    FWP_CONDITION_VALUE0 value{};
    in_addr v4{};
    in6_addr v6{};
    if (InetPtonA(AF_INET, address.c_str(), &v4) == 1 && slash == std::string::npos) {
        value.type = FWP_UINT32;
        value.uint32 = ntohl(v4.s_addr);
    } else if (InetPtonA(AF_INET6, address.c_str(), &v6) == 1) {
        if (slash == std::string::npos) {
            FWP_BYTE_ARRAY16 &bytes = conditions.addresses.emplace_back();
            std::memcpy(bytes.byteArray16, &v6, 16);
            value.type = FWP_BYTE_ARRAY16_TYPE;
            value.byteArray16 = &bytes;
        } else {
            FWP_V6_ADDR_AND_MASK &prefix = conditions.prefixes.emplace_back();
            std::memcpy(prefix.addr, &v6, 16);
            // What follows the slash has to be a decimal number from 0 to 128.
            prefix.prefixLength = UINT8(std::stoi(text.substr(slash + 1)));
            value.type = FWP_V6_ADDR_MASK;
            value.v6AddrMask = &prefix;
        }
    } else {
        return refusal("not an address: " + text);
    }
    conditions.add(kConditionRemoteAddress, FWP_MATCH_EQUAL, value);
    return {};
}

// Translates each condition of the match into the engine's form. The engine needs conditions on
// different fields to hold together, while of several on the same field one is enough. After a
// refusal, conditions may be half filled and is only fit to be dropped.
Result<void, std::string> conditionsOf(const wfprules::Match &match, Conditions &conditions)
{
    for (const wfprules::Condition &condition : wfprules::conditions(match)) {
        FWP_CONDITION_VALUE0 value{};
        switch (condition.field) {
        case wfprules::Field::flags:
            value.type = FWP_UINT32;
            value.uint32 = UINT32(condition.number);
            // Matches when all the bits in number are set; further flags on the traffic do not
            // matter.
            conditions.add(kConditionFlags, FWP_MATCH_FLAGS_ALL_SET, value);
            break;
        case wfprules::Field::ipLocalInterface:
            value.type = FWP_UINT64;
            // The engine's value union carries 64-bit numbers by pointer and smaller ones inline,
            // so the LUID needs a place that outlives this loop.
            value.uint64 = &conditions.luids.emplace_back(condition.number);
            conditions.add(kConditionInterface, FWP_MATCH_EQUAL, value);
            break;
        case wfprules::Field::ipProtocol:
            value.type = FWP_UINT8;
            value.uint8 = UINT8(condition.number);
            conditions.add(kConditionProtocol, FWP_MATCH_EQUAL, value);
            break;
        case wfprules::Field::ipLocalPort:
        case wfprules::Field::ipRemotePort:
            value.type = FWP_UINT16;
            // Ports stay in host byte order, so there is no htons here: 51820 goes in as 0xca6c.
            value.uint16 = UINT16(condition.number);
            conditions.add(condition.field == wfprules::Field::ipLocalPort ? kConditionLocalPort
                                                                           : kConditionRemotePort,
                           FWP_MATCH_EQUAL, value);
            break;
        case wfprules::Field::ipRemoteAddress:
            if (auto added = addRemoteAddress(conditions, condition.text); !added)
                return added;
            break;
        case wfprules::Field::aleUserId: {
            auto descriptor = serviceDescriptor(condition.text);
            if (!descriptor)
                return refusal(descriptor.error());
            // Moved into the deque first, and the blob then made from the stored vector: it has to
            // point at bytes that live as long as conditions, not at the local result.
            std::vector<unsigned char> &bytes = conditions.descriptors.emplace_back(std::move(*descriptor));
            FWP_BYTE_BLOB &blob = conditions.blobs.emplace_back(FWP_BYTE_BLOB{UINT32(bytes.size()), bytes.data()});
            value.type = FWP_SECURITY_DESCRIPTOR_TYPE;
            value.sd = &blob;
            conditions.add(kConditionUser, FWP_MATCH_EQUAL, value);
            break;
        }
        }
    }
    return {};
}

// What is kept of a filter once its page is freed: deleteOurs needs the id, installed() the two
// marks.
struct Listed {
    UINT64 id;
    bool bootTime;
    bool current; // made by these rules (their fingerprint is its provider data)
};

// Compares the tag that addFilter stores with each filter. The size is checked first, so a filter
// with no data or data of another length is simply not current, and memcmp reads no further than
// the data goes.
bool madeByTheseRules(const FWP_BYTE_BLOB &data)
{
    const std::uint64_t wanted = wfprules::rulesFingerprint();
    return data.size == sizeof wanted && data.data && std::memcmp(data.data, &wanted, sizeof wanted) == 0;
}

// Every filter our provider owns, by id, whichever session added it.
Result<std::vector<Listed>, std::string> ourFilters(HANDLE engine)
{
    HANDLE listing = nullptr;
    // The null template lists the filters of all providers, so the loop below has to pick out
    // ours; a filter may also have no provider key at all.
    if (const DWORD code = FwpmFilterCreateEnumHandle0(engine, nullptr, &listing); code != ERROR_SUCCESS)
        return refusal(failed("FwpmFilterCreateEnumHandle0", code));
    std::vector<Listed> ids;
    for (;;) {
        FWPM_FILTER0 **page = nullptr;
        UINT32 count = 0;
        if (const DWORD code = FwpmFilterEnum0(engine, listing, 256, &page, &count); code != ERROR_SUCCESS) {
            FwpmFilterDestroyEnumHandle0(engine, listing);
            return refusal(failed("FwpmFilterEnum0", code));
        }
        for (UINT32 i = 0; i < count; ++i) {
            if (page[i]->providerKey && IsEqualGUID(*page[i]->providerKey, kProvider))
                ids.push_back({page[i]->filterId, (page[i]->flags & kFilterBootTime) != 0,
                               madeByTheseRules(page[i]->providerData)});
        }
        if (page)
            FwpmFreeMemory0(reinterpret_cast<void **>(&page));
        // A page that is not full is the last: 600 filters come as 256, 256 and 88. With exactly
        // 512, a third call returns none and ends the loop.
        if (count < 256)
            break;
    }
    FwpmFilterDestroyEnumHandle0(engine, listing);
    return ids;
}

Result<void, std::string> ensureProviderAndSublayer(HANDLE engine)
{
    // Persistent, as the filters that name them are.
    FWPM_PROVIDER0 provider{};
    provider.providerKey = kProvider;
    provider.flags = kProviderPersistent;
    provider.displayData.name = const_cast<wchar_t *>(L"Brontavia VPN");
    provider.displayData.description = const_cast<wchar_t *>(L"The Brontavia VPN kill switch");
    // The provider goes first because the sublayer names it. One that already exists is left as it
    // is, so a changed name or description here does not reach a machine that has the old one.
    if (const DWORD code = FwpmProviderAdd0(engine, &provider, nullptr); code != ERROR_SUCCESS && code != kAlreadyExists)
        return refusal(failed("FwpmProviderAdd0", code));
    FWPM_SUBLAYER0 sublayer{};
    sublayer.subLayerKey = kSublayer;
    sublayer.flags = kSublayerPersistent;
    sublayer.displayData.name = const_cast<wchar_t *>(L"Brontavia VPN kill switch");
    sublayer.providerKey = const_cast<GUID *>(&kProvider);
    sublayer.weight = 0xffff; // looked at before the other sublayers
    if (const DWORD code = FwpmSubLayerAdd0(engine, &sublayer, nullptr); code != ERROR_SUCCESS && code != kAlreadyExists)
        return refusal(failed("FwpmSubLayerAdd0", code));
    return {};
}

// Runs change inside one transaction: committed when it succeeds, aborted
// (nothing changed) when it fails.
template <typename Change>
Result<void, std::string> inTransaction(HANDLE engine, Change change)
{
    // Flags of 0 ask for a read-write transaction.
    if (const DWORD code = FwpmTransactionBegin0(engine, 0); code != ERROR_SUCCESS)
        return refusal(failed("FwpmTransactionBegin0", code));
    if (Result<void, std::string> changed = change(); !changed) {
        FwpmTransactionAbort0(engine);
        return changed;
    }
    if (const DWORD code = FwpmTransactionCommit0(engine); code != ERROR_SUCCESS) {
        FwpmTransactionAbort0(engine);
        return refusal(failed("FwpmTransactionCommit0", code));
    }
    return {};
}

// Every filter of ours goes, the boot-time copies too.
Result<void, std::string> deleteOurs(HANDLE engine)
{
    const auto listed = ourFilters(engine);
    if (!listed)
        return refusal(listed.error());
    // The listing is complete and closed before the first deletion, so no enumeration runs while
    // filters go. A filter that has vanished since then is already what we want.
    for (const Listed &filter : *listed) {
        if (const DWORD code = FwpmFilterDeleteById0(engine, filter.id); code != ERROR_SUCCESS && code != kNoSuchFilter)
            return refusal(failed("FwpmFilterDeleteById0", code));
    }
    // Runs whether or not the listing showed boot-time filters. Those deleted by id above, and
    // keys never used, answer kNoSuchFilter, which is fine.
    for (unsigned index = 0; index < kBootFilterKeys; ++index) {
        const GUID key = bootFilterKey(index);
        if (const DWORD code = FwpmFilterDeleteByKey0(engine, &key); code != ERROR_SUCCESS && code != kNoSuchFilter)
            return refusal(failed("FwpmFilterDeleteByKey0", code));
    }
    return {};
}

// What holds from boot until the engine has put the persistent filters in
// place: the blocks, and loopback past them. A permit that names an
// endpoint or a service waits for the engine.
bool heldFromBoot(const wfprules::Filter &filter)
{
    // A Match with nothing but loopback set. The layer is not compared, so a loopback permit is
    // held in whichever layer it is for.
    wfprules::Match loopback;
    loopback.loopback = true;
    return filter.action == wfprules::Action::block || filter.match == loopback;
}

Result<void, std::string> addFilter(HANDLE engine, const wfprules::Filter &rule, UINT32 flags, const GUID *key)
{
    // The filter below only points at conditions, name and made; all three are locals of this
    // function so that they last until FwpmFilterAdd0 has copied them.
    Conditions conditions;
    if (auto built = conditionsOf(rule.match, conditions); !built)
        return refusal(rule.name + ": " + built.error());
    const std::wstring name(rule.name.begin(), rule.name.end());
    std::uint64_t made = wfprules::rulesFingerprint();
    FWPM_FILTER0 filter{};
    // Without a key the field stays all zero, and the engine picks a key itself.
    if (key)
        filter.filterKey = *key;
    // Tags the filter with the fingerprint of the rules that made it, which madeByTheseRules reads
    // back.
    filter.providerData = FWP_BYTE_BLOB{UINT32(sizeof made), reinterpret_cast<UINT8 *>(&made)};
    filter.displayData.name = const_cast<wchar_t *>(name.c_str());
    filter.flags = flags;
    filter.providerKey = const_cast<GUID *>(&kProvider);
    filter.layerKey = layerKey(rule.layer);
    filter.subLayerKey = kSublayer;
    filter.weight.type = FWP_UINT8;
    // As an FWP_UINT8 this is a weight class from 0 to 15, the higher looked at first; the engine
    // orders filters within a class itself.
    filter.weight.uint8 = rule.weight;
    filter.numFilterConditions = UINT32(conditions.list.size());
    // A filter with no conditions matches everything in its layer.
    filter.filterCondition = conditions.list.empty() ? nullptr : conditions.list.data();
    filter.action.type = rule.action == wfprules::Action::permit ? FWP_ACTION_PERMIT : FWP_ACTION_BLOCK;
    UINT64 id = 0;
    if (const DWORD code = FwpmFilterAdd0(engine, &filter, nullptr, &id); code != ERROR_SUCCESS)
        return refusal(rule.name + ": " + failed("FwpmFilterAdd0", code));
    return {};
}

// A standard session: what it adds stays when it closes or the process ends.
Result<HANDLE, std::string> openEngine()
{
    FWPM_SESSION0 session{};
    session.displayData.name = const_cast<wchar_t *>(L"Brontavia VPN tunnel service");
    HANDLE engine = nullptr;
    // The first null means this machine's engine, the second the caller's own credentials. On
    // success the handle is the caller's to close.
    if (const DWORD code = FwpmEngineOpen0(nullptr, kAuthenticationWindows, nullptr, &session, &engine);
        code != ERROR_SUCCESS)
        return refusal(failed("FwpmEngineOpen0", code));
    return engine;
}

} // namespace

Result<WfpKillSwitch, std::string> WfpKillSwitch::open()
{
    const auto engine = openEngine();
    if (!engine)
        return refusal(engine.error());
    // The object takes over the handle and closes it in its destructor. Nothing in the engine has
    // changed yet.
    return WfpKillSwitch(*engine);
}

Result<void, std::string> WfpKillSwitch::removeEverythingOurs()
{
    const auto opened = openEngine();
    if (!opened)
        return refusal(opened.error());
    HANDLE engine = *opened;
    // Filters, then sublayer, then provider: the engine will not delete an object that others
    // still refer to. Any of them may be missing, so a second run succeeds as well.
    auto removed = inTransaction(engine, [&]() -> Result<void, std::string> {
        if (auto filters = deleteOurs(engine); !filters)
            return filters;
        if (const DWORD code = FwpmSubLayerDeleteByKey0(engine, &kSublayer);
            code != ERROR_SUCCESS && code != kNoSuchSublayer)
            return refusal(failed("FwpmSubLayerDeleteByKey0", code));
        if (const DWORD code = FwpmProviderDeleteByKey0(engine, &kProvider);
            code != ERROR_SUCCESS && code != kNoSuchProvider)
            return refusal(failed("FwpmProviderDeleteByKey0", code));
        return {};
    });
    // Reached on success and failure alike, once the transaction is committed or aborted.
    FwpmEngineClose0(engine);
    return removed;
}

WfpKillSwitch::WfpKillSwitch(WfpKillSwitch &&other) noexcept : m_engine(other.m_engine)
{
    // Leaves the moved-from object without a handle, so the session is closed once only.
    other.m_engine = nullptr;
}

WfpKillSwitch::~WfpKillSwitch()
{
    if (m_engine)
        FwpmEngineClose0(m_engine);
}

// Replaces the whole installed set with filters. Until the commit, traffic is judged by the old
// set, so there is no moment without either. An empty list leaves the provider and sublayer with
// no filters.
Result<void, std::string> WfpKillSwitch::apply(const std::vector<wfprules::Filter> &filters)
{
    HANDLE engine = m_engine;
    return inTransaction(engine, [&]() -> Result<void, std::string> {
        if (auto made = ensureProviderAndSublayer(engine); !made)
            return made;
        // Has to come before the adding: the boot-time keys are fixed, and adding one that is
        // still in use would fail.
        if (auto removed = deleteOurs(engine); !removed)
            return removed;
        unsigned bootIndex = 0;
        for (const wfprules::Filter &rule : filters) {
            if (auto added = addFilter(engine, rule, kFilterPersistent, nullptr); !added)
                return added;
            if (!heldFromBoot(rule))
                continue;
            // A filter cannot be both persistent and boot-time: the boot-time
            // copy is an object of its own.
            if (bootIndex == kBootFilterKeys)
                return refusal(rule.name + ": more boot-time filters than keys for them");
            // The index counts boot-time copies, not rules: if rules 0, 2 and 3 are held from
            // boot, they get keys 0, 1 and 2.
            const GUID key = bootFilterKey(bootIndex++);
            if (auto added = addFilter(engine, rule, kFilterBootTime, &key); !added)
                return added;
        }
        return {};
    });
}

// Deletes the filters but leaves the provider and sublayer for the next apply;
// removeEverythingOurs takes those too.
Result<void, std::string> WfpKillSwitch::clear()
{
    HANDLE engine = m_engine;
    return inTransaction(engine, [&] { return deleteOurs(engine); });
}

// Counts each rule once, by its persistent filter: after an apply of 10 rules, 8 of them held from
// boot, the engine has 18 objects and this returns 10.
Result<unsigned, std::string> WfpKillSwitch::installed() const
{
    const auto listed = ourFilters(m_engine);
    if (!listed)
        return refusal(listed.error());
    // Filters of other rules (an earlier version's) do not count: the
    // service replaces them at its start.
    unsigned running = 0;
    for (const Listed &filter : *listed)
        running += !filter.bootTime && filter.current ? 1 : 0;
    return running;
}
