/*
 * Saves a navigation bar's view state to the registry and restores it, and fills a label with the
 * question icon. Both directions build the same value names, so a name changed in one must change
 * in the other. Saving lets registry errors reach the caller, while the read helpers turn a value
 * they can't read into the fallback they were given, so one damaged value doesn't keep the rest
 * from being restored.
 */
#include "ui/FormUtils.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// An integer counts as true when nonzero; text must be True or False in any case, or 1 or 0. Other
// text, such as "yes", and registry errors end at the fallback.
bool ReadBool(const platform::RegistryKey& key, const QString& name, bool fallback)
{
    try {
        if (key.valueType(name) == platform::RegType::Integer)
            return key.readInteger(name) != 0;
        const QString text = key.readString(name, BoolText(fallback));
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
            return false;
    } catch (const platform::RegistryError&) {
    }
    return fallback;
}

// Text must be a whole decimal number: "12" gives 12, while "12px" or an empty string fails toInt
// and gives the fallback.
int ReadInt(const platform::RegistryKey& key, const QString& name, int fallback)
{
    try {
        if (key.valueType(name) == platform::RegType::Integer)
            return key.readInteger(name);
        bool ok = false;
        const int value = key.readString(name, QString()).toInt(&ok);
        return ok ? value : fallback;
    } catch (const platform::RegistryError&) {
        return fallback;
    }
}

// Calls EndUpdate however the block is left.
class UpdateBracket {
public:
    explicit UpdateBracket(INavBarState* bar) : bar_(bar) { bar_->BeginUpdate(); }
    ~UpdateBracket() { bar_->EndUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    INavBarState* bar_;
};

} // namespace

void SaveNavBarState(INavBarState* bar, platform::RegistryKey* store, const QString& section)
{
    if (!bar || !store || section.isEmpty())
        return;
    // Declared before the first registry write, so EndUpdate still runs when one of the writes
    // throws.
    UpdateBracket bracket(bar);
    platform::RegistryKey key = store->createSubKey(section);
    key.writeString(QStringLiteral("PanelItemCount"), QString::number(bar->PanelItemCount()));
    platform::RegistryKey groups = key.createSubKey(QStringLiteral("Groups"));
    for (int i = 0; i < bar->GroupCount(); ++i) {
        groups.writeString(QString::number(i) + QStringLiteral("Visible"), BoolText(bar->GroupVisible(i)));
        if (bar->GroupExpandable(i))
            groups.writeString(QString::number(i) + QStringLiteral("Expanded"), BoolText(bar->GroupExpanded(i)));
    }
}

void RestoreNavBarState(INavBarState* bar, const platform::RegistryKey* store, const QString& section)
{
    if (!bar || !store || section.isEmpty())
        return;
    const auto key = store->openSubKey(section);
    if (!key)
        return;
    // Opened after the section is found, so a bar with no saved state gets no update cycle at all.
    UpdateBracket bracket(bar);
    bar->SetPanelItemCount(ReadInt(*key, QStringLiteral("PanelItemCount"), bar->PanelItemCount()));
    const auto groups = key->openSubKey(QStringLiteral("Groups"));
    if (!groups)
        return;
    // Runs over the groups the bar has now; a group without stored values keeps its current state.
    for (int i = 0; i < bar->GroupCount(); ++i) {
        bar->SetGroupVisible(i, ReadBool(*groups, QString::number(i) + QStringLiteral("Visible"), bar->GroupVisible(i)));
        if (bar->GroupExpandable(i))
            bar->SetGroupExpanded(i, ReadBool(*groups, QString::number(i) + QStringLiteral("Expanded"), bar->GroupExpanded(i)));
    }
}

void LoadConfirmImage(QLabel* image)
{
    if (!image)
        return;
    const QStyle* style = image->style() ? image->style() : QApplication::style();
    image->setPixmap(style->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
}
