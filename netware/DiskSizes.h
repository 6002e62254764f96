#pragma once
// The text forms of disk sizes and of packed NetWare dates.
#include <QString>
#include <cstdint>

// Units of FormatDiskSize: chosen by the size, or forced.
enum TDiskSizeUnit { dsuAuto = 0, dsuKB = 1, dsuMB = 2, dsuGB = 3 };

// "0"; the plain number up to 1,024 bytes; "###,###,##0.0 KB" above 1,024
// bytes, " MB" above 512,000, " GB" above 524,288,000 (unit 0), or in the
// forced unit; the locale's separators; negative values in parentheses.
// Computed in double.
QString FormatDiskSize(int unit, double value);
QString FormatDiskSize64(int unit, std::int64_t value);
// Reads what FormatDiskSize writes: a number in the locale's notation or
// with '.' as decimal point, scaled by its first unit letter (B, K, M, G),
// negative in parentheses; 0 for text that cannot be read.
std::int64_t ParseDiskSize(const QString& text);

// A packed date and time (DOS date in the high 16 bits, DOS time in the
// low) in the locale's short date and time format, the time left out at
// midnight; defaultText for 0 and for values that are no date.
QString NWDateTimeToText(std::uint32_t value, const QString& defaultText);
