#pragma once
// TNoConnsForm: the page shown while no server page can be shown. It lists
// the servers the monitor watches (refreshed every second while it shows),
// lets the user pick one (a double click) and asks the monitor to add a
// server.
#include "shell/parts/ImageList.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class TImagesModule;

class TNoConnsForm : public QWidget {
    Q_OBJECT
public:
    // Where the lines come from ("%d=%s,%s,%d,%d" per server); false when
    // there is no monitor to ask (the list then stays as it is).
    using ServerListSource = std::function<bool(QStringList& lines)>;
    // The monitor's "add a server" window, given the form's centre on the
    // screen; false when there is no monitor.
    using AddServerCall = std::function<bool(int x, int y)>;

    static constexpr int RefreshMs = 1000;

    // images: the program's pictures, whose strip replaces the servers'
    // icons when it has one; none, the form's own drawings.
    explicit TNoConnsForm(QWidget* parent = nullptr, const TImagesModule* images = nullptr);

    // Both default to the console's monitor connection.
    void SetServerListSource(ServerListSource source) { source_ = std::move(source); }
    void SetAddServerCall(AddServerCall call) { addServer_ = std::move(call); }

    // Called on a double click on a server.
    std::function<void(TNoConnsForm&)> OnSelect;
    // PresetServer when set, else the selected item's caption, else empty.
    QString GetSelectedServer() const;
    void SetPresetServer(const QString& name) { presetServer_ = name; }

    // The merge of the monitor's lines into the list (one tick).
    void RefreshList();
    void AddServer();
    bool RefreshRunning() const;

    QListWidget* ServerList() const { return list_; }
    // The id kept with each item, in list order.
    QList<int> ItemIds() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Activate();
    void LoadIcons();

    QLabel* text_;
    QListWidget* list_;
    QPushButton* addButton_;
    QTimer* refreshTimer_;
    const TImagesModule* images_;
    ImageList serverIcons_{QStringLiteral("ServerIcons"), {32, 32}};
    QString presetServer_;
    ServerListSource source_;
    AddServerCall addServer_;
};
