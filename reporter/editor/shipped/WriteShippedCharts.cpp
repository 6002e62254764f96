// Writes the reporter's shipped chart style and chart definitions into the
// program data folder given as the only argument.
#include "reporter/editor/ShippedCharts.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <share folder>\n", argv[0]);
        return 2;
    }
    // The style is captured from a chart widget that is never shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        shippedcharts::WriteShippedCharts(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
