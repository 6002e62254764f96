#pragma once
// The value rows both properties tabs are made of: a caption, a value
// label ("?" until read) and, for a value that can change, a "..." button
// that opens its picker at the button; and the tab's frame around them
// (the header above, the attribute boxes on the left).
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>

class QGridLayout;
class QLabel;
class QLayout;
class QObject;
class QWidget;

class TValueRows {
public:
    explicit TValueRows(QWidget* owner);

    QLabel* Add(const QString& name, const QString& caption, const QString& hint = {},
                const QString& buttonHint = {}, const std::function<void(QObject*)>& click = {});
    QLabel* Value(const QString& name) const { return values_.value(name); }
    // Lays the tab out: header on top, the boxes beside the rows.
    void Arrange(QLabel* header, QLayout* boxes);

private:
    QWidget* owner_;
    QGridLayout* grid_;
    QHash<QString, QLabel*> values_;
    int row_ = 0;
};

// Dates of entries as the tabs show them: empty for 0 or an impossible
// value.
QString EntryDateText(std::uint16_t date, std::uint16_t time, bool withTime = true);
