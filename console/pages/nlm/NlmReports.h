#pragma once
// The two printed reports of the Running NLM List page: the information
// sheet of the selected module and the list of all loaded modules (in the
// order the server gave them).
#include "ui/report/Report.h"

#include <QString>

class TNlmListForm;

// One module: name, version, date, description, copyright, resource tags
// and, for lists read through the agent, the memory figures.
class TRepNlmForm {
public:
    static constexpr const char* Kind = "module";
    void Bind(TNlmListForm* page, const QString& caption);
    TReport& Report() { return report_; }

private:
    TReport report_;
};

// Every module of the page's list; nothing is printed for an empty list.
class TRepNlmList {
public:
    static constexpr const char* Kind = "list";
    void Bind(TNlmListForm* page);
    TReport& Report() { return report_; }
    QString HeaderText() const { return header_; }

private:
    TReport report_;
    QString header_;
    int record_ = 0;
};
