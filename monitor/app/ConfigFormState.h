#pragma once
// Listed properties of a form's widgets kept in a settings storage: loaded
// when the form is made (Load) and stored when it closes with its close
// accepted (the form calls SaveOnAcceptedClose from its closeEvent, or
// installs the state as an event filter). Floating-point values are
// written and read in the C locale, so "." is the separator whatever the
// user's locale. An alias naming a widget the form does not have is
// skipped both ways.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TConfigStorage;

class TConfigFormState : public QObject {
    Q_OBJECT
public:
    // Watches the form's close events (an accepted close saves).
    explicit TConfigFormState(QWidget* form);

    // "storage name=widget name,property" per line.
    QStringList Aliases;
    TConfigStorage* Storage = nullptr;
    bool Active = true;
    std::function<void()> OnAfterLoad;
    std::function<void()> OnBeforeSave;
    // Called with the text of a line that failed (the default shows
    // nothing: a failure goes to standard error).
    std::function<void(const QString&)> OnError;

    void LoadState();
    void SaveState();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Alias {
        QString storageName, widgetName, property;
    };
    QList<Alias> ParsedAliases() const;
    QObject* FindWidget(const QString& name) const;
    void Report(const QString& text);

    QWidget* form_;
};
