// The Linux collector's counter table filled on one thread while clients
// list instances and read values on others (the sanitizer build checks
// the table's lock).
#include "monitor/linux/LinuxCounterTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(LinuxCounterTableThreads, ParsesWhileClientsReadAndList)
{
    TLinuxCounterTable table;
    std::atomic<bool> done{false};
    std::atomic<int> listings{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 3; ++c)
        clients.emplace_back([&] {
            QStringList names;
            while (!done.load()) {
                table.GetInstances("Volume", names);
                table.GetValue("Volume|Free Bytes|_Total");
                table.GetRate("Network Interface|Bytes Received|lo/sec");
                table.Distribution();
                ++listings;
            }
        });
    for (int pass = 1; pass <= 200; ++pass) {
        QString vols;
        // A changing set of volumes: instances come and stay while listed.
        for (int v = 0; v < pass % 7 + 1; ++v)
            vols += QStringLiteral("<vol mn=\"/v%1-%2\" fr=\"%3\" us=\"1\"/>").arg(v).arg(pass % 3).arg(pass);
        ASSERT_TRUE(table.Parse(QStringLiteral("<stats><sys ut=\"%1\" di=\"d%1\"/><vols>%2</vols>"
                                               "<net><int nm=\"lo\" rb=\"%1\"/></net></stats>")
                                    .arg(pass * 1000)
                                    .arg(vols)));
        if (pass % 50 == 25)
            table.Reset();
    }
    done = true;
    for (auto& client : clients)
        client.join();
    EXPECT_GT(listings.load(), 0);
    EXPECT_EQ(table.GetValue("Network Interface|Bytes Received|lo"), 200000);
}
