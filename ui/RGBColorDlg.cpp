/*
 * Edits a colour as three channel values that can be changed by typing, by arrow buttons or by a
 * scroll bar. Every change ends in SetChannel, which clamps and stores the value, brings the edit
 * and scroll bar in line and repaints the new swatch. Typed text reaches it through TakeEdit on
 * Return, on a focus change, before a step and on OK; until then values_ and the edit may differ.
 * The counter updating_ keeps the signals sent by these updates from starting another round.
 */
#include "ui/RGBColorDlg.h"

#include "ui/PaintBox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kChannelNames[3] = {"Red", "Green", "Blue"};

// A pair of arrow buttons stepping the value of the edit beside it.
QWidget* MakeUpDown(QWidget* parent, const QString& name, const std::function<void(int)>& step)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const int delta : {1, -1}) {
        auto* button = new QToolButton(box);
        button->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setObjectName(name + (delta > 0 ? QStringLiteral("Up") : QStringLiteral("Down")));
        button->setFixedSize(16, 11);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        // step is copied into the connection, as the caller's function object may be a temporary.
        QObject::connect(button, &QToolButton::clicked, box, [step, delta] { step(delta); });
        layout->addWidget(button);
    }
    return box;
}

// The light lines come last and so own the shared corners at bottom left and top right; dark above
// and light below give the pressed-in look.
void DrawSunkenFrame(QPainter& painter, const QRect& r, const QPalette& palette)
{
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

// The text "300" becomes "255", "007" becomes "7", and empty text, which fails to parse, becomes
// "0".
int ClampEdit(QLineEdit& edit)
{
    bool ok = false;
    const qlonglong number = edit.text().trimmed().toLongLong(&ok);
    const int value = ok ? int(std::clamp<qlonglong>(number, 0, 255)) : 0;
    const QString text = QString::number(value);
    // setText moves the cursor to the end, so matching text is left alone.
    if (edit.text() != text)
        edit.setText(text);
    return value;
}

TRGBColorDlg::TRGBColorDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Color"));
    auto* layout = new QGridLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto swatch = [this](const QString& name, const QString& caption, bool current, int column, QGridLayout* grid) {
        auto* box = new TPaintBox(this);
        box->setObjectName(name);
        box->setFixedSize(80, 36);
        // Runs at paint time and reads the colours then, so update() on the box is enough to show
        // a change.
        box->OnPaint = [this, box, current](QPainter& painter) {
            const QRect r = box->rect();
            painter.fillRect(r.adjusted(1, 1, -1, -1), RgbValueColor(current ? initial_ : GetColorRGB()));
            DrawSunkenFrame(painter, r, box->palette());
        };
        grid->addWidget(new QLabel(caption, this), 0, column, Qt::AlignHCenter);
        grid->addWidget(box, 1, column, Qt::AlignHCenter);
        return box;
    };
    auto* swatches = new QGridLayout;
    newColor_ = swatch(QStringLiteral("pbxNew"), QStringLiteral("New Color"), false, 0, swatches);
    oldColor_ = swatch(QStringLiteral("pbxOld"), QStringLiteral("Current Color"), true, 1, swatches);
    layout->addLayout(swatches, 0, 0, 1, 5);

    // The pattern keeps out signs and letters, but empty text and numbers above 255 still pass;
    // ClampEdit deals with those.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (int c = 0; c < 3; ++c) {
        const auto channel = TChannel(c);
        const QString name = QString::fromLatin1(kChannelNames[c]);
        layout->addWidget(new QLabel(name, this), c + 1, 0);

        auto* bar = new TPaintBox(this);
        bar->setObjectName(QStringLiteral("pb") + name);
        bar->setFixedSize(260, 16);
        bar->OnPaint = [bar, c](QPainter& painter) {
            // 256 one-pixel lines of the channel's pure colour, x = 2 to 257.
            for (int i = 0; i < 256; ++i) {
                painter.setPen(QColor(c == 0 ? i : 0, c == 1 ? i : 0, c == 2 ? i : 0));
                // Two pixels stay free on each side for the frame: the width of 260 holds 2 + 256
                // + 2, and the height of 16 gives y = 2 to 13.
                painter.drawLine(2 + i, 2, 2 + i, bar->height() - 3);
            }
            DrawSunkenFrame(painter, bar->rect(), bar->palette());
        };
        bars_[c] = bar;
        layout->addWidget(bar, c + 1, 1);

        auto* edit = new QLineEdit(QStringLiteral("0"), this);
        edit->setObjectName(QStringLiteral("ed") + name);
        edit->setValidator(digits);
        edit->setFixedWidth(40);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::returnPressed, this, [this, channel] { TakeEdit(channel); });
        edits_[c] = edit;
        layout->addWidget(edit, c + 1, 2);
        layout->addWidget(MakeUpDown(this, QStringLiteral("ud") + name, [this, channel](int d) { Step(channel, d); }),
                          c + 1, 3);

        auto* scroll = new QScrollBar(Qt::Horizontal, this);
        scroll->setObjectName(QStringLiteral("sb") + name);
        scroll->setRange(0, 255);
        scroll->setFixedWidth(120);
        connect(scroll, &QScrollBar::valueChanged, this, [this, channel](int value) {
            // SetChannel moves this scroll bar itself; without the check, that would also pull the
            // focus to the edit.
            if (updating_ > 0 || value < 0 || value > 255)
                return;
            SetChannel(channel, value);
            edits_[channel]->setFocus();
            edits_[channel]->selectAll();
        });
        scrollBars_[c] = scroll;
        layout->addWidget(scroll, c + 1, 4);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Text typed but not yet taken over is read here, before the dialog closes.
        for (int c = 0; c < 3; ++c)
            TakeEdit(TChannel(c));
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 4, 0, 1, 5);
}

void TRGBColorDlg::SetColorRGB(TRgbValue color)
{
    // Bits above the lower 24 are dropped; 0x123456 gives red 18, green 52 and blue 86.
    initial_ = color & 0xFFFFFF;
    SetChannel(chRed, int((color >> 16) & 0xFF));
    SetChannel(chGreen, int((color >> 8) & 0xFF));
    SetChannel(chBlue, int(color & 0xFF));
    // SetChannel repaints the new swatch but not this one.
    oldColor_->update();
}

TRgbValue TRGBColorDlg::GetColorRGB() const
{
    return (TRgbValue(values_[chRed]) << 16) + (TRgbValue(values_[chGreen]) << 8) + TRgbValue(values_[chBlue]);
}

void TRGBColorDlg::SetChannel(TChannel channel, int value)
{
    value = std::clamp(value, 0, 255);
    values_[channel] = value;
    // A counter rather than a flag, so nested calls keep the guard up until the outermost one
    // ends.
    ++updating_;
    const QString text = QString::number(value);
    if (edits_[channel]->text() != text)
        edits_[channel]->setText(text);
    scrollBars_[channel]->setValue(value);
    --updating_;
    newColor_->update();
}

void TRGBColorDlg::TakeEdit(TChannel channel)
{
    if (updating_ > 0)
        return;
    SetChannel(channel, ClampEdit(*edits_[channel]));
}

void TRGBColorDlg::Step(TChannel channel, int delta)
{
    // Takes pending typing first: with 12 typed, a step up gives 13. At 255 it stays at 255
    // through the clamp in SetChannel.
    TakeEdit(channel);
    SetChannel(channel, values_[channel] + delta);
    edits_[channel]->setFocus();
    edits_[channel]->selectAll();
}

bool TRGBColorDlg::eventFilter(QObject* watched, QEvent* event)
{
    for (int c = 0; c < 3; ++c) {
        if (watched != edits_[c])
            continue;
        // The text is normalised before the edit itself sees the focus event, which the base call
        // then lets through.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            TakeEdit(TChannel(c));
        break;
    }
    return QDialog::eventFilter(watched, event);
}
