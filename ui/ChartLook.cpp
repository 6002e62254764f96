/*
 * Lets chart and series looks be read and written as text through property names. Two tables, one
 * per kind of look, are filled on first use with a setter and a getter for each name, both built
 * from one accessor lambda that returns a reference to the field. The public Set and Get functions
 * hand their table to the shared SetProperty and GetProperty templates, which find the entry and
 * run it; setting works on a copy of the look. The conversion of a pen to Qt and the starting
 * colours of a new chart look are here as well.
 */
#include "ui/ChartLook.h"

#include <QHash>

#include <array>
#include <functional>
#include <vector>

namespace {

// The order must match TChartPenStyle, because Enum casts the number found for a text straight to
// the enumeration: psDot stands third in both, so it is 2. The same holds for the name lists that
// follow.
const TEnumNames& PenStyleNames()
{
    // A function static is built on the first call and lives to the end of the program, which the
    // tables rely on, since their lambdas keep a reference to it.
    static const TEnumNames names{"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                                  "psInsideFrame"};
    return names;
}
const TEnumNames& BrushStyleNames()
{
    static const TEnumNames names{"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                  "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};
    return names;
}
const TEnumNames& LegendAlignmentNames()
{
    static const TEnumNames names{"laLeft", "laRight", "laTop", "laBottom"};
    return names;
}
const TEnumNames& TitleAlignmentNames()
{
    static const TEnumNames names{"taLeftJustify", "taRightJustify", "taCenter"};
    return names;
}
const TEnumNames& GradientDirectionNames()
{
    static const TEnumNames names{"gdTopBottom",  "gdBottomTop",   "gdLeftRight",     "gdRightLeft",
                                  "gdFromCenter", "gdFromTopLeft", "gdFromBottomLeft"};
    return names;
}
const TEnumNames& BackImageModeNames()
{
    static const TEnumNames names{"pbmStretch", "pbmTile", "pbmCenter"};
    return names;
}
// The bs prefix is shared with the brush styles; a property is parsed against its own list, so the
// two sets do not mix.
const TEnumNames& BarStyleNames()
{
    static const TEnumNames names{"bsRectangle", "bsPyramid", "bsInvPyramid", "bsCilinder",
                                  "bsEllipse",   "bsArrow",   "bsRectGradient"};
    return names;
}
const TEnumNames& MultiBarNames()
{
    static const TEnumNames names{"mbNone", "mbSide", "mbStacked", "mbStacked100"};
    return names;
}
const TEnumNames& MarksStyleNames()
{
    static const TEnumNames names{"smsValue", "smsPercent", "smsLabel", "smsLabelPercent", "smsLabelValue"};
    return names;
}

// A table of named properties of one kind of owner (a chart look or a
// series look). Each entry reads a text into a field and writes it back.
template <class Owner>
class TPropertyTable {
public:
    using Setter = std::function<bool(Owner&, const QString&)>;
    using Getter = std::function<QString(const Owner&)>;

    // Returns a pointer into entries_, or null for an unknown name. The pointer stays valid only
    // while no entry is added, which holds for the finished tables because they are const.
    const Setter* FindSetter(const QString& name) const
    {
        const auto it = index_.constFind(name.toLower());
        return it == index_.constEnd() ? nullptr : &entries_[*it].set;
    }
    const Getter* FindGetter(const QString& name) const
    {
        const auto it = index_.constFind(name.toLower());
        return it == index_.constEnd() ? nullptr : &entries_[*it].get;
    }
    // Names come in the order of registration and with the case they were added in, since the
    // lower-cased form is kept only in the index.
    QStringList Names() const
    {
        QStringList names;
        for (const Entry& entry : entries_)
            names << entry.name;
        return names;
    }

    void Add(const QString& name, Setter set, Getter get)
    {
        // The index stores the position the new entry is about to take, so this must run before
        // push_back. Positions, unlike pointers, also stay right when the vector grows or the
        // table is copied. Adding a name twice would redirect lookups to the later entry while
        // Names listed both.
        index_.insert(name.toLower(), int(entries_.size()));
        entries_.push_back({name, std::move(set), std::move(get)});
    }

    // Each Field is a callable giving a reference to the field in an owner.
    template <class Field>
    void Bool(const QString& name, Field field)
    {
        // The parser writes into the owner through the reference that the accessor returns. The
        // getter reuses the same accessor, which takes a mutable owner, so it has to cast away
        // const; it only reads through the reference.
        Add(name, [field](Owner& o, const QString& t) { return ParseStyleBool(t, field(o)); },
            [field](const Owner& o) { return StyleBoolText(field(const_cast<Owner&>(o))); });
    }
    template <class Field>
    void Int(const QString& name, Field field)
    {
        Add(name, [field](Owner& o, const QString& t) { return ParseStyleInt(t, field(o)); },
            [field](const Owner& o) { return StyleIntText(field(const_cast<Owner&>(o))); });
    }
    template <class Field>
    void Double(const QString& name, Field field)
    {
        Add(name, [field](Owner& o, const QString& t) { return ParseStyleDouble(t, field(o)); },
            [field](const Owner& o) { return StyleDoubleText(field(const_cast<Owner&>(o))); });
    }
    template <class Field>
    void Color(const QString& name, Field field)
    {
        Add(name, [field](Owner& o, const QString& t) { return ParseStyleColor(t, field(o)); },
            [field](const Owner& o) { return StyleColorText(field(const_cast<Owner&>(o))); });
    }
    template <class Field>
    void Text(const QString& name, Field field)
    {
        // A text property has nothing to parse, so setting it succeeds for any string, the empty
        // one included.
        Add(name,
            [field](Owner& o, const QString& t) {
                field(o) = t;
                return true;
            },
            [field](const Owner& o) { return field(const_cast<Owner&>(o)); });
    }
    template <class Field>
    void Font(const QString& name, Field field)
    {
        Add(name, [field](Owner& o, const QString& t) { return StrToFont(t, field(o)); },
            [field](const Owner& o) { return FontToStr(field(const_cast<Owner&>(o))); });
    }
    template <class Field>
    void Enum(const QString& name, const TEnumNames& names, Field field)
    {
        // The name list is captured by reference and must outlive the table, so pass one with
        // static lifetime, not a temporary.
        Add(name,
            [field, &names](Owner& o, const QString& t) {
                // Parsing goes to a plain int first, so a name that is not in the list leaves the
                // field as it was.
                int value = 0;
                if (!names.Parse(t, value))
                    return false;
                using E = std::remove_reference_t<decltype(field(o))>;
                field(o) = E(value);
                return true;
            },
            [field, &names](const Owner& o) { return names.Text(int(field(const_cast<Owner&>(o)))); });
    }
    // Registers the parts of a pen under one prefix. The accessor is copied into the inner
    // lambdas, so nothing refers to this call once it returns. With the prefix "LeftAxis.Grid" the
    // style entry is named "LeftAxis.Grid.Style" and reaches its field through the axis, then
    // Grid, then Style.
    template <class Field>
    void Pen(const QString& prefix, Field pen)
    {
        Color(prefix + QStringLiteral(".Color"), [pen](Owner& o) -> TColor& { return pen(o).Color; });
        Enum(prefix + QStringLiteral(".Style"), PenStyleNames(),
             [pen](Owner& o) -> TChartPenStyle& { return pen(o).Style; });
        Int(prefix + QStringLiteral(".Width"), [pen](Owner& o) -> int& { return pen(o).Width; });
        Bool(prefix + QStringLiteral(".Visible"), [pen](Owner& o) -> bool& { return pen(o).Visible; });
        Bool(prefix + QStringLiteral(".SmallDots"), [pen](Owner& o) -> bool& { return pen(o).SmallDots; });
    }

private:
    struct Entry {
        QString name;
        Setter set;
        Getter get;
    };
    // Owns the entries; index_ maps a lower-cased name to a position here, so entries must not be
    // removed or reordered without rebuilding it.
    std::vector<Entry> entries_;
    QHash<QString, int> index_;
};

using TChartTable = TPropertyTable<TChartLook>;

// Only the appearance of a title is registered. Its Text lines have no entry, so
// ChartPropertyNames does not list them and SetChartProperty cannot reach them.
template <class Field>
void AddTitle(TChartTable& t, const QString& prefix, Field title)
{
    t.Bool(prefix + QStringLiteral(".Visible"), [title](TChartLook& l) -> bool& { return title(l).Visible; });
    t.Font(prefix + QStringLiteral(".Font"), [title](TChartLook& l) -> TChartFont& { return title(l).Font; });
    t.Enum(prefix + QStringLiteral(".Alignment"), TitleAlignmentNames(),
           [title](TChartLook& l) -> TTitleAlignment& { return title(l).Alignment; });
}

template <class Field>
void AddAxis(TChartTable& t, const QString& prefix, Field axis)
{
    // Captures prefix by reference, which works because the lambda is used only during this call.
    // It returns a new string: "LeftAxis" with "Title.Font" gives "LeftAxis.Title.Font".
    auto name = [&prefix](const char* part) { return prefix + QLatin1Char('.') + QLatin1String(part); };
    t.Bool(name("Visible"), [axis](TChartLook& l) -> bool& { return axis(l).Visible; });
    t.Bool(name("Labels"), [axis](TChartLook& l) -> bool& { return axis(l).LabelsVisible; });
    t.Font(name("Font"), [axis](TChartLook& l) -> TChartFont& { return axis(l).Font; });
    t.Text(name("Title.Caption"), [axis](TChartLook& l) -> QString& { return axis(l).TitleCaption; });
    t.Font(name("Title.Font"), [axis](TChartLook& l) -> TChartFont& { return axis(l).TitleFont; });
    t.Bool(name("Inverted"), [axis](TChartLook& l) -> bool& { return axis(l).Inverted; });
    t.Pen(name("Axis"), [axis](TChartLook& l) -> TChartPen& { return axis(l).Axis; });
    t.Pen(name("Grid"), [axis](TChartLook& l) -> TChartPen& { return axis(l).Grid; });
    // The switches and the limits are stored independently: setting Minimum does not turn
    // Automatic off, so a fixed range needs its switch set as well.
    t.Bool(name("Automatic"), [axis](TChartLook& l) -> bool& { return axis(l).Automatic; });
    t.Bool(name("AutomaticMinimum"), [axis](TChartLook& l) -> bool& { return axis(l).AutomaticMinimum; });
    t.Bool(name("AutomaticMaximum"), [axis](TChartLook& l) -> bool& { return axis(l).AutomaticMaximum; });
    t.Double(name("Minimum"), [axis](TChartLook& l) -> double& { return axis(l).Minimum; });
    t.Double(name("Maximum"), [axis](TChartLook& l) -> double& { return axis(l).Maximum; });
    t.Double(name("Increment"), [axis](TChartLook& l) -> double& { return axis(l).Increment; });
    t.Int(name("StartOffset"), [axis](TChartLook& l) -> int& { return axis(l).StartOffset; });
    t.Int(name("EndOffset"), [axis](TChartLook& l) -> int& { return axis(l).EndOffset; });
}

template <class Field>
void AddWall(TChartTable& t, const QString& prefix, Field wall)
{
    auto name = [&prefix](const char* part) { return prefix + QLatin1Char('.') + QLatin1String(part); };
    t.Bool(name("Visible"), [wall](TChartLook& l) -> bool& { return wall(l).Visible; });
    t.Color(name("Color"), [wall](TChartLook& l) -> TColor& { return wall(l).Color; });
    t.Int(name("Size"), [wall](TChartLook& l) -> int& { return wall(l).Size; });
    t.Pen(name("Pen"), [wall](TChartLook& l) -> TChartPen& { return wall(l).Pen; });
    // The fill has its own name list, apart from the outline: "BackWall.Brush.Style" takes the bs
    // names, "BackWall.Pen.Style" the ps names.
    t.Enum(name("Brush.Style"), BrushStyleNames(),
           [wall](TChartLook& l) -> TChartBrushStyle& { return wall(l).BrushStyle; });
    t.Bool(name("Transparent"), [wall](TChartLook& l) -> bool& { return wall(l).Transparent; });
}

const TChartTable& ChartTable()
{
    // Filling the table inside a lambda lets it be built step by step and still be const
    // afterwards. The language runs this initialisation once, even when several threads arrive
    // together, and later calls return the same table.
    static const TChartTable table = [] {
        TChartTable t;
        t.Bool(QStringLiteral("View3D"), [](TChartLook& l) -> bool& { return l.View3D; });
        t.Int(QStringLiteral("Chart3DPercent"), [](TChartLook& l) -> int& { return l.Chart3DPercent; });
        t.Color(QStringLiteral("Color"), [](TChartLook& l) -> TColor& { return l.Color; });
        t.Enum(QStringLiteral("BackImageMode"), BackImageModeNames(),
               [](TChartLook& l) -> TBackImageMode& { return l.BackImageMode; });
        t.Bool(QStringLiteral("BackImageInside"), [](TChartLook& l) -> bool& { return l.BackImageInside; });
        t.Enum(QStringLiteral("MultiBar"), MultiBarNames(), [](TChartLook& l) -> TMultiBar& { return l.MultiBar; });
        t.Int(QStringLiteral("MarginLeft"), [](TChartLook& l) -> int& { return l.MarginLeft; });
        t.Int(QStringLiteral("MarginTop"), [](TChartLook& l) -> int& { return l.MarginTop; });
        t.Int(QStringLiteral("MarginRight"), [](TChartLook& l) -> int& { return l.MarginRight; });
        t.Int(QStringLiteral("MarginBottom"), [](TChartLook& l) -> int& { return l.MarginBottom; });
        t.Pen(QStringLiteral("Frame"), [](TChartLook& l) -> TChartPen& { return l.Frame; });

        t.Bool(QStringLiteral("Gradient.Visible"), [](TChartLook& l) -> bool& { return l.Gradient.Visible; });
        t.Enum(QStringLiteral("Gradient.Direction"), GradientDirectionNames(),
               [](TChartLook& l) -> TGradientDirection& { return l.Gradient.Direction; });
        t.Color(QStringLiteral("Gradient.StartColor"), [](TChartLook& l) -> TColor& { return l.Gradient.StartColor; });
        t.Color(QStringLiteral("Gradient.MidColor"), [](TChartLook& l) -> TColor& { return l.Gradient.MidColor; });
        t.Color(QStringLiteral("Gradient.EndColor"), [](TChartLook& l) -> TColor& { return l.Gradient.EndColor; });

        t.Bool(QStringLiteral("Legend.Visible"), [](TChartLook& l) -> bool& { return l.Legend.Visible; });
        t.Enum(QStringLiteral("Legend.Alignment"), LegendAlignmentNames(),
               [](TChartLook& l) -> TLegendAlignment& { return l.Legend.Alignment; });
        t.Bool(QStringLiteral("Legend.ResizeChart"), [](TChartLook& l) -> bool& { return l.Legend.ResizeChart; });
        // The legend's frame is a single switch, not a pen, so only its visibility has a name.
        t.Bool(QStringLiteral("Legend.Frame.Visible"),
               [](TChartLook& l) -> bool& { return l.Legend.FrameVisible; });
        t.Bool(QStringLiteral("Legend.Transparent"), [](TChartLook& l) -> bool& { return l.Legend.Transparent; });
        t.Font(QStringLiteral("Legend.Font"), [](TChartLook& l) -> TChartFont& { return l.Legend.Font; });
        t.Int(QStringLiteral("Legend.ShadowSize"), [](TChartLook& l) -> int& { return l.Legend.ShadowSize; });
        t.Color(QStringLiteral("Legend.ShadowColor"), [](TChartLook& l) -> TColor& { return l.Legend.ShadowColor; });
        t.Color(QStringLiteral("Legend.Color"), [](TChartLook& l) -> TColor& { return l.Legend.Color; });

        // Chart titles and axis titles do not collide: this gives "Title.Font", while an axis
        // gives "LeftAxis.Title.Font".
        AddTitle(t, QStringLiteral("Title"), [](TChartLook& l) -> TChartTitle& { return l.Title; });
        AddTitle(t, QStringLiteral("Foot"), [](TChartLook& l) -> TChartTitle& { return l.Foot; });
        AddAxis(t, QStringLiteral("LeftAxis"), [](TChartLook& l) -> TChartAxis& { return l.LeftAxis; });
        AddAxis(t, QStringLiteral("BottomAxis"), [](TChartLook& l) -> TChartAxis& { return l.BottomAxis; });

        // The "3D." names lead to View3DOptions, while the on-off switch is the separate "View3D"
        // entry above.
        t.Int(QStringLiteral("3D.Elevation"), [](TChartLook& l) -> int& { return l.View3DOptions.Elevation; });
        t.Bool(QStringLiteral("3D.Orthogonal"), [](TChartLook& l) -> bool& { return l.View3DOptions.Orthogonal; });
        t.Int(QStringLiteral("3D.Perspective"), [](TChartLook& l) -> int& { return l.View3DOptions.Perspective; });
        t.Int(QStringLiteral("3D.Rotation"), [](TChartLook& l) -> int& { return l.View3DOptions.Rotation; });
        t.Int(QStringLiteral("3D.Tilt"), [](TChartLook& l) -> int& { return l.View3DOptions.Tilt; });
        t.Int(QStringLiteral("3D.HorizOffset"), [](TChartLook& l) -> int& { return l.View3DOptions.HorizOffset; });
        t.Int(QStringLiteral("3D.VertOffset"), [](TChartLook& l) -> int& { return l.View3DOptions.VertOffset; });
        t.Int(QStringLiteral("3D.Zoom"), [](TChartLook& l) -> int& { return l.View3DOptions.Zoom; });
        t.Bool(QStringLiteral("3D.ZoomText"), [](TChartLook& l) -> bool& { return l.View3DOptions.ZoomText; });

        AddWall(t, QStringLiteral("BackWall"), [](TChartLook& l) -> TChartWall& { return l.BackWall; });
        AddWall(t, QStringLiteral("LeftWall"), [](TChartLook& l) -> TChartWall& { return l.LeftWall; });
        AddWall(t, QStringLiteral("BottomWall"), [](TChartLook& l) -> TChartWall& { return l.BottomWall; });
        return t;
    }();
    return table;
}

using TSeriesTable = TPropertyTable<TSeriesLook>;

// Built in the same way as ChartTable. A new field of TSeriesLook needs an entry here to be
// reachable by name, whereas comparison picks it up by itself through the defaulted operator==.
const TSeriesTable& SeriesTable()
{
    static const TSeriesTable table = [] {
        TSeriesTable t;
        t.Text(QStringLiteral("Title"), [](TSeriesLook& l) -> QString& { return l.Title; });
        // The name differs from the field, and TChartSeries::SetProperty compares against this
        // same spelling to keep the pen in step, so a rename must be made in both places.
        t.Color(QStringLiteral("SeriesColor"), [](TSeriesLook& l) -> TColor& { return l.Color; });
        t.Bool(QStringLiteral("Visible"), [](TSeriesLook& l) -> bool& { return l.Visible; });
        t.Bool(QStringLiteral("ShowInLegend"), [](TSeriesLook& l) -> bool& { return l.ShowInLegend; });
        t.Pen(QStringLiteral("Pen"), [](TSeriesLook& l) -> TChartPen& { return l.Pen; });
        t.Enum(QStringLiteral("BarStyle"), BarStyleNames(), [](TSeriesLook& l) -> TBarStyle& { return l.BarStyle; });
        t.Int(QStringLiteral("BarWidthPercent"), [](TSeriesLook& l) -> int& { return l.BarWidthPercent; });
        t.Bool(QStringLiteral("Pointer.Visible"), [](TSeriesLook& l) -> bool& { return l.PointerVisible; });
        t.Int(QStringLiteral("Pointer.Size"), [](TSeriesLook& l) -> int& { return l.PointerSize; });
        t.Bool(QStringLiteral("Marks.Visible"), [](TSeriesLook& l) -> bool& { return l.MarksVisible; });
        t.Enum(QStringLiteral("Marks.Style"), MarksStyleNames(),
               [](TSeriesLook& l) -> TMarksStyle& { return l.MarksStyle; });
        t.Color(QStringLiteral("Marks.Arrow.Color"), [](TSeriesLook& l) -> TColor& { return l.MarksArrowColor; });
        t.Bool(QStringLiteral("ColorEachPoint"), [](TSeriesLook& l) -> bool& { return l.ColorEachPoint; });
        return t;
    }();
    return table;
}

// Owner is deduced from both the table and the object, so pairing a series look with the chart
// table does not compile.
template <class Owner>
bool SetProperty(const TPropertyTable<Owner>& table, Owner& owner, const QString& name, const QString& text)
{
    const auto* set = table.FindSetter(name);
    if (!set)
        return false;
    // Work on a copy so that a text that cannot be read changes nothing;
    // a font keeps the parts it could read.
    Owner changed = owner;
    const bool ok = (*set)(changed, text);
    // The comparison tells two failures apart: a setter that changed part of the copy before
    // giving up has that part kept, while one that touched nothing, as for an unlisted enumeration
    // name, leaves owner unassigned.
    if (ok || !(changed == owner))
        owner = changed;
    return ok;
}

// The text is written only when the name is known; otherwise the caller's string keeps what it
// held.
template <class Owner>
bool GetProperty(const TPropertyTable<Owner>& table, const Owner& owner, const QString& name, QString& text)
{
    const auto* get = table.FindGetter(name);
    if (!get)
        return false;
    text = (*get)(owner);
    return true;
}

} // namespace

// Settings apply in order of strength: an invisible or clear pen ignores the rest, then SmallDots
// overrides Style, and Style decides only when neither applies.
QPen TChartPen::ToQPen() const
{
    if (!Visible || Style == TChartPenStyle::psClear)
        return QPen(Qt::NoPen);
    QPen pen(ColorToQColor(Color));
    // A width of 0 or less becomes 1, because Qt reads 0 as a cosmetic hairline that does not
    // scale with the painter.
    pen.setWidth(std::max(1, Width));
    if (SmallDots) {
        // Dash lengths count in pen widths, so width 1 gives a dash and a gap of 1 each, and width
        // 3 gives 3 and 3. Setting a pattern also switches the pen to Qt::CustomDashLine.
        pen.setDashPattern({1.0, 1.0});
    } else {
        switch (Style) {
        case TChartPenStyle::psDash: pen.setStyle(Qt::DashLine); break;
        case TChartPenStyle::psDot: pen.setStyle(Qt::DotLine); break;
        case TChartPenStyle::psDashDot: pen.setStyle(Qt::DashDotLine); break;
        case TChartPenStyle::psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
        // Takes psSolid and psInsideFrame; psClear has already returned above.
        default: pen.setStyle(Qt::SolidLine); break;
        }
    }
    return pen;
}

// Runs after the default member initialisers in the header, so it states only where a part differs
// from the defaults of its type. A property that has not been set reads back these values.
TChartLook::TChartLook()
{
    Title.Font.Color = clBlue;
    Foot.Font.Color = clRed;
    Foot.Font.Styles = TChartFont::fsItalic;
    LeftAxis.Grid.Color = clGray;
    LeftAxis.Grid.Style = TChartPenStyle::psDot;
    // Copies the whole pen, so it must follow the two lines above to pick up their colour and
    // style.
    BottomAxis.Grid = LeftAxis.Grid;
    BackWall.Pen.Visible = false;
    LeftWall.Color = clWhite;
    BottomWall.Color = clWhite;
}

bool SetChartProperty(TChartLook& look, const QString& name, const QString& text)
{
    return SetProperty(ChartTable(), look, name, text);
}

bool GetChartProperty(const TChartLook& look, const QString& name, QString& text)
{
    return GetProperty(ChartTable(), look, name, text);
}

// The names can be passed one by one to GetChartProperty and SetChartProperty, so a caller can
// carry the registered properties from one look to another without knowing the fields.
QStringList ChartPropertyNames() { return ChartTable().Names(); }

bool SetSeriesProperty(TSeriesLook& look, const QString& name, const QString& text)
{
    return SetProperty(SeriesTable(), look, name, text);
}

bool GetSeriesProperty(const TSeriesLook& look, const QString& name, QString& text)
{
    return GetProperty(SeriesTable(), look, name, text);
}

QStringList SeriesPropertyNames() { return SeriesTable().Names(); }

