// Two sides of a comparison measured in turns, A B A B ..., so that each
// pair meets the same state of the machine (clock speed, caches, the load
// of other users) and the ratio does not follow what changed between two
// long runs. The median pair's ratio is judged against the goal and
// printed with the spread of all pairs and the one-minute load at start
// and end, in one line:
//   <what>: median ratio X.XX of N pairs (spread a..b, load l1-l2; goal <= G) met|NOT met
//
// Each side returns its figure for one turn (seconds, or a rate where
// more is better), or 0 when the turn failed, which leaves its pair out;
// the pair's ratio is ours / peer.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace PairedTurns {

// How the median ratio must stand to the goal.
enum class Goal { AtMost, AtLeast };

struct Result {
    std::vector<double> ratios; // sorted
    double loadAtStart = 0;
    double loadAtEnd = 0;

    double Median() const { return ratios.empty() ? 0 : ratios[ratios.size() / 2]; }
};

// The first figure of /proc/loadavg: the run queue over the last minute.
inline double OneMinuteLoad()
{
    std::ifstream file("/proc/loadavg");
    double load = -1;
    file >> load;
    return load;
}

// Fewer pairs leave the median to one or two odd turns.
constexpr int MinimumPairs = 5;

inline Result Run(const std::function<double()>& ours, const std::function<double()>& peer, int pairs = MinimumPairs)
{
    Result result;
    result.loadAtStart = OneMinuteLoad();
    for (int i = 0; i < std::max(pairs, MinimumPairs); ++i) {
        const double oursFigure = ours();
        const double peerFigure = peer();
        if (oursFigure > 0 && peerFigure > 0)
            result.ratios.push_back(oursFigure / peerFigure);
    }
    result.loadAtEnd = OneMinuteLoad();
    std::sort(result.ratios.begin(), result.ratios.end());
    return result;
}

inline bool Met(const Result& result, Goal goal, double bound)
{
    if (result.ratios.empty())
        return false;
    return goal == Goal::AtMost ? result.Median() <= bound : result.Median() >= bound;
}

inline bool Print(const std::string& what, const Result& result, Goal goal, double bound)
{
    const bool met = Met(result, goal, bound);
    const double low = result.ratios.empty() ? 0 : result.ratios.front();
    const double high = result.ratios.empty() ? 0 : result.ratios.back();
    std::printf("%s: median ratio %.2f of %d pairs (spread %.2f..%.2f, load %.2f-%.2f; goal %s %.2f) %s\n",
                what.c_str(), result.Median(), int(result.ratios.size()), low, high, result.loadAtStart,
                result.loadAtEnd, goal == Goal::AtMost ? "<=" : ">=", bound, met ? "met" : "NOT met");
    std::fflush(stdout);
    return met;
}

// A peer shown beside the judged one, with no goal of its own.
inline void Show(const std::string& what, const Result& result)
{
    const double low = result.ratios.empty() ? 0 : result.ratios.front();
    const double high = result.ratios.empty() ? 0 : result.ratios.back();
    std::printf("%s: median ratio %.2f of %d pairs (spread %.2f..%.2f, load %.2f-%.2f; shown beside, no goal)\n",
                what.c_str(), result.Median(), int(result.ratios.size()), low, high, result.loadAtStart,
                result.loadAtEnd);
    std::fflush(stdout);
}

// Runs the pairs and prints the line.
inline Result Judge(const std::string& what, Goal goal, double bound, const std::function<double()>& ours,
                    const std::function<double()>& peer, int pairs = MinimumPairs)
{
    Result result = Run(ours, peer, pairs);
    Print(what, result, goal, bound);
    return result;
}

// One side's wall time in seconds, for sides that return nothing.
inline std::function<double()> WallSeconds(std::function<void()> work)
{
    return [work = std::move(work)] {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
}

// One side's amount per second of wall time (bytes, requests), for goals
// where more is better.
inline std::function<double()> PerSecond(double amount, std::function<void()> work)
{
    return [amount, seconds = WallSeconds(std::move(work))] { return amount / std::max(seconds(), 1e-9); };
}

} // namespace PairedTurns
