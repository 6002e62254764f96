/*
 * Keeps a band's items in the order added and finds them by a linear search on the name, so the
 * first of two equal names wins.
 */
#include "ui/report/ReportBand.h"

// The reference is for immediate use: adding another item may move them all.
TReportItem& TReportBand::Add(TReportItem item)
{
    items_.push_back(std::move(item));
    return items_.back();
}

TReportItem* TReportBand::Item(const QString& name)
{
    for (TReportItem& item : items_)
        if (item.name == name)
            return &item;
    return nullptr;
}

bool TReportBand::SetText(const QString& name, const QString& text)
{
    TReportItem* item = Item(name);
    if (!item)
        return false;
    item->text = text;
    return true;
}
