/*
 * Carries policy routing rules between three forms: ip's JSON listing, the record's text lines and
 * the arguments of an ip command. Listings taken before and after an up go through readRules,
 * added keeps the difference and rulesText writes it down; for a cleanup, readRulesText reads it
 * back and deletion builds the command for each rule. Nothing here runs a command or keeps state.
 * Both readers let through only the two known shapes.
 */
#include "service/linux/routing_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace routingrules {

namespace {

// Accepts 1 to 32 letters and digits, so a word cannot break the space-separated record line:
// "0xca6c" and "main" pass, "0x1/0xff" does not. The cast is needed because isalnum is undefined
// for negative char values.
bool plainWord(const std::string &word)
{
    return !word.empty() && word.size() <= 32
        && std::all_of(word.begin(), word.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::optional<Rule> ruleOf(const std::string &family, const nlohmann::ordered_json &entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const auto priority = entry.find("priority");
    const auto table = entry.find("table");
    if (priority == entry.end() || !priority->is_number_unsigned() || table == entry.end() || !table->is_string())
        return std::nullopt;
    Rule rule;
    rule.family = family;
    rule.priority = priority->get<unsigned>();
    rule.table = table->get<std::string>();
    if (!plainWord(rule.table))
        return std::nullopt;
    // Tested before the mark: an entry with this key is either the exact suppressing rule, length
    // 0 on main, or nothing, and is never read as a fwmark rule.
    const auto suppress = entry.find("suppress_prefixlength");
    if (suppress != entry.end()) {
        if (!suppress->is_number_integer() || suppress->get<long long>() != 0 || rule.table != "main")
            return std::nullopt;
        rule.suppress = true;
        return rule;
    }
    const auto fwmark = entry.find("fwmark");
    // A mark rule without "not" is another shape and is left out.
    if (!entry.contains("not") || fwmark == entry.end() || !fwmark->is_string())
        return std::nullopt;
    rule.fwmark = fwmark->get<std::string>();
    return plainWord(rule.fwmark) ? std::optional(rule) : std::nullopt;
}

} // namespace

std::optional<std::vector<Rule>> readRules(const std::string &family, const std::string &json)
{
    // With exceptions off, bad JSON gives a discarded value, which is not an array, so it ends as
    // nothing. An empty array is a valid, empty list, and entries of other shapes are passed over.
    const nlohmann::ordered_json listed = nlohmann::ordered_json::parse(json, nullptr, false);
    if (!listed.is_array())
        return std::nullopt;
    std::vector<Rule> rules;
    for (const nlohmann::ordered_json &entry : listed)
        if (const std::optional<Rule> rule = ruleOf(family, entry))
            rules.push_back(*rule);
    return rules;
}

// Rules are equal only when every field is, so one that differs just in priority counts as new.
// The order of after is kept.
std::vector<Rule> added(const std::vector<Rule> &before, const std::vector<Rule> &after)
{
    std::vector<Rule> fresh;
    for (const Rule &rule : after)
        if (std::find(before.begin(), before.end(), rule) == before.end())
            fresh.push_back(rule);
    return fresh;
}

std::string rulesText(const std::vector<Rule> &rules)
{
    std::string text;
    for (const Rule &rule : rules) {
        text += rule.family + ' ' + std::to_string(rule.priority) + ' ';
        text += rule.suppress ? "suppress table " + rule.table : "fwmark " + rule.fwmark + " table " + rule.table;
        text += '\n';
    }
    return text;
}

std::vector<Rule> readRulesText(const std::string &text)
{
    std::vector<Rule> rules;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Rule rule;
        std::string priority, kind, word;
        if (!(words >> rule.family >> priority >> kind) || (rule.family != "-4" && rule.family != "-6"))
            continue;
        // The whole word must be an unsigned number: "32765x" and "-1" both skip the line.
        const auto [end, error] = std::from_chars(priority.data(), priority.data() + priority.size(), rule.priority);
        if (error != std::errc() || end != priority.data() + priority.size())
            continue;
        if (kind == "suppress") {
            rule.suppress = true;
            // Only main is accepted, because deletion writes that table's name out itself for a
            // suppressing rule.
            if (!(words >> word >> rule.table) || word != "table" || rule.table != "main")
                continue;
        } else if (kind == "fwmark") {
            if (!(words >> rule.fwmark >> word >> rule.table) || word != "table" || !plainWord(rule.fwmark)
                || !plainWord(rule.table))
                continue;
        } else {
            continue;
        }
        // A word left over means the line holds more than this form knows, so the rule is dropped
        // rather than kept in part.
        if (!(words >> word))
            rules.push_back(rule);
    }
    return rules;
}

// Gives one argument per element. The rule -4, 32765, 0xca6c, 51820 becomes: ip -4 rule delete
// priority 32765 not fwmark 0xca6c table 51820.
std::vector<std::string> deletion(const Rule &rule, const std::string &ip)
{
    std::vector<std::string> argv{ip, rule.family, "rule", "delete", "priority", std::to_string(rule.priority)};
    if (rule.suppress) {
        argv.insert(argv.end(), {"table", "main", "suppress_prefixlength", "0"});
    } else {
        argv.insert(argv.end(), {"not", "fwmark", rule.fwmark, "table", rule.table});
    }
    return argv;
}

} // namespace routingrules
