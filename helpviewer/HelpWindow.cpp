/*
 * Shows one help file: a topic browser beside a contents tree and a keyword list, both filled once
 * from the file's sitemaps by the constructor. Tree and list items carry their topic in
 * Qt::UserRole, and choosing one passes it to showTopic, which checks the file and sets the
 * browser's source. The browser then asks loadResource for the page and its pictures, and these
 * are read from the same ChmFile. Each change of source comes back through syncContents, which
 * moves the tree's selection, so links, Back and Forward keep the tree in step as well.
 */
#include "helpviewer/HelpWindow.h"

#include "helpviewer/chm/ChmError.h"
#include "helpviewer/chm/ChmFile.h"
#include "helpviewer/chm/Sitemap.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kScheme = QStringLiteral("chm");

// The part of a link after "::" names a topic ("ms-its:x.chm::/a.htm").
QString topicOfLink(const QUrl& link)
{
    const QString text = link.toString();
    const qsizetype colons = text.indexOf(QStringLiteral("::"));
    return colons >= 0 ? text.mid(colons + 2) : QString();
}

QList<SitemapEntry> readSitemap(const ChmFile& file, const QString& name)
{
    // A file without contents or index is normal; it gives an empty list, and the tab stays empty.
    if (name.isEmpty() || !file.contains(name))
        return {};
    try {
        return parseSitemap(chm::decodeHelpText(file.read(name)));
    } catch (const ChmError&) {
        return {};   // a window without contents still shows its topics
    }
}

} // namespace

HelpBrowser::HelpBrowser(const ChmFile& file, QWidget* parent) : QTextBrowser(parent), m_file(file)
{
    // The browser only reports clicks through anchorClicked; HelpWindow::followLink decides where
    // they lead.
    setOpenLinks(false);
}

QUrl HelpBrowser::topicUrl(const QString& topic)
{
    const QString name = ChmFile::normalName(topic);
    QUrl url;
    url.setScheme(kScheme);
    url.setPath(name);
    // "/monitor.htm#trends" gives the path "/monitor.htm" and the fragment "trends". The search
    // skips the "#" of names such as "/#SYSTEM", where it belongs to the name.
    const qsizetype hash = topic.indexOf(u'#', topic.startsWith(QStringLiteral("/#")) ? 2 : 0);
    if (hash > 0)
        url.setFragment(topic.mid(hash + 1));
    return url;
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // Pictures and style sheets are named relative to their page. A name that ends up with another
    // scheme, such as an http picture, yields nothing, so pages draw on the help file alone.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() != kScheme)
        return {};
    const QString path = url.path();
    try {
        if (m_file.contains(path))
            return m_file.read(path);
    } catch (const ChmError& error) {
        // Only a page gets an error text in its place; a picture or style sheet that fails is left
        // out. The text is escaped because it can hold names that would otherwise be read as
        // markup.
        if (type == QTextDocument::HtmlResource)
            return QStringLiteral("<html><body><h3>This topic cannot be read</h3><p>%1</p></body></html>")
                .arg(QString::fromStdString(error.what()).toHtmlEscaped());
        return {};
    }
    if (type == QTextDocument::HtmlResource)
        return QStringLiteral("<html><body><h3>This topic is not in the help file</h3><p>%1</p></body></html>")
            .arg(path.toHtmlEscaped());
    return {};
}

HelpWindow::HelpWindow(std::unique_ptr<ChmFile> file, QWidget* parent) : QMainWindow(parent), m_file(std::move(file))
{
    const QString title = m_file->systemInfo().title;
    setWindowTitle(title.isEmpty() ? QFileInfo(m_file->path()).completeBaseName() : title);
    setAttribute(Qt::WA_DeleteOnClose);
    // A help window shown by a program itself never keeps it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(860, 600);

    // The browser keeps a reference to the file, not a copy, so m_file has to be set first.
    m_browser = new HelpBrowser(*m_file);
    m_browser->setObjectName(QStringLiteral("topicView"));
    m_navigation = new QTabWidget;
    m_navigation->setObjectName(QStringLiteral("navigation"));

    m_contents = new QTreeWidget;
    m_contents->setHeaderHidden(true);
    m_contents->setObjectName(QStringLiteral("contents"));
    m_navigation->addTab(m_contents, tr("Contents"));

    auto* indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* label = new QLabel(tr("Type in the &keyword to find:"));
    m_indexFilter = new QLineEdit;
    label->setBuddy(m_indexFilter);
    m_indexList = new QListWidget;
    m_indexList->setObjectName(QStringLiteral("index"));
    auto* display = new QPushButton(tr("&Display"));
    indexLayout->addWidget(label);
    indexLayout->addWidget(m_indexFilter);
    indexLayout->addWidget(m_indexList);
    indexLayout->addWidget(display, 0, Qt::AlignRight);
    m_navigation->addTab(indexPage, tr("Index"));

    auto* splitter = new QSplitter;
    splitter->addWidget(m_navigation);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 620});
    setCentralWidget(splitter);

    QToolBar* tools = addToolBar(tr("Navigation"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QAction* back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("Back"), m_browser, &QTextBrowser::backward);
    QAction* forward = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("Forward"), m_browser, &QTextBrowser::forward);
    tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), tr("Home"), this, [this] { showTopic(defaultTopic()); });
    // A new browser has no history; from here on its own signals switch the two buttons.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::syncContents);
    connect(m_contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString local = item->data(0, Qt::UserRole).toString();
        if (!local.isEmpty())
            showTopic(local);
    });
    // The keyboard can activate an item without a click, so it needs its own connection.
    connect(m_contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QString local = item->data(0, Qt::UserRole).toString();
        if (!local.isEmpty())
            showTopic(local);
    });
    connect(m_indexFilter, &QLineEdit::textEdited, this, &HelpWindow::selectKeyword);
    connect(m_indexFilter, &QLineEdit::returnPressed, this, &HelpWindow::showSelectedKeyword);
    connect(m_indexList, &QListWidget::itemActivated, this, &HelpWindow::showSelectedKeyword);
    connect(display, &QPushButton::clicked, this, &HelpWindow::showSelectedKeyword);

    buildContents();
    buildIndex();
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::buildContents()
{
    addContents(readSitemap(*m_file, m_file->systemInfo().contentsFile), nullptr);
    m_contents->expandAll();
}

void HelpWindow::addContents(const QList<SitemapEntry>& entries, QTreeWidgetItem* parent)
{
    for (const SitemapEntry& entry : entries) {
        // An item attaches itself to the parent it is built with, and without one to the tree as a
        // top-level item; the tree owns it either way. The recursion keeps the sitemap's order,
        // which defaultTopic relies on to find the first topic.
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_contents);
        item->setText(0, entry.name.isEmpty() ? entry.local : entry.name);
        item->setData(0, Qt::UserRole, entry.local);
        item->setIcon(0, style()->standardIcon(entry.children.isEmpty() ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
        addContents(entry.children, item);
    }
}

void HelpWindow::buildIndex()
{
    // Sub-keywords follow their keyword, indented.
    std::function<void(const QList<SitemapEntry>&, int)> add = [&](const QList<SitemapEntry>& entries, int depth) {
        for (const SitemapEntry& entry : entries) {
            // A keyword at depth 2 gets eight blanks in front. They are part of the item's text,
            // so selectKeyword trims before it compares. The helper is a std::function because it
            // calls itself by name.
            auto* item = new QListWidgetItem(QString(depth * 4, u' ') + entry.name, m_indexList);
            item->setData(Qt::UserRole, entry.local);
            add(entry.children, depth + 1);
        }
    };
    add(readSitemap(*m_file, m_file->systemInfo().indexFile), 0);
}

bool HelpWindow::showTopic(const QString& topic)
{
    // The lookup ignores a fragment, so "/monitor.htm#trends" is accepted as soon as the file has
    // "/monitor.htm".
    if (topic.isEmpty() || !m_file->contains(topic))
        return false;
    // Naming the type keeps Qt from choosing one by the file extension, and tells loadResource
    // that a page is wanted.
    m_browser->setSource(HelpBrowser::topicUrl(topic), QTextDocument::HtmlResource);
    return true;
}

QString HelpWindow::currentTopic() const
{
    const QUrl source = m_browser->source();
    if (source.isEmpty())
        return {};
    // The result has the form showTopic takes, so HHelpA can pass it back to show the same topic
    // again.
    return source.hasFragment() ? source.path() + u'#' + source.fragment() : source.path();
}

QString HelpWindow::defaultTopic() const
{
    // The file may name a default topic it does not hold, so the name is checked before use. When
    // the contents offer none either, the result is empty and showTopic refuses it.
    const QString topic = m_file->systemInfo().defaultTopic;
    if (!topic.isEmpty() && m_file->contains(topic))
        return topic;
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        const QString local = (*it)->data(0, Qt::UserRole).toString();
        if (!local.isEmpty() && m_file->contains(local))
            return local;
    }
    return {};
}

void HelpWindow::showContentsTab()
{
    // Tab numbers follow the addTab order in the constructor: 0 is the contents, 1 the index.
    m_navigation->setCurrentIndex(0);
}

void HelpWindow::showIndexTab(const QString& keyword)
{
    m_navigation->setCurrentIndex(1);
    m_indexFilter->setText(keyword);
    // The filter reports textEdited only for typing, not for setText, so the keyword has to be
    // selected by hand here.
    selectKeyword(keyword);
    m_indexFilter->setFocus();
}

void HelpWindow::present()
{
    show();
    raise();
    activateWindow();
}

void HelpWindow::followLink(const QUrl& link)
{
    const QString scheme = link.scheme().toLower();
    if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https") || scheme == QStringLiteral("mailto")) {
        QDesktopServices::openUrl(link);
        return;
    }
    // This has to come before the scheme test below: "ms-its:x.chm::/a.htm" yields "/a.htm" here,
    // but its scheme would be turned away there.
    const QString topic = topicOfLink(link);
    if (!topic.isEmpty()) {
        showTopic(topic);
        return;
    }
    // On "chm:/dir/a.htm" the link "b.htm" becomes "chm:/dir/b.htm". Unlike showTopic, this does
    // not look the page up first; a missing one brings up the error page of loadResource. Links
    // with other schemes do nothing.
    const QUrl target = link.isRelative() ? m_browser->source().resolved(link) : link;
    if (target.scheme() == kScheme)
        m_browser->setSource(target, QTextDocument::HtmlResource);
}

void HelpWindow::selectKeyword(const QString& text)
{
    const QString wanted = text.trimmed();
    // Every row begins with an empty text, so without this, clearing the filter would jump to the
    // first row.
    if (wanted.isEmpty())
        return;
    for (int row = 0; row < m_indexList->count(); ++row) {
        QListWidgetItem* item = m_indexList->item(row);
        if (item->text().trimmed().startsWith(wanted, Qt::CaseInsensitive)) {
            m_indexList->setCurrentItem(item);
            m_indexList->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void HelpWindow::showSelectedKeyword()
{
    if (QListWidgetItem* item = m_indexList->currentItem())
        showTopic(item->data(Qt::UserRole).toString());
}

void HelpWindow::syncContents(const QUrl& source)
{
    // The browser's source() still names the previous topic here.
    const QString shown = source.path();
    // Both sides are compared without a fragment: for an entry "monitor.htm#trends" the name is
    // "/monitor.htm". When several entries point into one page, the first in tree order is
    // selected; when none does, the selection stays as it was.
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        const QString local = (*it)->data(0, Qt::UserRole).toString();
        if (!local.isEmpty() && ChmFile::normalName(local).compare(shown, Qt::CaseInsensitive) == 0) {
            // Keeps whoever listens to the tree from taking this selection for the user's own.
            const QSignalBlocker blocker(m_contents);
            m_contents->setCurrentItem(*it);
            return;
        }
    }
}
