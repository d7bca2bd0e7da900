#pragma once

#include <optional>
#include <string>
#include <vector>

// The policy routing rules a full tunnel's wg-quick up adds: "not fwmark M
// table T", which sends everything but the tunnel's own packets to its
// table, and "table main suppress_prefixlength 0", which keeps the main
// table's specific routes. The service records exactly the ones its up
// added (what `ip -json rule show` lists after it and did not before), so a
// cleanup after a crash removes those and nothing else: another tunnel that
// has since taken the same table keeps its own.
namespace routingrules {

struct Rule {
    std::string family; // "-4" or "-6"
    unsigned priority = 0;
    std::string fwmark; // for "not fwmark M table T": M as ip prints it
    std::string table;  // T, or "main" for the suppressing rule
    bool suppress = false;

    bool operator==(const Rule &) const = default;
};

// The rules of those two shapes in what `ip -json FAMILY rule show` prints;
// nothing when the text is not that.
std::optional<std::vector<Rule>> readRules(const std::string &family, const std::string &json);

// Those of after that were not in before.
std::vector<Rule> added(const std::vector<Rule> &before, const std::vector<Rule> &after);

// As the record keeps them, a line each: "-4 32765 fwmark 0xca6c table 51820",
// "-4 32764 suppress table main"; and back (lines not in that form are skipped).
std::string rulesText(const std::vector<Rule> &rules);
std::vector<Rule> readRulesText(const std::string &text);

// The ip command that deletes exactly that rule: by its priority and every
// selector, so that a different rule at that priority stays.
std::vector<std::string> deletion(const Rule &rule, const std::string &ip);

} // namespace routingrules
