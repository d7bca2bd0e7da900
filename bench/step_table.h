#pragma once

// Steps reached in each round ("main", "first paint"; "user read", ...),
// with their time since the round began, printed as one Markdown table of
// medians in the order the steps were first reached.
#include <QString>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

class StepTable
{
public:
    void add(const QString &step, double ms)
    {
        auto known = std::find_if(m_steps.begin(), m_steps.end(), [&](const auto &entry) { return entry.first == step; });
        if (known == m_steps.end())
            known = m_steps.insert(m_steps.end(), {step, {}});
        known->second.push_back(ms);
    }

    void add(const std::vector<std::pair<QString, double>> &round)
    {
        for (const auto &[step, ms] : round)
            add(step, ms);
    }

    void print(const char *title, int rounds) const
    {
        std::printf("\n%s, step by step (median of %d; ms since the round began)\n", title, rounds);
        std::printf("| step | at | since the step before |\n|---|---|---|\n");
        double before = 0;
        for (const auto &[step, times] : m_steps) {
            const double at = median(times);
            std::printf("| %s | %.1f ms | %.1f ms |\n", qPrintable(step), at, at - before);
            before = at;
        }
    }

private:
    std::vector<std::pair<QString, std::vector<double>>> m_steps;
};
