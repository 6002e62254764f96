#pragma once
// The window that shows one help file: its contents and index beside the
// topic view.
#include <QMainWindow>
#include <QTextBrowser>

#include <memory>

class ChmFile;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
struct SitemapEntry;

// The topic view: reads pages, pictures and style sheets from the help
// file ("chm:///start.htm").
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    HelpBrowser(const ChmFile& file, QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

    // The URL of a topic of the file ("start.htm#x" -> chm:///start.htm#x).
    static QUrl topicUrl(const QString& topic);

private:
    const ChmFile& m_file;
};

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HelpWindow(std::unique_ptr<ChmFile> file, QWidget* parent = nullptr);
    ~HelpWindow() override;

    const ChmFile& file() const { return *m_file; }

    // Shows a topic of the file ("start.htm", "/monitor.htm#trends");
    // false, and nothing changes, when the file has no such topic.
    bool showTopic(const QString& topic);
    // The topic shown ("/start.htm", with its fragment); empty before the
    // first.
    QString currentTopic() const;
    // The file's default topic, else the first of its contents.
    QString defaultTopic() const;

    void showContentsTab();
    // The index tab, with the first keyword that begins with the text
    // selected.
    void showIndexTab(const QString& keyword = QString());

    // Shows the window on top of the others.
    void present();

    // The number the viewer gave the window (HHelpA's result).
    qint32 number() const { return m_number; }
    void setNumber(qint32 number) { m_number = number; }

    HelpBrowser* browser() const { return m_browser; }
    QTreeWidget* contentsTree() const { return m_contents; }
    QListWidget* indexList() const { return m_indexList; }
    QTabWidget* navigation() const { return m_navigation; }

private:
    void buildContents();
    void buildIndex();
    void addContents(const QList<SitemapEntry>& entries, QTreeWidgetItem* parent);
    void followLink(const QUrl& link);
    void selectKeyword(const QString& text);
    void showSelectedKeyword();
    void syncContents(const QUrl& source);

    std::unique_ptr<ChmFile> m_file;
    HelpBrowser* m_browser = nullptr;
    QTabWidget* m_navigation = nullptr;
    QTreeWidget* m_contents = nullptr;
    QLineEdit* m_indexFilter = nullptr;
    QListWidget* m_indexList = nullptr;
    qint32 m_number = 0;
};
