// libFuzzer target for the reporter's file reader: the input is read as a
// report, as a template and as a chart template record. Every failure must
// be one of the suite's exceptions; anything else (a crash, a sanitizer
// report, a huge allocation) is a bug. What reads must write back and
// read again.
//
// Built and run by bench/fuzz/run:
//   bench/fuzz/run build <folder>; bench/fuzz/run run <folder> fuzz_report_reader 25
#include "foundation/Exception.h"
#include "reporter/model/PgvReport.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template <typename Object, typename Read>
void ReadWriteRead(const QByteArray& input, Read read)
{
    Object first;
    {
        QByteArray bytes = input;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        try {
            read(first, in);
        } catch (const Exception&) {
            return;
        }
    }
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    Object second;
    try {
        if constexpr (std::is_base_of_v<TPgvCustomReport, Object>)
            first.WriteToStream(out);
        else
            first.Save(out);
        out.close();
        QBuffer in(&written);
        in.open(QIODevice::ReadOnly);
        read(second, in);
    } catch (const Exception&) {
        std::abort(); // what was read must write and read back
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto readReport = [](auto& object, QIODevice& in) { object.ReadFromStream(in, false); };
    ReadWriteRead<TPgvReport>(input, readReport);
    ReadWriteRead<TPgvReportTemplate>(input, readReport);
    ReadWriteRead<TChartTemplate>(input, [](TChartTemplate& chart, QIODevice& in) { chart.Load(in); });
    return 0;
}
