#pragma once
// The one matcher of wildcard masks, for the console's masks and the
// simulated server's patterns alike: '*' matches any run of characters
// (with backtracking, so "AAB" matches "*AB*"), letter case is ignored, and
// an empty mask, "*" and "*.*" match every name (also one without a dot).
//
// Where the two sides differ a rule says so:
// - '?': the server's own patterns (entry scans, bindery scans) take it as
//   any one character; the console's file and path masks, and the agent's
//   open-file masks that follow them, take it as itself.
// - letter case: the console folds only ASCII letters (as its other name
//   comparisons do); the server and its agent fold every letter.
#include <QStringView>

namespace nwwire {

struct WildcardRule {
    bool questionMarkAnyOne = false;
    bool foldAsciiOnly = false;
};

// Entry and bindery scans on the server.
inline constexpr WildcardRule ServerPattern{true, false};
// The agent's open-file masks.
inline constexpr WildcardRule AgentMask{false, false};
// The console's file and path masks.
inline constexpr WildcardRule ConsoleMask{false, true};

bool matchesWildcard(QStringView name, QStringView mask, WildcardRule rule);

} // namespace nwwire
