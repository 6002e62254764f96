/*
 * Builds the widgets a page shows while its module is missing or not loaded: plain text, an
 * install form and a load warning. The install form is a box of controls handed to the text sheet
 * as its extra part. The builders return widgets without a parent, so the caller must place them
 * in one or delete them. Button clicks go to the callbacks passed in.
 */
#include "console/pages/scripts/ToolSheets.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* ToolTextSheet(const QString& text, QWidget* extra)
{
    auto* sheet = new QWidget;
    auto* box = new QVBoxLayout(sheet);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    box->addWidget(label);
    if (extra)
        box->addWidget(extra);
    // The stretch takes the spare height, which keeps the text and the extra widget at the top.
    box->addStretch();
    return sheet;
}

QWidget* ToolInstallSheet(const QString& moduleFile, QCheckBox*& addToAutoexec, QCheckBox*& load,
                          const std::function<void()>& install)
{
    auto* installBox = new QWidget;
    auto* rows = new QVBoxLayout(installBox);
    // Both boxes go back through the reference parameters, so the caller can read them when
    // install runs; the sheet owns them.
    addToAutoexec = new QCheckBox(QStringLiteral("Add module to server startup (autoexec.ncf)"));
    load = new QCheckBox(QStringLiteral("Load %1").arg(moduleFile));
    auto* button = new QPushButton(QStringLiteral("Install"));
    QObject::connect(button, &QPushButton::clicked, button, install);
    rows->addWidget(addToAutoexec);
    rows->addWidget(load);
    rows->addWidget(button, 0, Qt::AlignLeft);
    return ToolTextSheet(
        QStringLiteral("The NLM has not been installed on this server.\r\nPush button below to install it."), installBox);
}

QWidget* NotLoadedPanel(const QString& moduleFile, const std::function<void()>& load)
{
    auto* panel = new QWidget;
    auto* row = new QHBoxLayout(panel);
    auto* text = new QLabel(QStringLiteral(" Warning: %1 is not currently loaded!").arg(moduleFile));
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    auto* button = new QPushButton(QStringLiteral("Load %1").arg(moduleFile));
    QObject::connect(button, &QPushButton::clicked, button, load);
    row->addWidget(text);
    row->addStretch();
    row->addWidget(button);
    return panel;
}

QAction* ActionNamed(const QList<QAction*>& actions, const QString& name)
{
    for (QAction* a : actions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}
