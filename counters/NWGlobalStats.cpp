/*
 * Pages through the agent's own counters and sets those marked present. The agent's extension is
 * looked up first, so a server without it ends the sample before a request is sent. A short or
 * empty page, a failed request or the page limit ends the loop, and counters from earlier pages
 * stay.
 */
#include "counters/NWGlobalStats.h"

#include "netware/TickUtils.h"
#include "netware/AgentTransport.h"
#include "netware/NWStatistics.h"

#include <exception>

TGlobalStats::TGlobalStats()
{
    SetName(QStringLiteral("Global"));
    reply_.reserve(GlobalCountersReplySize);
}

void TGlobalStats::Retrieve(ConnHandle handle)
{
    BeginSample();
    pages_ = 0;
    try {
        if (agent::FindExtension(handle, QString::fromLatin1(agent::Std5Service)) == -1)
            return;
        std::uint32_t start = 0;
        while (pages_ < MaxPages) {
            reply_.clear();
            std::int32_t code = AgentGetGlobalCountersPage(handle, start, reply_);
            std::uint32_t serverTime = 0;
            QList<TAgentGlobalCounter> counters;
            // A reply of four bytes or fewer is treated like a failed request.
            if (code != 0 || reply_.size() <= 4 || !DecodeGlobalCounters(reply_, serverTime, counters)) {
                AddCost(15);
                return;
            }
            ++pages_;
            AddCost(1560);
            SetSampleTick(static_cast<platform::ticks::Tick>(TicksToMs(serverTime)));
            for (const TAgentGlobalCounter& c : counters)
                if (c.Present)
                    SetValue(c.Name, c.Value);
            if (reply_.size() < GlobalCountersReplySize || counters.isEmpty())
                return;
            // Records not present count too, since start is a position in the agent's list: 36
            // records with 30 present still advance it by 36.
            start += std::uint32_t(counters.size());
        }
    } catch (const std::exception&) {
        return;
    }
}
