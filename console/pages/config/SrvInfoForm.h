#pragma once
// "General": a read-only sheet of facts about the server (name, version,
// serial number, up time, clock, memory, processor, cache buffers and its
// network addresses), filled again on every refresh of the sub-page.
#include "shell/ConfigSubPage.h"

#include <QMap>

class QGroupBox;
class QLabel;
class QListWidget;

class TSrvInfoForm : public TConfigSubPage {
public:
    explicit TSrvInfoForm(QWidget* owner = nullptr, std::shared_ptr<IKLShell> shell = {},
                          std::shared_ptr<IKLConnection> connection = {});

    QString Kind() const override { return subpage::General; }
    void Show(const TConfigNode& node) override { Build(node.connRef); }
    // Fills every value for the server.
    void Build(int connRef);

    // The processor text of the agent's processor code ("Pentium III" for
    // 0x67; "" for codes it does not know).
    static QString ProcessorText(std::uint32_t type);

    // The value label of that object name ("lbl_CPU").
    QLabel* Value(const QString& name) const { return values_.value(name); }
    QListWidget* AddressList() const { return addresses_; }

private:
    QLabel* AddRow(QGroupBox* box, const QString& caption, const QString& name, const QString& captionName = {});
    void ResetValues();
    void SetAgentLabelsVisible(bool visible);

    QMap<QString, QLabel*> values_;
    QMap<QString, QLabel*> captions_;
    QListWidget* addresses_ = nullptr;
    int addressRef_ = -1; // the reference whose addresses the list shows
    int builtRef_ = 0; // the reference the labels were last filled for
};
