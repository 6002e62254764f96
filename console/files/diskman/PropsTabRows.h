#pragma once
// The value rows both properties tabs are made of: a caption, a value
// label ("?" until read) and, for a value that can change, a "..." button
// that opens its picker at the button.
#include <QString>

#include <cstdint>
#include <functional>

class QGridLayout;
class QLabel;
class QObject;
class QWidget;

QLabel* AddValueRow(QWidget* owner, QGridLayout* grid, int row, const QString& name, const QString& caption,
                    const QString& hint, const QString& buttonHint, const std::function<void(QObject*)>& click);

// Dates of entries as the tabs show them: empty for 0 or an impossible
// value.
QString EntryDateText(std::uint16_t date, std::uint16_t time, bool withTime = true);
