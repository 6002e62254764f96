#pragma once
// Styles of grids and lists: a repository of named cell
// styles ("cxsContent", "cxsHeader" ...) and the style sheets built from
// them ("DefStyleSheet4TableView" ...), and the provider that gives a
// sheet to a list or tree view. A view asks for "DefStyleSheet" and gets
// the sheet of its kind: the name followed by "4TableView", or by
// "4BandedTableView" or "4CardView" when its "kalGridView" property says
// "BandedTableView" or "CardView" (the grid layer sets it).
#include "ui/ColorUtils.h"
#include "ui/StyleRegistry.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

struct TGridStyle {
    TColor Color = clWindow;
    TColor TextColor = clWindowText;
    bool operator==(const TGridStyle&) const = default;
};

enum class TGridStyleRole {
    Background, Content, ContentEven, ContentOdd, FilterBox, Footer, Group, GroupByBox, Header, Inactive,
    IncSearch, Indicator, Preview, Selection, BandBackground, BandHeader, Category,
};

struct TGridStyleSheet {
    QString Name;
    QString Caption;
    // The repository style each role takes.
    std::map<TGridStyleRole, QString> Styles;
};

class TGridStyleRepository {
public:
    TGridStyleRepository();

    TGridStyle Style(const QString& name) const;
    void SetStyle(const QString& name, const TGridStyle& style);
    QStringList StyleNames() const;

    const TGridStyleSheet* FindSheet(const QString& name) const;
    QStringList SheetNames() const;
    // The style of a role in a sheet; a role the sheet does not name takes
    // its background (or content, for a background it lacks).
    TGridStyle SheetStyle(const TGridStyleSheet& sheet, TGridStyleRole role) const;

    // Recomputes the named styles from the system colours and the Office
    // colours of the scheme in use.
    void ComputeColors();

private:
    std::map<QString, TGridStyle> styles_;
    std::vector<TGridStyleSheet> sheets_;
};

// Handles every name that begins the name of a repository sheet
// ("DefStyleSheet", "DisabledStyleSheet", also "Def"). Styles list, tree
// and table views: palette of cells, alternate rows, selection and
// headers, ellipsis, and the grid line colour. The provider keeps the
// repository its sheets come from.
class TGridStyles : public IThemeElementMgr {
public:
    bool HandlesStyle(const QString& name) const override;
    void Refresh() override;
    void ApplyStyle(const QString& name, QObject* control) override;

    // The styles as the last Refresh computed them.
    const TGridStyleRepository& Repository() const { return repository_; }

    // A grid line a little darker than a light content colour, a little
    // lighter than a dark one.
    static TColor GridLineColor(TColor content);

private:
    TGridStyleRepository repository_;
    bool computed_ = false;
};
