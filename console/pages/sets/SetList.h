#pragma once
// The list of the SET parameters page: one row per parameter (its name in
// the first column, its shown value in the second), drawn by the list
// itself, with an editor opened in place over the value column.
//
// An edit is accepted only by Enter (or by choosing an entry of a closed
// drop-down list); every other way out (Esc, the editor losing the focus,
// scrolling, resizing) closes it with nothing accepted.
#include "netware/Connections.h"
#include "netware/setparams/SetCmd.h"

#include <QColor>
#include <QListWidget>
#include <QPointer>

#include <functional>
#include <memory>

class QHeaderView;
class QLineEdit;

// How a parameter's value is edited in place.
enum class TSetEditKind { OnOff, Ellipsis, Values, Spin, Edit };

class TSetList : public QListWidget {
    Q_OBJECT
public:
    explicit TSetList(QWidget* parent = nullptr);
    ~TSetList() override;

    // Reads the category ("" for all) of the server.
    void LoadParameters(ConnRef ref, const QString& category, bool includeHidden);
    void ClearItems();
    // Rows from a list already read (tests, the page's reload).
    void SetParameters(const TCmdList& list);

    int Count() const { return count(); }
    TSetCmd* Cmd(int row) const;
    // The row's parameter becomes a copy of cmd.
    void ReplaceCmd(int row, const TSetCmd& cmd);
    int RowOfName(const QString& name) const;

    static TSetEditKind EditKind(const TSetCmd& cmd);
    // The value column's text: the allowed value beginning with the value
    // text when the help has one, else the value text.
    QString GetDisplayValue(int row) const;

    // Opens the editor on the selected row, or closes the open one (as not
    // accepted).
    void SetEditing(bool start);
    // Closes the open editor as Enter does.
    void AcceptEdit();
    bool IsEditing() const { return editor_; }
    int EditRow() const { return editRow_; }
    QWidget* Editor() const { return editor_; }
    bool Accepted() const { return accepted_; }
    QString AcceptedText() const { return acceptedText_; }

    // The header whose first section is the name column (optional).
    void SetHeader(QHeaderView* header);
    void SetNameColumnWidth(int width);
    int NameColumnWidth() const;

    // Drop-down editors open their list at once (off in tests).
    bool OpenDropDowns = true;
    // The colour of a parameter's name (blue in AUTOEXEC.NCF, green in
    // STARTUP.NCF); invalid: the list's text colour.
    std::function<QColor(const TSetCmd&)> NameColor;

Q_SIGNALS:
    void Editing(QWidget* editor);
    void Edited(QWidget* editor);
    void EllipsisButton();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    friend class TSetRowDelegate;
    QRect ValueRect(int row) const;
    QWidget* MakeEditor(const TSetCmd& cmd);
    QString EditorText() const;
    void CloseEditor(bool accept);

    std::vector<std::shared_ptr<TSetCmd>> cmds_;
    QPointer<QWidget> editor_;
    int editRow_ = -1;
    bool accepted_ = false;
    QString acceptedText_;
    bool closing_ = false;
    // The Enter that accepted an edit must not open the editor again when
    // its key comes up over the list.
    bool swallowRelease_ = false;
    QPointer<QHeaderView> header_;
    int nameWidth_ = 456;
};
