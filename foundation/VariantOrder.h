#pragma once
// The one order of values that the suite's lists, indexes and grids sort
// and search by, so that a data set and the grid showing it agree.
//
// - Missing values (invalid or null) come first and equal each other.
// - Numbers of any integer or floating type compare by value (integers
//   exactly, also against doubles; NaN before every other number), and
//   against a text that reads as a number by that number: 9 < 10,
//   30 == "30". Other texts come after the numbers.
// - Texts compare by their case-folded form; with Qt::CaseSensitive texts
//   that differ only in case are then ordered by code point, so the order
//   is the same for both and only what counts as equal differs. A text
//   that begins with another comes after it, so the texts beginning with
//   a prefix form one run.
// - Any other value: of one type as Qt orders that type; against a text in
//   its own type when the text converts to it, else after the texts;
//   values of two other types by type.
// Values of one kind are in a strict order; sorts of mixed columns use
// stable sorts, which stay safe however the kinds mix.
#include <Qt>

class QVariant;

// Negative when a comes first, 0 when they are equal, positive otherwise.
int CompareVariants(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs = Qt::CaseSensitive);
