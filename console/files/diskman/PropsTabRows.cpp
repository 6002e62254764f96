/*
 * Builds the grid of named value labels and the frame that holds it, and formats DOS dates for
 * those labels. Each added row takes the next grid row and a key in the hash; Arrange then hangs
 * everything on the owner, so it runs once, after the last row.
 */
#include "console/files/diskman/PropsTabRows.h"

#include "netware/filescore/DirectoryOps.h"
#include "platform/nwwire/DosDateTime.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

TValueRows::TValueRows(QWidget* owner) : owner_(owner), grid_(new QGridLayout) {}

QLabel* TValueRows::Add(const QString& name, const QString& caption, const QString& hint,
                        const QString& buttonHint, const std::function<void(QObject*)>& click)
{
    auto* value = new QLabel(QStringLiteral("?"), owner_);
    value->setObjectName(name);
    value->setToolTip(hint);
    grid_->addWidget(new QLabel(caption, owner_), row_, 0);
    grid_->addWidget(value, row_, 1);
    if (click) {
        auto* button = new QPushButton(QStringLiteral("..."), owner_);
        button->setObjectName(name + QStringLiteral("Button"));
        button->setToolTip(buttonHint);
        // A width equal to the height hint makes the button square.
        button->setFixedWidth(button->sizeHint().height());
        QObject::connect(button, &QPushButton::clicked, owner_, [button, click] { click(button); });
        grid_->addWidget(button, row_, 2);
    }
    ++row_;
    values_.insert(name, value);
    return value;
}

void TValueRows::Arrange(QLabel* header, QLayout* boxes)
{
    // By now row_ is one past the last row, so this empty row takes the spare height and the rows
    // stay at the top.
    grid_->setRowStretch(row_, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(boxes);
    body->addLayout(grid_, 1);
    auto* layout = new QVBoxLayout(owner_);
    layout->addWidget(header);
    layout->addLayout(body, 1);
}

QString EntryDateText(std::uint16_t date, std::uint16_t time, bool withTime)
{
    if (date == 0)
        return {};
    const QDate d = nwwire::dosdate::toDate(date);
    if (!d.isValid())
        return {};
    if (!withTime)
        return QLocale().toString(d, QLocale::ShortFormat);
    const QTime t = nwwire::dosdate::toTime(FilterTime(time));
    // An invalid time falls back to midnight, so a good date is still shown.
    return QLocale().toString(QDateTime(d, t.isValid() ? t : QTime(0, 0)), QLocale::ShortFormat);
}
