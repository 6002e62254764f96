#pragma once
// When the Connections page scans again: a user's refresh at once; a
// periodic one only when no scan runs and more than three times the last
// scan's duration has passed since the last scan began. Times are
// milliseconds of a monotonic counter that may wrap.
#include <cstdint>

class TRescanGate {
public:
    // True when a scan starts now; it is then remembered as begun at nowMs.
    bool Decide(bool force, bool scanning, std::uint32_t nowMs, std::uint32_t lastScanTime)
    {
        if (scanning)
            force = false;
        else if (std::uint32_t(nowMs - lastStart_) > 3ull * lastScanTime)
            force = true;
        if (!force)
            return false;
        lastStart_ = nowMs;
        return true;
    }
    std::uint32_t LastStart() const { return lastStart_; }

private:
    std::uint32_t lastStart_ = 0;
};

// Whether the details of a connection are read again: another connection
// always, the same one only after 5 s.
class TDetailsThrottle {
public:
    static constexpr std::uint32_t IntervalMs = 5000;

    bool ShouldRead(int connNo, std::uint32_t nowMs) const
    {
        return connNo != lastConn_ || std::uint32_t(nowMs - lastRead_) > IntervalMs;
    }
    void Read(int connNo, std::uint32_t nowMs)
    {
        lastConn_ = connNo;
        lastRead_ = nowMs;
    }
    void Forget() { lastConn_ = -1; }
    int LastConn() const { return lastConn_; }

private:
    int lastConn_ = -1;
    std::uint32_t lastRead_ = 0;
};
