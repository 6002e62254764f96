#pragma once
// The contents (.hhc) and index (.hhk) files of a help file: HTML lists of
// <OBJECT type="text/sitemap"> entries whose <param> elements give the
// entry's "Name" and "Local" (the topic), nested by <UL>.
#include <QList>
#include <QString>

struct SitemapEntry {
    QString name;
    QString local;   // the first topic; empty for a heading without one
    QList<SitemapEntry> children;
};

// Never fails: markup that is not a sitemap gives fewer or no entries.
QList<SitemapEntry> parseSitemap(const QString& html);
