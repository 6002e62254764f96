#pragma once
// An editable combo box that completes the typed text from its own items:
// typing "se" over the items "Server1" and "Setup" gives "server1" with
// "rver1" selected, so that typing on replaces the proposal. The first
// item in list order wins, the typed letters keep their case, and
// Backspace or Delete never complete (so the proposal can be deleted).
#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;

class TComboBox98 : public QComboBox {
    Q_OBJECT
public:
    // May change the proposed rest (CompleteWith) or refuse it (DoComplete
    // false). Key is the Qt key code of the last key press.
    using TOnComplete = std::function<void(TComboBox98* sender, int key, QString& completeWith, bool& doComplete)>;

    explicit TComboBox98(QWidget* parent = nullptr);

    // Completion on (the default). Switching it on removes Qt's own
    // completer from the edit field.
    bool Complete() const { return complete_; }
    void SetComplete(bool on);
    // Completion starts only when the text has at least this many
    // characters.
    quint16 MinLengthComplete() const { return minLengthComplete_; }
    void SetMinLengthComplete(quint16 length) { minLengthComplete_ = length; }
    void SetOnComplete(TOnComplete handler) { onComplete_ = std::move(handler); }

    // The Qt key code of the last key press in the edit field (0 before).
    int LastKey() const { return lastKey_; }

    QStringList Items() const;
    void SetItems(const QStringList& items);

    // The rest of the first item whose upper-case form begins with
    // UpperText, in the item's own case; empty when none does.
    static QString FindCompletion(const QStringList& strings, const QString& upperText);

    // The completion of the current text; descendants complete from other
    // sources (directory names, say).
    virtual QString GetCompletion();

Q_SIGNALS:
    // The user changed the text (typing) or picked an item.
    void changed();

protected:
    // Runs for every change by the user: fires changed(), then completes
    // the typed text. Descendants that override it call it last.
    virtual void Change();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void AttachLineEdit(QLineEdit* edit);
    void RemoveQtCompleter();
    void OnTextEdited();
    void CompleteTypedText();

    bool complete_ = true;
    quint16 minLengthComplete_ = 0;
    int lastKey_ = 0;
    bool typing_ = false;
    TOnComplete onComplete_;
    QPointer<QLineEdit> attached_;
};
