// klmon's server list follows the servers by itself, tick by tick: the
// load cells follow the collected values, and the rows that stay after
// deletions go on following. The real monitor list and simulator; the
// collectors' values are set by the test.
#include "../klmon_windows/ServersFixture.h"

#include "foundation/ObjDataSet.h"
#include "monitor/app/KlServerRows.h"
#include "monitor/app/KlServersForm.h"
#include "testsupport/SimEnvironment.h"

using namespace klmonwin;

namespace {

[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

class ServerList : public ServersFixture {
protected:
    void SetUp() override
    {
        ServersFixture::SetUp();
        fs1 = Add("FS1");
        apps = Add("APPS");
        oes1 = Add("OES1");
        form = std::make_unique<TKlServersForm>(list, nullptr);
        form->resize(900, 400);
        form->show();
    }
    void TearDown() override
    {
        form.reset();
        ServersFixture::TearDown();
    }
    void SetValue(const char* path, qint64 value)
    {
        std::lock_guard hold(parts.state->lock);
        parts.state->values[QLatin1String(path)] = value;
    }
    // The shown cell of the server's row, read after the form's own ticks.
    QVariant Cell(const KlMonitorPtr& server, int field)
    {
        for (int r = 0; r < form->Rows()->rowCount(); ++r)
            if (form->Rows()->index(r, ServerField::Id).data(Qt::EditRole).toInt() == server->GetId())
                return form->Rows()->index(r, field).data(Qt::EditRole);
        return {};
    }
    bool CellBecomes(const KlMonitorPtr& server, int field, const QVariant& value, int timeoutMs)
    {
        return testsupport::waitUntil(
            [&] {
                form->Tick();
                return Cell(server, field) == value;
            },
            timeoutMs);
    }

    KlMonitorPtr fs1, apps, oes1;
    std::unique_ptr<TKlServersForm> form;
};

} // namespace

TEST_F(ServerList, LoadCellsFollowTheCollectedValuesAlsoAfterRowsAreDeleted)
{
    for (qint64 value : {11, 18, 13}) {
        SetValue("Server|% Utilization", value);
        EXPECT_TRUE(CellBecomes(fs1, ServerField::Utilization, int(value), 5000)) << value;
    }
    SetValue("Server|NumOfNCPRequests/sec", 9);
    EXPECT_TRUE(CellBecomes(fs1, ServerField::Requests, 9, 5000));

    list->RemoveServer(apps->GetId());
    list->RemoveServer(oes1->GetId());
    for (qint64 value : {12, 19}) {
        SetValue("Server|% Utilization", value);
        EXPECT_TRUE(CellBecomes(fs1, ServerField::Utilization, int(value), 5000)) << value;
    }
    EXPECT_EQ(form->Rows()->rowCount(), 1);
}
