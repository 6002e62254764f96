// The NLM profiler over a page reader that stands in for the portal: when
// it reads (login, 10 s), how it takes values from the rows, and that the
// last good rows stay when a read fails.
#include "counters/NlmProfiler.h"

#include <gtest/gtest.h>

namespace {

class StandInReader : public TNlmPageReader {
public:
    struct Shared {
        int reads = 0;
        bool fail = false;
        QString lastUrl, lastUser;
        int lastTimeout = 0;
        QList<QStringList> rows;
        int aborts = 0;
    };
    explicit StandInReader(Shared& s) : s_(s) {}
    bool Read(const QString& url, const QString& user, const QString&, int timeout) override
    {
        ++s_.reads;
        s_.lastUrl = url;
        s_.lastUser = user;
        s_.lastTimeout = timeout;
        if (s_.fail)
            return false;
        rows_ = s_.rows;
        return true;
    }
    int RowCount() const override { return int(rows_.size()); }
    int ColumnCount() const override { return rows_.isEmpty() ? 0 : int(rows_[0].size()); }
    QString Cell(int row, int column) const override { return rows_.value(row).value(column); }
    void Abort() override { ++s_.aborts; }

private:
    Shared& s_;
    QList<QStringList> rows_;
};

} // namespace

TEST(NlmProfiler, ReadsOnlyWithALoginAndAtMostEveryTenSeconds)
{
    platform::ticks::TestClock clock(100000);
    StandInReader::Shared page;
    page.rows = {{"DS", "12.3"}, {"SERVER.NLM", "0.7"}, {"IDLE", "-"}};
    TNlmProfiler profiler(std::make_unique<StandInReader>(page));
    profiler.SetURL("https://127.0.0.1:8009");

    // No login anywhere: the portal is never asked.
    SetPortalCredentials("", "");
    EXPECT_FALSE(profiler.Refresh());
    clock.advance(10001);
    SetPortalCredentials("admin.corp", "");
    EXPECT_FALSE(profiler.Refresh());
    EXPECT_EQ(page.reads, 0);
    EXPECT_EQ(profiler.GetCount(), 0);

    // The process-wide login, then not again within 10 s.
    SetPortalCredentials("admin.corp", "secret");
    clock.advance(10001);
    EXPECT_TRUE(profiler.Refresh());
    EXPECT_EQ(page.reads, 1);
    EXPECT_EQ(page.lastUser, "admin.corp");
    EXPECT_EQ(page.lastTimeout, 15);
    EXPECT_EQ(page.lastUrl, "https://127.0.0.1:8009");
    clock.advance(9000);
    EXPECT_TRUE(profiler.Refresh());
    EXPECT_EQ(page.reads, 1);

    // Its own login wins; a failed read keeps the last good rows.
    profiler.SetCredentials("other", "pw");
    page.fail = true;
    clock.advance(2000);
    EXPECT_TRUE(profiler.Refresh());
    EXPECT_EQ(page.reads, 2);
    EXPECT_EQ(page.lastUser, "other");
    EXPECT_EQ(profiler.GetCount(), 3);
    SetPortalCredentials("", "");
}

TEST(NlmProfiler, ValuesAreTheDigitsOfTheShareAndNamesMatchWithoutExtension)
{
    platform::ticks::TestClock clock(5);
    StandInReader::Shared page;
    page.rows = {{"DS", "12.3"}, {"SERVER.NLM", "0.7"}, {"IDLE", "-"}};
    TNlmProfiler profiler(std::make_unique<StandInReader>(page));
    profiler.SetURL("http://127.0.0.1:8008");
    profiler.SetCredentials("u", "p");
    ASSERT_TRUE(profiler.Refresh());
    EXPECT_EQ(profiler.GetName(0), "DS");
    EXPECT_EQ(profiler.GetValue(0), 123);
    EXPECT_EQ(profiler.GetValueByName("ds.nlm"), 123);
    EXPECT_EQ(profiler.GetValueByName("SERVER"), 7);
    EXPECT_EQ(profiler.GetValueByName("IDLE"), 0); // no digits
    EXPECT_EQ(profiler.GetValueByName("MISSING.NLM"), -1);
    profiler.Abort();
    EXPECT_EQ(page.aborts, 1);

    // A three-column page takes the third column.
    page.rows = {{"DS", "x", "4.5"}};
    TNlmProfiler wide(std::make_unique<StandInReader>(page));
    wide.SetURL("http://h");
    wide.SetCredentials("u", "p");
    ASSERT_TRUE(wide.Refresh());
    EXPECT_EQ(wide.GetValue(0), 45);

    TNlmProfiler none(nullptr);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.GetValue(0), -1);
    EXPECT_FALSE(none.Refresh());
}
