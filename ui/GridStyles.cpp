/*
 * Builds the named cell styles and the sheets that map roles to them, then turns a sheet into the
 * palette and properties of an item view. Sheets hold style names, not colours, so ComputeColors
 * changes what a sheet yields without touching the sheet itself. ApplyStyle picks a sheet by the
 * view's kind, resolves its roles through SheetStyle and Style, and computes the colours first if
 * no Refresh has run yet. The "cxsDisabled" styles are set once by the constructor, and
 * ComputeColors leaves them alone.
 */
#include "ui/GridStyles.h"

#include "ui/OfficeStyleColors.h"

#include <QHeaderView>
#include <QPalette>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

namespace {

using R = TGridStyleRole;

// Each role takes the style named prefix plus the role's own name: with "cxsDisabled", Footer
// becomes "cxsDisabledFooter". Only a banded sheet names the two band roles; in a plain one
// SheetStyle answers them with Background.
TGridStyleSheet TableSheet(const QString& name, const QString& prefix, bool banded)
{
    TGridStyleSheet sheet;
    sheet.Name = name;
    const std::pair<R, const char*> roles[] = {
        {R::Background, "Background"}, {R::Content, "Content"},     {R::ContentEven, "ContentEven"},
        {R::ContentOdd, "ContentOdd"}, {R::FilterBox, "FilterBox"}, {R::Footer, "Footer"},
        {R::Group, "Group"},           {R::GroupByBox, "GroupByBox"}, {R::Header, "Header"},
        {R::Inactive, "Inactive"},     {R::IncSearch, "IncSearch"}, {R::Indicator, "Indicator"},
        {R::Preview, "Preview"},       {R::Selection, "Selection"},
    };
    for (const auto& [role, style] : roles)
        sheet.Styles[role] = prefix + QLatin1String(style);
    if (banded) {
        sheet.Styles[R::BandBackground] = prefix + QLatin1String("BandBackground");
        sheet.Styles[R::BandHeader] = prefix + QLatin1String("BandHeader");
    }
    return sheet;
}

// Uses the "V" styles except for Category, so Content becomes "cxsVContent" while Category stays
// "cxsCategory". Roles left out here, such as ContentEven, fall back to "cxsVBackground" or its
// disabled twin.
TGridStyleSheet VerticalSheet(const QString& name, const QString& prefix)
{
    TGridStyleSheet sheet;
    sheet.Name = name;
    const std::pair<R, const char*> roles[] = {
        {R::Background, "VBackground"}, {R::Category, "Category"},   {R::Content, "VContent"},
        {R::Header, "VHeader"},         {R::Inactive, "VInactive"}, {R::IncSearch, "VIncSearch"},
        {R::Selection, "VSelection"},
    };
    for (const auto& [role, style] : roles)
        sheet.Styles[role] = prefix + QLatin1String(style);
    return sheet;
}

// The fixed styles of the "Disabled" sheets: black on white, nothing
// highlighted, as in a high-contrast white scheme.
void AddDisabledStyles(std::map<QString, TGridStyle>& styles)
{
    const TGridStyle white{clWhite, clBlack};
    const TGridStyle face{RGB(240, 240, 240), clBlack};
    const TGridStyle marked{RGB(192, 192, 192), clBlack};
    const char* const plain[] = {"Background", "Content", "ContentEven", "ContentOdd", "Group", "GroupByBox",
                                 "Preview", "BandBackground", "VBackground", "VContent"};
    const char* const faced[] = {"FilterBox", "Footer", "Header", "Indicator", "BandHeader", "Category",
                                 "VHeader"};
    const char* const selected[] = {"Inactive", "IncSearch", "Selection", "VInactive", "VIncSearch", "VSelection"};
    // The names in these three lists must cover the suffixes that TableSheet and VerticalSheet
    // append. A missing one would make Style return the default window colours and drop that role
    // out of the fixed scheme.
    for (const char* name : plain)
        styles[QStringLiteral("cxsDisabled") + QLatin1String(name)] = white;
    for (const char* name : faced)
        styles[QStringLiteral("cxsDisabled") + QLatin1String(name)] = face;
    for (const char* name : selected)
        styles[QStringLiteral("cxsDisabled") + QLatin1String(name)] = marked;
}

// Sets the Button and Window pairs alike, because which of them a header paints from depends on
// the widget style. Working on a copy of the header's palette keeps its remaining roles.
void SetHeaderColors(QHeaderView* header, const TGridStyle& style)
{
    if (!header)
        return;
    QPalette palette = header->palette();
    palette.setColor(QPalette::Button, ColorToQColor(style.Color));
    palette.setColor(QPalette::Window, ColorToQColor(style.Color));
    palette.setColor(QPalette::ButtonText, ColorToQColor(style.TextColor));
    palette.setColor(QPalette::WindowText, ColorToQColor(style.TextColor));
    header->setPalette(palette);
    header->setTextElideMode(Qt::ElideRight);
}

} // namespace

TGridStyleRepository::TGridStyleRepository()
{
    const char* const named[] = {"Background", "Content",    "ContentEven", "ContentOdd", "FilterBox",
                                 "Footer",     "Group",      "GroupByBox",  "Header",     "Inactive",
                                 "IncSearch",  "Indicator",  "Preview",     "Selection",  "BandBackground",
                                 "BandHeader", "Category",   "VBackground", "VContent",   "VHeader",
                                 "VInactive",  "VIncSearch", "VSelection"};
    // Gives each name an entry with the default window colours, so that StyleNames lists them even
    // before ComputeColors has run.
    for (const char* name : named)
        styles_[QStringLiteral("cxs") + QLatin1String(name)] = TGridStyle{};
    // In a light scheme ComputeColors skips this style, so this pair stands there until SetStyle
    // replaces it.
    styles_[QStringLiteral("cxsIncSearch")] = {clHighlight, clHighlightText};
    // ComputeColors sets no "VHeader" in either scheme, so the vertical grid's header keeps the
    // button colours given here.
    styles_[QStringLiteral("cxsVHeader")] = {clBtnFace, clBtnText};
    AddDisabledStyles(styles_);

    const QString def = QStringLiteral("cxs");
    const QString disabled = QStringLiteral("cxsDisabled");
    sheets_.push_back(TableSheet(QStringLiteral("DefStyleSheet4TableView"), def, false));
    sheets_.push_back(TableSheet(QStringLiteral("DefStyleSheet4BandedTableView"), def, true));
    sheets_.push_back(VerticalSheet(QStringLiteral("DefStyleSheet4VerticalGrid"), def));
    sheets_.push_back(VerticalSheet(QStringLiteral("DisabledStyleSheet4VerticalGrid"), disabled));
    sheets_.push_back(TableSheet(QStringLiteral("DisabledStyleSheet4TableView"), disabled, false));
    sheets_.push_back(TableSheet(QStringLiteral("DisabledStyleSheet4BandedTableView"), disabled, true));
    // Sheets whose name does not start with "Disabled" keep an empty caption.
    for (TGridStyleSheet& sheet : sheets_)
        if (sheet.Name.startsWith(QLatin1String("Disabled")))
            sheet.Caption = QStringLiteral("High Contrast White");
}

// An unknown name gives the default window colours, which a caller cannot tell from a style that
// really has them. Looking it up adds no entry to the map.
TGridStyle TGridStyleRepository::Style(const QString& name) const
{
    const auto it = styles_.find(name);
    return it == styles_.end() ? TGridStyle{} : it->second;
}

// Adds the name or overwrites it. A later ComputeColors replaces the colour again if it computes
// that name; other names, the "cxsDisabled" ones among them, keep what was set.
void TGridStyleRepository::SetStyle(const QString& name, const TGridStyle& style) { styles_[name] = style; }

QStringList TGridStyleRepository::StyleNames() const
{
    QStringList names;
    for (const auto& [name, style] : styles_)
        names << name;
    return names;
}

// The match is exact and case-sensitive. The pointer leads into sheets_, which is filled by the
// constructor and not changed by later methods; adding sheets later could move them and leave such
// pointers dangling.
const TGridStyleSheet* TGridStyleRepository::FindSheet(const QString& name) const
{
    for (const TGridStyleSheet& sheet : sheets_)
        if (sheet.Name == name)
            return &sheet;
    return nullptr;
}

QStringList TGridStyleRepository::SheetNames() const
{
    QStringList names;
    for (const TGridStyleSheet& sheet : sheets_)
        names << sheet.Name;
    return names;
}

// The fallback goes one step. BandHeader asked of "DefStyleSheet4TableView" is not named there, so
// the result is the style "cxsBackground"; a sheet with neither the role nor its fallback gives
// the default window colours.
TGridStyle TGridStyleRepository::SheetStyle(const TGridStyleSheet& sheet, TGridStyleRole role) const
{
    auto it = sheet.Styles.find(role);
    if (it == sheet.Styles.end())
        it = sheet.Styles.find(role == R::Background ? R::Content : R::Background);
    return it == sheet.Styles.end() ? TGridStyle{} : Style(it->second);
}

void TGridStyleRepository::ComputeColors()
{
    // Styles set without a text colour get the window text colour; only those drawn on a highlight
    // or a tinted background pass their own.
    auto set = [this](const char* name, TColor color, TColor text = clWindowText) {
        styles_[QStringLiteral("cxs") + QLatin1String(name)] = TGridStyle{color, text};
    };
    const TColor window = ColorToRGB(clWindow);
    TColor content, header;
    // Both branches must set content and header, since the shared assignments further down pass
    // them on to other styles.
    if (DarkSystemColors) {
        content = window;
        set("Content", content);
        set("ContentEven", BlendColors(clWindow, clHighlight, 97));
        set("ContentOdd", window);
        header = ColorToRGB(clBtnFace);
        set("Category", header);
        set("VBackground", header);
    } else {
        content = LightenColor(clWindow, 5);
        set("Content", content);
        set("ContentEven", content);
        set("ContentOdd", LightenColor(clWindow, 20));
        header = OfficeBackColor2();
        set("Category", OfficeBackColor1());
        set("VBackground", OfficeBackColor1());
    }
    set("Header", header);
    set("Background", window);
    set("BandBackground", window);
    // These parts share the header's colour, so the frame around the cells looks like one piece in
    // either scheme.
    for (const char* name : {"BandHeader", "Footer", "FilterBox", "Indicator"})
        set(name, header);
    const TColor group = DarkSystemColors ? window : DarkenColor(clWindow, 5);
    set("Group", group);
    set("GroupByBox", group);
    set("VContent", content);

    if (DarkSystemColors) {
        // In a dark scheme the selection looks the same with and without focus, because Inactive
        // gets the same pair as Selection.
        for (const char* name : {"IncSearch", "VIncSearch", "Selection", "VSelection", "Inactive", "VInactive"})
            set(name, clHighlight, clHighlightText);
        set("Preview", content);
    } else {
        // The table's incremental-search style keeps what it has.
        set("VIncSearch", clHighlight, clHighlightText);
        set("Preview", content, LightenColor(clBlue, 50));
        const TColor selection = LightenColor(clHighlight, 33);
        set("Selection", selection, clHighlightText);
        set("VSelection", selection, clHighlightText);
        // Blended from the selection and content colours just computed, so it has to come after
        // both. It takes the normal text colour, unlike the focused selection with its highlight
        // text.
        const TColor inactive = BlendColors(selection, content, 33);
        set("Inactive", inactive);
        set("VInactive", inactive);
    }
}

// A prefix is enough: "Def" is handled because "DefStyleSheet4TableView" starts with it. The empty
// name is refused first, since every string starts with it.
bool TGridStyles::HandlesStyle(const QString& name) const
{
    if (name.isEmpty())
        return false;
    const QStringList sheets = repository_.SheetNames();
    return std::any_of(sheets.begin(), sheets.end(), [&](const QString& sheet) { return sheet.startsWith(name); });
}

// Recomputes the repository only. Views styled earlier keep their palettes until ApplyStyle is
// called for them again.
void TGridStyles::Refresh()
{
    repository_.ComputeColors();
    computed_ = true;
}

// The direction follows the brightness of the content colour, not the scheme: dark content gets a
// lighter line even under light system colours. The scheme decides only the amount, 5 or 10.
TColor TGridStyles::GridLineColor(TColor content)
{
    const int n = DarkSystemColors ? 5 : 10;
    return IsLightColor(content) ? DarkenColor(content, n) : LightenColor(content, n);
}

// Objects that are not item views, and names for which no sheet is found, leave the control
// unchanged.
void TGridStyles::ApplyStyle(const QString& name, QObject* control)
{
    auto* view = qobject_cast<QAbstractItemView*>(control);
    if (!view)
        return;
    if (!computed_)
        Refresh();
    const TGridStyleRepository& repository = repository_;
    // A view without the property yields an empty string and is treated as a plain table:
    // "DefStyleSheet" then looks for "DefStyleSheet4TableView".
    const QString kind = view->property("kalGridView").toString();
    const QString suffix = kind == QLatin1String("BandedTableView") ? QStringLiteral("4BandedTableView")
        : kind == QLatin1String("CardView")                          ? QStringLiteral("4CardView")
                                                                     : QStringLiteral("4TableView");
    const TGridStyleSheet* sheet = repository.FindSheet(name + suffix);
    if (!sheet)
        return;

    const TGridStyle content = repository.SheetStyle(*sheet, R::Content);
    const TGridStyle even = repository.SheetStyle(*sheet, R::ContentEven);
    const TGridStyle odd = repository.SheetStyle(*sheet, R::ContentOdd);
    const TGridStyle selection = repository.SheetStyle(*sheet, R::Selection);
    const TGridStyle inactive = repository.SheetStyle(*sheet, R::Inactive);
    const TGridStyle header = repository.SheetStyle(*sheet, R::Header);
    const QColor gridLine = ColorToQColor(GridLineColor(content.Color));
    // The name and line colour are left on the view as dynamic properties, also for trees and
    // lists, which get no gridline rule.
    view->setProperty("styleSheetName", sheet->Name);
    view->setProperty("gridLineColor", gridLine);
    auto* table = qobject_cast<QTableView*>(view);
    // The style draws table grids in its own colour unless a rule names
    // one. The rule goes first: setting it repolishes the view and its
    // headers, which resets their palettes.
    if (table)
        table->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(gridLine.name()));

    QPalette palette = view->palette();
    // Active and Inactive get the same cell colours so that the cells do not change when the
    // window loses focus; only the highlight below differs between the two. The Disabled group is
    // not touched.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // Qt paints the first row, row 0, with Base and the next with AlternateBase, hence even on
        // Base and odd on AlternateBase.
        palette.setColor(group, QPalette::Base, ColorToQColor(even.Color));
        palette.setColor(group, QPalette::AlternateBase, ColorToQColor(odd.Color));
        palette.setColor(group, QPalette::Text, ColorToQColor(content.TextColor));
        palette.setColor(group, QPalette::Window, ColorToQColor(repository.SheetStyle(*sheet, R::Background).Color));
    }
    palette.setColor(QPalette::Active, QPalette::Highlight, ColorToQColor(selection.Color));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, ColorToQColor(selection.TextColor));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, ColorToQColor(inactive.Color));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, ColorToQColor(inactive.TextColor));
    view->setPalette(palette);
    // Alternation is switched on only when the two styles differ. In the "Disabled" sheets both
    // are black on white, so it is off there.
    view->setAlternatingRowColors(even != odd);
    view->setTextElideMode(Qt::ElideRight);
    // A tree has one header, a table has two, and a list has none, so a list ends here with just
    // its palette.
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        SetHeaderColors(tree->header(), header);
    } else if (table) {
        SetHeaderColors(table->horizontalHeader(), header);
        SetHeaderColors(table->verticalHeader(), header);
    }
}
