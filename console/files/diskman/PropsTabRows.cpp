#include "console/files/diskman/PropsTabRows.h"

#include "console/files/core/DirectoryOps.h"
#include "platform/nwwire/DosDateTime.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

QLabel* AddValueRow(QWidget* owner, QGridLayout* grid, int row, const QString& name, const QString& caption,
                    const QString& hint, const QString& buttonHint, const std::function<void(QObject*)>& click)
{
    auto* value = new QLabel(QStringLiteral("?"), owner);
    value->setObjectName(name);
    value->setToolTip(hint);
    grid->addWidget(new QLabel(caption, owner), row, 0);
    grid->addWidget(value, row, 1);
    if (click) {
        auto* button = new QPushButton(QStringLiteral("..."), owner);
        button->setObjectName(name + QStringLiteral("Button"));
        button->setToolTip(buttonHint);
        button->setFixedWidth(button->sizeHint().height());
        QObject::connect(button, &QPushButton::clicked, owner, [button, click] { click(button); });
        grid->addWidget(button, row, 2);
    }
    return value;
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
    return QLocale().toString(QDateTime(d, t.isValid() ? t : QTime(0, 0)), QLocale::ShortFormat);
}
