#pragma once
// The view configuration of the trend viewer ("history.xml", read only):
// under the root "vconfig" the sections "views", "details" and
// "graph-styles", each a list of "item" elements whose attributes are the
// item's parameters and whose "id" names it.
#include "trendcommon/XmlConfig.h"

#include <QStringList>

class TViewManager : public TXmlConfig {
public:
    explicit TViewManager(const QString& fileName);

    // The first item of the section (depth first) whose "id" matches,
    // ignoring case; null when none.
    const TParamList* GetView(const QString& name) const;
    const TParamList* GetDetail(const QString& name) const;
    const TParamList* GetGraphStyle(const QString& name) const;
    // Appends the "id" of every direct item of "views", in file order.
    void ListViews(QStringList& names) const;
    // What is wrong with the loaded file, one text a fault, in file order:
    // its syntax, a missing root or section, no view, a parameter that is
    // no value of its kind, a view naming a detail or graph style that is
    // not there. Empty for a sound file.
    QStringList Problems() const;
};
