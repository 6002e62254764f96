#include "trendviewer/TrendViewManager.h"

#include <memory>

namespace {

const QString Item = QStringLiteral("item");
const QString Id = QStringLiteral("id");

std::unique_ptr<TViewManager>& Current()
{
    static std::unique_ptr<TViewManager> manager;
    return manager;
}

} // namespace

TViewManager::TViewManager(const QString& fileName) : TXmlConfig(fileName, QStringLiteral("vconfig")) {}

const TParamList* TViewManager::GetView(const QString& name) const
{
    return FindItemParams(QStringLiteral("views"), Item, name, Id);
}

const TParamList* TViewManager::GetDetail(const QString& name) const
{
    return FindItemParams(QStringLiteral("details"), Item, name, Id);
}

const TParamList* TViewManager::GetGraphStyle(const QString& name) const
{
    return FindItemParams(QStringLiteral("graph-styles"), Item, name, Id);
}

void TViewManager::ListViews(QStringList& names) const
{
    QList<TXmlConfigItem> items;
    GetItems(QStringLiteral("views"), Item, items, Id);
    for (const TXmlConfigItem& item : items)
        names.append(item.key);
}

TViewManager* ViewManager() { return Current().get(); }

void SetViewManager(std::unique_ptr<TViewManager> manager) { Current() = std::move(manager); }
