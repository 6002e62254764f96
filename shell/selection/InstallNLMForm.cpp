/*
 * Builds a page that lets the user load the server agent or refuse it for this server, and carries
 * the choice out. The constructor creates the widgets and connects them; ShowPage selects a sheet
 * and PageChanged fills the header from the monitor's name and the sheet's tool tip. Continue
 * either installs through the shell or refreshes the server, and in both cases stores the refusal
 * flag on the monitor. The window and its monitor are looked up at each use, and a missing one is
 * skipped.
 */
#include "shell/selection/InstallNLMForm.h"

#include "shell/KLShell.h"
#include "foundation/KlMonitor.h"
#include "netware/NlmMgr.h"
#include "ui/BusyCursor.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

const char* const TInstallNLMForm::LibInfoText =
    "This module is needed to access local servers file and to gather some statistics (i.e. opened file). The "
    "module also performs various operations on server side (i.e.searching, scanning connections, file "
    "statistics). ";

namespace {

QPixmap Logo()
{
    QPixmap logo(48, 48);
    // A new pixmap has undefined contents, so it is cleared first; the corners outside the disc
    // stay transparent.
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 168, 0));
    painter.drawEllipse(QRectF(4, 4, 40, 40));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(18, 12, 6, 24));
    painter.drawPolygon(QPolygonF({QPointF(24, 24), QPointF(34, 12), QPointF(38, 14), QPointF(28, 25),
                                   QPointF(38, 36), QPointF(33, 37)}));
    return logo;
}

void Colour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A child widget does not paint its own background by default, so the palette colour alone
    // would not show.
    widget->setAutoFillBackground(true);
}

} // namespace

TInstallNLMForm::TInstallNLMForm(std::shared_ptr<IKLShell> shell, QWidget* parent)
    : QWidget(parent), shell_(std::move(shell))
{
    setObjectName(QStringLiteral("InstallNLMForm"));
    setMinimumSize(495, 370);
    setProperty("helpContext", 100069);
    auto* layout = new QVBoxLayout(this);
    // Without margins and spacing the coloured band and the header reach the window's edges and
    // touch each other.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("OrangeBand"));
    band->setFixedHeight(6);
    Colour(band, QColor(255, 168, 0));
    layout->addWidget(band);

    auto* headerPanel = new QWidget(this);
    headerPanel->setObjectName(QStringLiteral("HeaderPanel"));
    Colour(headerPanel, QColor(240, 240, 240));
    auto* headerLayout = new QHBoxLayout(headerPanel);
    logo_ = new QLabel(headerPanel);
    logo_->setObjectName(QStringLiteral("Logo"));
    headerLayout->addWidget(logo_);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Tovik Kalmora 7"), headerPanel);
    title->setObjectName(QStringLiteral("lbTitle"));
    QFont titleFont(QStringLiteral("Trebuchet MS"));
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    title->setFont(titleFont);
    titles->addWidget(title);
    header_ = new QLabel(headerPanel);
    header_->setObjectName(QStringLiteral("lbHeader"));
    titles->addWidget(header_);
    headerLayout->addLayout(titles, 1);
    layout->addWidget(headerPanel);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    // The stretch gives the pages all the spare height, while the band keeps its fixed 6 pixels.
    layout->addWidget(pages_, 1);
    installSheet_ = new QWidget(pages_);
    installSheet_->setObjectName(QStringLiteral("NLMInstallSheet"));
    installSheet_->setWindowTitle(QStringLiteral("Support NLMs"));
    // Also serves as the second part of the header text, which PageChanged takes from the current
    // sheet.
    installSheet_->setToolTip(QStringLiteral("Kalmora needs to install support module."));
    pages_->addWidget(installSheet_);

    auto* sheet = new QVBoxLayout(installSheet_);
    sheet->setContentsMargins(24, 16, 24, 16);
    auto* info = new QLabel(QString::fromLatin1(LibInfoText), installSheet_);
    info->setObjectName(QStringLiteral("lbLibInfo"));
    info->setWordWrap(true);
    sheet->addWidget(info);
    sheet->addSpacing(12);
    // The two radio buttons share installSheet_ as parent, which makes them exclusive: checking
    // one clears the other. A different parent for either would break that.
    load_ = new QRadioButton(QStringLiteral("Load KLAGENT.NLM"), installSheet_);
    load_->setObjectName(QStringLiteral("rbLoadKLAGENT"));
    sheet->addWidget(load_);
    autoexec_ = new QCheckBox(QStringLiteral("Add the module to AUTOEXEC.NCF"), installSheet_);
    autoexec_->setObjectName(QStringLiteral("cb_AddToAutoexec"));
    auto* indented = new QHBoxLayout;
    // Sets the box in under the radio button it belongs to; the note below gets the same 20
    // pixels.
    indented->addSpacing(20);
    indented->addWidget(autoexec_);
    sheet->addLayout(indented);
    never_ = new QRadioButton(QStringLiteral("Never load KLAGENT.NLM on this server"), installSheet_);
    never_->setObjectName(QStringLiteral("rbNeverLoadKLAgent"));
    sheet->addWidget(never_);
    auto* note = new QLabel(QStringLiteral("Select this option if don't like to load KLAGENT.NLM on this server so "
                                           "program will not be asking about it."),
                            installSheet_);
    note->setObjectName(QStringLiteral("lbNeverNote"));
    note->setWordWrap(true);
    auto* noteRow = new QHBoxLayout;
    noteRow->addSpacing(20);
    noteRow->addWidget(note, 1);
    sheet->addLayout(noteRow);
    sheet->addStretch(1);
    continue_ = new QPushButton(QStringLiteral("Continue..."), installSheet_);
    continue_->setObjectName(QStringLiteral("btnContinue"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(continue_);
    sheet->addLayout(buttons);

    const QFont textFont(QStringLiteral("Trebuchet MS"));
    info->setFont(textFont);
    header_->setFont(textFont);
    logo_->setPixmap(Logo());
    load_->setChecked(true);
    // Adding to AUTOEXEC.NCF makes sense only together with loading, so the box is disabled for
    // the other choice. Its tick is kept and comes back into use when loading is chosen again.
    connect(load_, &QRadioButton::toggled, this, [this](bool on) { autoexec_->setEnabled(on); });
    connect(continue_, &QPushButton::clicked, this, [this] { Continue(); });
    // Connected after the sheet was added, so the page becoming current during construction does
    // not reach PageChanged; the header stays empty until ShowPage.
    connect(pages_, &QStackedWidget::currentChanged, this, [this] { PageChanged(); });
}

void TInstallNLMForm::ShowPage(QWidget* sheet)
{
    pages_->setCurrentWidget(sheet);
    // setCurrentWidget emits no signal when the sheet is already current, as with the only sheet
    // made here, so the header is refreshed directly. After a real change this just writes the
    // same text again.
    PageChanged();
}

void TInstallNLMForm::PageChanged()
{
    QString server;
    // Without a window or a monitor the name stays empty and the header reads "Server: " followed
    // by the sheet's text.
    if (IKLShellExt* window = ShellExt(shell_.get()))
        if (const auto monitor = window->GetMonitor())
            server = monitor->GetName();
    const QWidget* sheet = pages_->currentWidget();
    header_->setText(QStringLiteral("Server: ") + server + QLatin1Char('\r') + (sheet ? sheet->toolTip() : QString()));
}

void TInstallNLMForm::Continue()
{
    // Read once and captured by value, so the stored flag matches the action taken even if the
    // buttons change while the work runs.
    const bool never = never_->isChecked();
    // Looks the monitor up when called, after the install or refresh, and keeps no pointer across
    // that work. It writes false as well, so choosing to load clears an earlier refusal.
    const auto writeSetting = [this, never] {
        if (IKLShellExt* window = ShellExt(shell_.get()))
            if (const auto monitor = window->GetMonitor())
                monitor->SetNoAgent(never);
    };
    try {
        if (!never) {
            BusyCursor busy;
            // A guard whose destructor removes the callback on leaving the block, also when the
            // install throws. Otherwise the manager would go on answering later questions with
            // yes.
            struct Callback {
                Callback()
                {
                    // Agrees to each confirmation the manager asks for, since the user has already
                    // decided on this page.
                    NlmMgr().SetConfirmCallback([](TNlmMgr&, const QString&, bool& proceed) { proceed = true; });
                    NlmMgr().SetConfirmDependencies(true);
                }
                ~Callback() { NlmMgr().SetConfirmCallback(nullptr); }
            } callback;
            if (shell_)
                shell_->InstallAgent(autoexec_->isChecked());
        } else if (IKLShellExt* window = ShellExt(shell_.get())) {
            // Nothing is loaded for a refusal; the server is only refreshed.
            window->RefreshServer();
        }
    } catch (...) {
        // The choice is stored even when the install or refresh fails, and the bare throw passes
        // the original exception on to the caller.
        writeSetting();
        throw;
    }
    // Stands outside the try block, so an exception from storing the flag does not lead to a
    // second attempt in the handler.
    writeSetting();
}
