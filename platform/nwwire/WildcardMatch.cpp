#include "platform/nwwire/WildcardMatch.h"

namespace nwwire {

bool matchesWildcard(QStringView name, QStringView mask, WildcardRule rule)
{
    if (mask.isEmpty() || mask == u"*" || mask == u"*.*")
        return true;
    auto fold = [&](QChar c) { return rule.foldAsciiOnly && c.unicode() >= 0x80 ? c : c.toUpper(); };
    auto same = [&](QChar m, QChar c) { return (m == u'?' && rule.questionMarkAnyOne) || fold(m) == fold(c); };
    // Greedy scan that returns to the last '*' when a segment fails: linear
    // in practice, never worse than name length times mask length.
    qsizetype n = 0, m = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] != u'*' && same(mask[m], name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            resume = n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

} // namespace nwwire
