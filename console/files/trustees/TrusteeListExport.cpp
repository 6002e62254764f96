/*
 * Turns the rows of a trustee list into CSV, XML or an HTML page, the page optionally with GIF
 * pictures beside it. CollectRows flattens each list row to one text with '|' between the fields,
 * GetRows splits these texts, and FillData rebuilds the hierarchy under Data() from their level
 * numbers. The three Export methods then go through that tree with Walk. Execute writes the
 * document first and the pictures after it, so the picture names linked by ExportHTML must follow
 * the same patterns as those in SaveImages and SaveRightsImages.
 */
#include "console/files/trustees/TrusteeListExport.h"

#include "console/files/trustees/RightsButtons.h"
#include "console/files/trustees/TrusteeList.h"
#include "shell/parts/ImageList.h"
#include "netware/DirEntries.h"
#include "netware/NDSObjects.h"
#include "ui/ExecFile.h"
#include "ui/ExportSaveDlgs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QStyle>

#include <gif_lib.h>

namespace {

// A "table" of a fixed number of rows and columns, every cell a "td".
class THtmlTableTag {
public:
    THtmlTableTag(int cols, int rows) : cols_(cols), rows_(rows)
    {
        // MakeHtmlTable fills cells_ with pointers into the table it returns, so they are good as
        // long as that tree lives. The attributes it set are dropped; the tag carries just what
        // the setters below add.
        table_ = TCustomExport::MakeHtmlTable(rows, cols, cells_, QStringLiteral("0"), 0, 0, 0);
        table_->Attributes().Clear();
    }
    // The cells lie row after row: with 9 columns, column 2 of row 1 is cells_[11]. Nothing is
    // checked, so both numbers must be inside the table.
    TTagNode* Cell(int col, int row) const { return cells_[size_t(row * cols_ + col)]; }
    void SetCellPadding(int v) { TCustomExport::AddAttribute(*table_, QStringLiteral("cellpadding"), QString::number(v)); }
    void SetCellSpacing(int v) { TCustomExport::AddAttribute(*table_, QStringLiteral("cellspacing"), QString::number(v)); }
    void SetWidth(const QString& w)
    {
        if (!w.isEmpty())
            TCustomExport::AddAttribute(*table_, QStringLiteral("width"), w);
    }
    // The cell covers the following count - 1 cells, which go.
    void Span(int col, int row, int count)
    {
        // Removed cells keep their place in cells_, so Cell must not be used for them afterwards.
        // Fill and class the cells of a row first and span last. The bound on cols_ keeps a count
        // that is too large from reaching into the next row.
        TCustomExport::AddAttribute(*Cell(col, row), QStringLiteral("colspan"), QString::number(count));
        for (int c = col + 1; c < col + count && c < cols_; ++c)
            Cell(c, row)->GetParent()->RemoveChild(Cell(c, row));
    }
    // Hands the finished table to the caller. The setters need table_ and must not be called after
    // this; Rows still answers.
    std::unique_ptr<TTagNode> Release() { return std::move(table_); }
    int Rows() const { return rows_; }

private:
    int cols_;
    int rows_;
    std::vector<TTagNode*> cells_;
    std::unique_ptr<TTagNode> table_;
};

void SetClass(TTagNode& node, const QString& cls)
{
    TCustomExport::AddAttribute(node, QStringLiteral("class"), cls);
}

std::unique_ptr<TTagNode> Image(const QString& src)
{
    auto img = TCustomExport::MakeHtmlNode(QStringLiteral("img"));
    TCustomExport::AddAttribute(*img, QStringLiteral("src"), src);
    TCustomExport::AddAttribute(*img, QStringLiteral("border"), QStringLiteral("0"));
    img->SetEmptyElement(true);
    return img;
}

} // namespace

void SaveGif(const QImage& source, const QString& fileName)
{
    // RGB32 gives every source the same pixel layout, so the colours can be compared as plain
    // numbers once the mask below has removed the top byte.
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    // A palette of the colours used, reduced until 256 are enough.
    QList<QRgb> palette;
    QHash<QRgb, int> index;
    for (int shift = 0; shift <= 4; ++shift) {
        palette.clear();
        index.clear();
        // Each round clears one more low bit of red, green and blue, which merges neighbouring
        // shades. With shift 2 the mask is 0xFCFCFC, so 0x12 and 0x13 both become 0x10; with shift
        // 0 the colours stay exact. An image of few colours therefore loses nothing.
        const QRgb keep = shift == 0 ? 0xFFFFFF : (0xFFFFFF & ~(((1u << shift) - 1) * 0x010101u));
        bool fits = true;
        for (int y = 0; y < image.height() && fits; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y) & keep;
                if (!index.contains(c)) {
                    // A 257th colour ends this round: the break leaves the row and fits ends the
                    // outer loop. The next round starts again with an empty palette.
                    if (palette.size() == 256) {
                        fits = false;
                        break;
                    }
                    index.insert(c, int(palette.size()));
                    palette << c;
                }
            }
        if (fits) {
            int error = 0;
            GifFileType* gif = EGifOpenFileName(QFile::encodeName(fileName).constData(), false, &error);
            if (!gif)
                throw EExportError(QStringLiteral("Cannot create file %1").arg(fileName));
            // A GIF colour table has a power of two as its size. Five colours need 3 bits and a
            // table of 8, whose three spare entries stay black; a single colour still gets 1 bit
            // and two entries.
            int bits = 1;
            while ((1 << bits) < palette.size())
                ++bits;
            std::vector<GifColorType> colors(size_t(1) << bits);
            for (qsizetype i = 0; i < palette.size(); ++i)
                colors[size_t(i)] = {GifByteType(qRed(palette[i])), GifByteType(qGreen(palette[i])), GifByteType(qBlue(palette[i]))};
            ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
            bool ok = EGifPutScreenDesc(gif, image.width(), image.height(), bits, 0, map) == GIF_OK &&
                      EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
            std::vector<GifPixelType> line(size_t(image.width()));
            for (int y = 0; y < image.height() && ok; ++y) {
                for (int x = 0; x < image.width(); ++x)
                    line[size_t(x)] = GifPixelType(index.value(image.pixel(x, y) & keep));
                ok = EGifPutLine(gif, line.data(), image.width()) == GIF_OK;
            }
            GifFreeMapObject(map);
            // The file is closed even when a write failed, so the handle is not lost, and a
            // failing close counts as a write error too. The exception comes after both clean-up
            // steps.
            if (EGifCloseFile(gif, &error) != GIF_OK)
                ok = false;
            if (!ok)
                throw EExportError(QStringLiteral("Cannot write file %1").arg(fileName));
            return;
        }
    }
}

// --- formatting ----------------------------------------------------------------------

TCustomExportTrusteeList::TCustomExportTrusteeList(QObject* owner) : TCustomExport(owner)
{
    ExportFormat = efHTML;
}

QString TCustomExportTrusteeList::RightsLetters(std::uint16_t rights, bool mask)
{
    // The result is eight characters long whatever the rights are, so a letter's position names
    // its right. 0x0041 gives "R    F  ". ExportHTML relies on these positions, and the blanks
    // keep the field from being empty when GetRows splits the row.
    QString letters;
    for (int i = 0; i < 8; ++i)
        letters += (rights & RightsBits[i]) && !(mask && i == 7) ? QChar::fromLatin1(::RightsLetters[i]) : QChar(u' ');
    return letters;
}

void TCustomExportTrusteeList::GetRows(TExportRows& rows)
{
    rows.clear();
    // Empty parts are skipped, which would move the later fields one place forward. CollectRows
    // must therefore put a blank wherever a kind or name is empty.
    for (const QString& text : CollectRows())
        rows.push_back(text.split(u'|', Qt::SkipEmptyParts));
}

void TCustomExportTrusteeList::FillData(const TExportRows& rows)
{
    // The fields are element name, text, level, image index and rights letters. A row with fewer
    // than five is passed over. A blank kind becomes "_" because an element needs a name, and the
    // single blank that stands for an empty text is turned back into an empty one.
    TTagNode& data = Data();
    rows_ = 0;
    QList<TTagNode*> chain; // the last element of each level
    for (const QStringList& fields : rows) {
        if (fields.size() < 5)
            continue;
        auto element = MakeHtmlNode(fields[0].trimmed().isEmpty() ? QStringLiteral("_") : fields[0]);
        element->SetText(fields[1] == QLatin1String(" ") ? QString() : fields[1]);
        AddAttribute(*element, QStringLiteral("rights"), fields[4]);
        element->SetData(fields[3].toInt());
        const int level = std::max(1, fields[2].toInt());
        TTagNode* parent = &data;
        // chain holds the path to the row added last, so a row of level n hangs below chain[n -
        // 2]. After levels 1, 2, 3 a row of level 2 goes below chain[0] and cuts the chain to two
        // entries. A level that jumps ahead is limited to one below the last row, and level 0 or
        // unreadable text counts as 1.
        const int depth = std::min(level - 1, int(chain.size()));
        if (depth > 0)
            parent = chain[depth - 1];
        TTagNode* added = parent->AddChild(std::move(element));
        chain.resize(depth);
        chain << added;
        ++rows_;
    }
}

bool TCustomExportTrusteeList::IsItem(const THierarchyNode& node) const
{
    return !node.Text().isEmpty();
}

void TCustomExportTrusteeList::Walk(
    const std::function<void(THierarchyNode& node, int level, int index, int parentIndex)>& visit)
{
    // Depth first, a parent before its children, which is the order of the rows in the list. The
    // children of Data() have level 1. A node without text is not visited, but the nodes below it
    // still are, at their own level.
    std::function<void(THierarchyNode&, int, int)> step = [&](THierarchyNode& parent, int level, int parentIndex) {
        for (int i = 0; i < parent.ChildCount(); ++i) {
            THierarchyNode& child = *parent.GetChild(i);
            if (IsItem(child))
                visit(child, level, i, parentIndex);
            step(child, level + 1, i);
        }
    };
    step(Data(), 1, Data().IndexInParent());
}

void TCustomExportTrusteeList::ExportCSV(QStringList& lines)
{
    Walk([&](THierarchyNode& node, int level, int index, int parentIndex) {
        // The handler gets a copy, so its change reaches the line but not the tree. The level is
        // shown by leading separators: a trustee ADMIN at level 2 gives ";ADMIN;R    F  ", with
        // the rights one column further right than at level 1.
        QString text = node.Text();
        if (OnCSVCellText)
            OnCSVCellText(parentIndex, index, text);
        // A name holding the separator, a quote or a line break is quoted.
        lines << QString(level - 1, u';') + CsvField(text, u';') + u';' +
                     node.Attributes().GetValue(QStringLiteral("rights"));
    });
}

void TCustomExportTrusteeList::ExportXML(QStringList& lines)
{
    Walk([&](THierarchyNode& node, int, int index, int parentIndex) {
        // For a folder or file the letters are an inheritance mask, so the attribute is renamed
        // from rights to mask. The change is made in the tree itself because WriteXml works from
        // the tree; the letters are copied before the attribute goes.
        if (IsFileImage(node.Data()) || IsFolderImage(node.Data())) {
            const QString letters = node.Attributes().GetValue(QStringLiteral("rights"));
            node.Attributes().Remove(QStringLiteral("rights"));
            AddAttribute(node, QStringLiteral("mask"), letters);
        }
        QString text = node.Text();
        if (OnXMLCellText)
            OnXMLCellText(parentIndex, index, text);
        node.SetText(text);
    });
    WriteXml(Data(), lines);
}

void TCustomExportTrusteeList::ExportHTML(QStringList& lines)
{
    const int first = HTMLColumnCaptions ? 1 : 0;
    // One column for the name and eight for the rights. Three rows with captions make a table of
    // 5: row 0 for the captions, rows 1 to 3 for the data, row 4 for the widths. rows_ also counts
    // rows without text, so the table is never too short for what Walk visits.
    THtmlTableTag table(9, rows_ + first + 1);
    table.SetCellPadding(3);
    table.SetCellSpacing(0);
    table.SetWidth(QStringLiteral("100%"));
    int row = first;
    Walk([&](THierarchyNode& node, int level, int index, int parentIndex) {
        Q_UNUSED(index);
        Q_UNUSED(parentIndex);
        const int image = node.Data();
        const bool item = IsFileImage(image) || IsFolderImage(image);
        QString text = node.Text();
        if (OnHTMLCellText)
            OnHTMLCellText(row, 0, text);
        auto div = MakeHtmlNode(QStringLiteral("div"));
        AddAttribute(*div, QStringLiteral("style"), QStringLiteral("margin-left: %1").arg(15 * level - 15));
        if (images_)
            div->AddChild(Image(QStringLiteral("img\\img%1.gif").arg(image, 2, 10, QChar(u'0'))));
        div->AddChild(MakeHtmlText(text));
        TTagNode* name = table.Cell(0, row);
        SetClass(*name, IsFileImage(image) ? QStringLiteral("File") : IsFolderImage(image) ? QStringLiteral("Folder") : QStringLiteral("Object"));
        name->AddChild(std::move(div));
        const QString letters = node.Attributes().GetValue(QStringLiteral("rights"));
        for (int pos = 1; pos <= 8; ++pos) {
            TTagNode* cell = table.Cell(pos, row);
            // The size is tested first, so a node without a rights attribute shows every right as
            // absent instead of reading past the string.
            const bool present = pos <= letters.size() && letters[pos - 1] != u' ';
            if (images_) {
                SetClass(*cell, QStringLiteral("ImgR"));
                // The last digit of the name picks one of the four looks drawn by ButtonsPicture:
                // 0 and 1 for a mask, 2 and 3 for a trustee, odd when the right is present. A
                // trustee with R links r03.gif, a folder without W r10.gif. The eighth place of a
                // mask links r70.gif, which is blank.
                const int look = (item ? 0 : 2) + (present ? 1 : 0);
                cell->AddChild(Image(QStringLiteral("img\\r%1%2.gif").arg(pos - 1).arg(look)));
            } else if (!(item && pos == 8)) {
                // Without pictures the letter is written for an absent right as well, so the class
                // alone tells present from absent and mask from trustee. The eighth cell of a
                // folder or file stays empty.
                SetClass(*cell, item ? (present ? QStringLiteral("RFY") : QStringLiteral("RFN"))
                                     : (present ? QStringLiteral("ROY") : QStringLiteral("RON")));
                cell->AddChild(MakeHtmlText(QString(QChar::fromLatin1(::RightsLetters[pos - 1]))));
            }
        }
        ++row;
    });
    // The spare last row holds nothing but the column widths. It keeps its nine cells even when
    // the caption row loses seven of its own to Span.
    const int last = table.Rows() - 1;
    for (int pos = 1; pos <= 8; ++pos)
        AddAttribute(*table.Cell(pos, last), QStringLiteral("width"), QStringLiteral("18"));
    if (HTMLColumnCaptions) {
        table.Cell(0, 0)->AddChild(MakeHtmlText(QStringLiteral("Object")));
        SetClass(*table.Cell(0, 0), QStringLiteral("ColCap"));
        TTagNode* rights = table.Cell(1, 0);
        rights->AddChild(MakeHtmlText(QStringLiteral("Rights/Inheritance Mask")));
        SetClass(*rights, QStringLiteral("ColCap"));
        table.Span(1, 0, 8);
    }
    WriteHtml(table.Release(), lines);
}

std::unique_ptr<TTagNode> TCustomExportTrusteeList::GetHTMLContent(std::unique_ptr<TTagNode> content)
{
    // Puts the list's table into a framed outer one: an optional row with the header text, then a
    // row with the content. AddChild returns the node it added, which lets a row and its cell be
    // made in one chain.
    auto outer = MakeHtmlNode(QStringLiteral("table"));
    AddAttribute(*outer, QStringLiteral("border"), QStringLiteral("1"));
    AddAttribute(*outer, QStringLiteral("cellspacing"), QStringLiteral("0"));
    AddAttribute(*outer, QStringLiteral("cellpadding"), QStringLiteral("3"));
    SetClass(*outer, QStringLiteral("BeautyTab"));
    if (!HTMLOptions.TableHeader.isEmpty()) {
        TTagNode* head = outer->AddChild(MakeHtmlNode(QStringLiteral("tr")))->AddChild(MakeHtmlNode(QStringLiteral("td")));
        SetClass(*head, QStringLiteral("TabHead"));
        head->AddChild(MakeHtmlText(HTMLOptions.TableHeader));
    }
    outer->AddChild(MakeHtmlNode(QStringLiteral("tr")))->AddChild(MakeHtmlNode(QStringLiteral("td")))->AddChild(std::move(content));
    return outer;
}

bool TCustomExportTrusteeList::SelectFile(QString& fileName, TExportDataFormat& format)
{
    // Noted before the call, since fileName is passed by reference and may come back filled.
    const bool preset = !fileName.isEmpty();
    const bool ok = AskTrusteeListExportFile(fileName, format, preview_, images_, true,
                                             qobject_cast<QWidget*>(parent()), OptionsKey);
    // A name set beforehand asks nothing: the pictures follow WithImages.
    if (preset)
        images_ = WithImages;
    return ok;
}

bool TCustomExportTrusteeList::Execute(QIODevice* stream)
{
    // An answer given in an earlier run must not carry over. images_ has to be settled before
    // ExportHTML runs, which chooses between picture links and letters by it.
    preview_ = false;
    images_ = false;
    if (!TCustomExport::Execute(stream))
        return false;
    // The pictures go into a folder beside the written file, so there is nothing more to do for a
    // stream or when no file was written.
    if (stream || WrittenFileName().isEmpty())
        return true;
    if (images_ && ExportFormat == efHTML) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QString folder = QFileInfo(WrittenFileName()).absolutePath() + QStringLiteral("/img/");
        // Override cursors are stacked, so the wait cursor must be taken off on the error path
        // too. The page itself is already written when a picture fails.
        try {
            QDir().mkpath(folder);
            SaveImages(folder);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    }
    // Opened last, so that the pictures are in place when the page is shown.
    if (preview_)
        ExecuteFile(this, WrittenFileName());
    return true;
}

// --- the list's export -----------------------------------------------------------------

TExportTrusteeList::TExportTrusteeList(QObject* owner) : TCustomExportTrusteeList(owner), buttons_(ButtonsPicture()) {}

QImage TExportTrusteeList::ButtonsPicture()
{
    // Eight columns at a step of 20 and four rows at a step of 21, each button 17 x 18: 7 * 20 +
    // 17 = 157 and 3 * 21 + 18 = 81. SaveRightsImages cuts with the same numbers, so change both
    // together.
    QImage picture(157, 81, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, Qt::white);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    // Rows: mask right filtered, mask right passing, trustee right absent,
    // trustee right granted; the eighth place of the mask rows is empty.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 8; ++i) {
            if (j < 2 && i == 7)
                continue;
            TRightButtonLook look;
            look.set = j % 2 == 1;
            look.alternate = j < 2;
            PaintRightButton(p, QRect(20 * i, 21 * j, 17, 18), QChar::fromLatin1(::RightsLetters[i]), look, palette,
                             font);
        }
    return picture;
}

void TExportTrusteeList::SaveRightsImages(const QString& folder)
{
    // i is the right and j the look, in the order ExportHTML puts them into the link.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            SaveGif(buttons_.copy(20 * i, 21 * j, 17, 18), folder + QStringLiteral("r%1%2.gif").arg(i).arg(j));
}

void TExportTrusteeList::SaveImages(const QString& folder)
{
    if (TrusteeList && TrusteeList->Images()) {
        // Every picture of the list's images, as the rows show them.
        const ImageList& images = *TrusteeList->Images();
        for (int index = 0; index < images.count(); ++index) {
            QImage picture(images.pictureSize(), QImage::Format_RGB32);
            picture.fill(Qt::white);
            QPainter p(&picture);
            p.drawPixmap(0, 0, images.pixmap(index));
            // The painter has to let go of the picture before SaveGif reads it. The number has at
            // least two digits, as in the link: index 5 is img05.gif.
            p.end();
            SaveGif(picture, folder + QStringLiteral("img%1.gif").arg(index, 2, 10, QChar(u'0')));
        }
        SaveRightsImages(folder);
        return;
    }
    // A list without pictures of its own: the style's folder and file, and
    // one picture for every kind of trustee it lists.
    QList<int> indexes{14, 15};
    // Folder and file are in the list from the start, and a kind met in several rows is written
    // once. A row without a picture index is left out.
    if (TrusteeList)
        for (int r = 0; r < TrusteeList->Count(); ++r)
            if (!indexes.contains(TrusteeList->ItemNode(r)->ImageIndex) && TrusteeList->ItemNode(r)->ImageIndex >= 0)
                indexes << TrusteeList->ItemNode(r)->ImageIndex;
    QStyle* style = QApplication::style();
    for (int index : indexes) {
        const QIcon icon = style->standardIcon(index == 14   ? QStyle::SP_DirIcon
                                               : index == 15 ? QStyle::SP_FileIcon
                                                             : QStyle::SP_ComputerIcon);
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter p(&picture);
        icon.paint(&p, picture.rect());
        p.end();
        SaveGif(picture, folder + QStringLiteral("img%1.gif").arg(index, 2, 10, QChar(u'0')));
    }
    SaveRightsImages(folder);
}

QStringList TExportTrusteeList::CollectRows()
{
    QStringList rows;
    if (!TrusteeList)
        return rows;
    for (int r = 0; r < TrusteeList->Count(); ++r) {
        const TListNode* node = TrusteeList->ItemNode(r);
        const bool trustee = node->Kind == tnkTrustee;
        QString kind = node->Kind == tnkFolder ? QStringLiteral("Folder")
                       : node->Kind == tnkFile ? QStringLiteral("File")
                                               : TrusteeList->ObjectClass(node->ObjectID);
        // The kind becomes an element name in FillData, where a blank cannot stand:
        // "Organizational Unit" goes out as "Organizational_Unit".
        kind.replace(u' ', u'_');
        if (kind.isEmpty())
            kind = QStringLiteral(" ");
        // Without the outline nothing above a folder or file tells where it is, so its whole path
        // is given instead of the bare name.
        QString name = TrusteeList->DisplayMode() == ttdIndent || trustee ? node->Name : TrusteeList->ItemPath(r);
        if (name.isEmpty())
            name = QStringLiteral(" ");
        // A trustee goes one level below the folder or file it belongs to. In the simple view that
        // makes levels 1 and 2; in the outlined view a trustee whose Level is 2 goes out as 3. The
        // picture index decides this, not Kind.
        int level = TrusteeList->DisplayMode() == ttdIndent ? node->Level : 1;
        if (!IsFileImage(node->ImageIndex) && !IsFolderImage(node->ImageIndex))
            ++level;
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(kind, name)
                    .arg(level)
                    .arg(node->ImageIndex)
                    .arg(RightsLetters(node->Rights, !trustee));
    }
    return rows;
}
