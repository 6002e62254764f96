/*
 * Turns the worst kind and the messages of one operation into a modal notice or question and
 * brings back a yes or no. ShowOperationFailure builds the dialog on the stack, has Fill set the
 * sentence, the visible buttons and one list item per message, then runs it and reads the answer
 * from accept or reject. The list starts hidden and ToggleDetails shows it. Its rows are drawn by
 * LineDelegate from the item roles that Fill writes, so the two must agree on what each role
 * holds.
 */
#include "trendviewer/OperationFailureDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Numbered above Qt::UserRole so that they do not collide with the roles Qt itself reads, such as
// the DisplayRole that Fill also sets.
enum Roles { SourceRole = Qt::UserRole + 1, TextRole, KindRole };
constexpr int ImageSize = 16;

// Critical and both error kinds share one picture; okNoMessage, okStep, okNotice and unknown
// numbers get the information picture.
QIcon KindIcon(quint8 kind)
{
    QStyle* style = QApplication::style();
    switch (kind) {
    case okCritical:
    case okError:
    case okError2:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case okWarning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    default:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
}

} // namespace

QString OperationFailureText(const QString& name, quint8 worstKind, bool askContinue)
{
    QString text;
    switch (worstKind) {
    case okCritical:
        text = QStringLiteral("Cannot finish \"%1\". See details below for more information. Application will be "
                              "terminated")
                   .arg(name);
        break;
    case okError:
    case okError2:
        text = QStringLiteral("\"%1\" reported errors. See details below for more information.").arg(name);
        break;
    case okWarning:
        text = QStringLiteral("\"%1\" finished with warnings. See details below for more information.").arg(name);
        break;
    default:
        text = QStringLiteral("\"%1\" succeeded").arg(name);
    }
    // The carriage return marks where the question starts a new line; Fill turns it into a line
    // feed for the label.
    if (askContinue)
        text += QStringLiteral("\rDo you want to continue?");
    return text;
}

// A line: the header (source and kind name, one line) beside the status
// picture, the text wrapped below it.
class TOperationFailureDialog::LineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A margin of 2, the picture's 16 and a gap of 4 put the text at 22 pixels. sizeHint and paint
    // share this value so that both wrap alike.
    static int TextLeft() { return 2 + ImageSize + 4; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A row 300 pixels wide leaves 300 - 22 - 2 = 276 for the text. The floor of 40 keeps the
        // width positive while the rectangle is narrow or still empty.
        const int width = qMax(40, option.rect.width() - TextLeft() - 2);
        const QFontMetrics metrics(option.font);
        // The header must hold both a line of the font and the picture: with a font 14 pixels high
        // it is max(18, 20) = 20. paint repeats this formula, and changing only one of them would
        // cut off or misplace the text.
        const int header = qMax(metrics.height() + 4, ImageSize + 4);
        // The very tall rectangle leaves the height open, so the result is the full height of the
        // wrapped text.
        const QRect text = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                                index.data(TextRole).toString());
        return QSize(width, header + text.height() + 2);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->fillRect(option.rect, option.palette.base());
        const QFontMetrics metrics(option.font);
        const int header = qMax(metrics.height() + 4, ImageSize + 4);
        const quint8 kind = quint8(index.data(KindRole).toInt());
        const QRect band(option.rect.left(), option.rect.top(), option.rect.width(), header);
        KindIcon(kind).paint(painter, QRect(band.left() + 2, band.top() + (header - ImageSize) / 2, ImageSize,
                                            ImageSize));
        const int left = band.left() + TextLeft();
        // The two-argument arg fills both places in one pass, so a "%2" inside a source name stays
        // as it is.
        const QString title = QStringLiteral("%1 %2").arg(index.data(SourceRole).toString(), OperationKindName(kind));
        painter->setPen(option.palette.text().color());
        painter->drawText(QRect(left, band.top(), band.right() - left, header), Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(title, Qt::ElideRight, band.right() - left));
        // QRect::bottom() is top + height - 1, hence the + 1: a header of 20 at top 0 ends at 19
        // and the text begins at 20. In a row 36 high it gets 35 - 19 = 16 pixels.
        painter->drawText(QRect(left, band.bottom() + 1, band.right() - left, option.rect.bottom() - band.bottom()),
                          Qt::TextWordWrap, index.data(TextRole).toString());
        painter->restore();
    }
};

TOperationFailureDialog::TOperationFailureDialog(QWidget* parent)
    : QDialog(parent), lblInformation_(new QLabel(this)), btnDetails_(new QPushButton(QStringLiteral("Show Details"), this)),
      btnYes_(new QPushButton(QStringLiteral("Yes"), this)), btnNo_(new QPushButton(QStringLiteral("No"), this)),
      btnClose_(new QPushButton(QStringLiteral("Close"), this)), list_(new QListWidget(this))
{
    setWindowTitle(QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Error")
                                                                    : QApplication::applicationDisplayName());
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setMinimumSize(380, 160);
    resize(375, 133);

    auto* picture = new QLabel(this);
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);
    lblInformation_->setWordWrap(true);
    lblInformation_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    btnYes_->setDefault(true);
    connect(btnYes_, &QPushButton::clicked, this, &QDialog::accept);
    // No, Close and the Escape key all end in reject, so the caller sees the same negative answer
    // for each.
    connect(btnNo_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDetails_, &QPushButton::clicked, this, &TOperationFailureDialog::ToggleDetails);

    // setItemDelegate does not take ownership; the list as parent deletes the delegate.
    list_->setItemDelegate(new LineDelegate(list_));
    list_->setWordWrap(true);
    // A long message can make a row taller than the list, and scrolling by whole rows would jump
    // over parts of it.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setMinimumHeight(150);
    list_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnDetails_);
    buttons->addWidget(btnYes_);
    buttons->addWidget(btnNo_);
    buttons->addWidget(btnClose_);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(lblInformation_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    layout->addWidget(list_, 3);
}

void TOperationFailureDialog::Fill(const QString& name, quint8 worstKind,
                                   const std::vector<TOperationMessage>& messages, bool askContinue)
{
    lblInformation_->setText(OperationFailureText(name, worstKind, askContinue).replace(QLatin1Char('\r'),
                                                                                        QLatin1Char('\n')));
    // A critical report only closes: the program ends after it.
    const bool ask = askContinue && worstKind != okCritical;
    // Either Close stands alone or Yes and No do, and the default button follows. A warning with
    // askContinue makes Yes the default, so Enter goes on; okCritical shows Close even with
    // askContinue.
    btnClose_->setVisible(!ask);
    btnYes_->setVisible(ask);
    btnNo_->setVisible(ask);
    btnClose_->setDefault(!ask);
    btnYes_->setDefault(ask);
    list_->clear();
    for (const TOperationMessage& message : messages) {
        // The constructor appends the item to the list, which owns it; the clear above deletes
        // those of an earlier Fill.
        auto* item = new QListWidgetItem(list_);
        item->setData(SourceRole, message.source);
        item->setData(TextRole, message.text);
        item->setData(KindRole, int(message.kind));
        // The delegate paints from the roles above; this one-line form is what the item's text()
        // returns.
        item->setData(Qt::DisplayRole, QStringLiteral("%1 %2: %3")
                                           .arg(message.source, OperationKindName(message.kind), message.text));
    }
}

void TOperationFailureDialog::ToggleDetails()
{
    detailsShown_ = !detailsShown_;
    list_->setVisible(detailsShown_);
    btnDetails_->setText(detailsShown_ ? QStringLiteral("Hide Details") : QStringLiteral("Show Details"));
    // Fits the window to the widgets now visible, so it grows with the list and shrinks again
    // without it.
    adjustSize();
}

bool ShowOperationFailure(const QString& name, quint8 worstKind, const std::vector<TOperationMessage>& messages,
                          bool askContinue)
{
    if (worstKind == okNoMessage)
        return true;
    TOperationFailureDialog dialog(QApplication::activeWindow());
    dialog.Fill(name, worstKind, messages, askContinue);
    const bool yes = dialog.exec() == QDialog::Accepted;
    // Without a question the result is false even for a warning; Finish in the operation log
    // ignores it in that case.
    return askContinue ? yes : false;
}
