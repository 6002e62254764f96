#pragma once
// The pages of a simulated server's web portal: the health table in its
// variants, the detail page behind each health row and the NLM load page.
// Values move with the time given, so two reads a second apart differ.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace nwsim {

// How the health table is laid out (the scenario's portal "page").
enum class HealthLayout {
    Standard, // six headers, not in the fixed order: read by name
    NoMax, // the Max header is named otherwise: read by fixed positions
    CheckBox, // a leading check-box column, and no Max header
    Services, // the health table first, then a services table after ">Services<"
};

// What the portal answers instead of its pages (tests).
enum class PortalFault {
    None,
    Slow, // every answer waits SlowReplyMs
    ServerError, // 500
    EmptyBody, // 200 without a body
    NoTable, // 200 with a page that holds no table
};

constexpr int SlowReplyMs = 30000;

// "standard", "nomax", "checkbox", "services"; false for another text.
bool parseHealthLayout(const QString& text, HealthLayout& layout);
QString healthLayoutName(HealthLayout layout);
// "none", "slow", "500", "empty", "notable".
bool parsePortalFault(const QString& text, PortalFault& fault);

// How a file's lock page offers its releases (the scenario's portal
// "lockPage").
enum class LockPageForm {
    Links, // "?LOCKCLEAR" links
    Form, // "SENTRY_NUMBER" check boxes posted to "/pzClearFileTag"
};

// What the lock pages do instead (tests).
enum class LockFault {
    None,
    Foreign, // the release links are absolute, to 127.0.0.1:<foreignPort>
    Keep, // a release answers 200 and keeps the file open
    Unauthorized, // the lock pages answer 401 whatever the login
};

// "links", "form"; false for another text.
bool parseLockPageForm(const QString& text, LockPageForm& form);
QString lockPageFormName(LockPageForm form);
// "none", "foreign:<port>", "keep", "401"; false for another text.
bool parseLockFault(const QString& text, LockFault& fault, quint16& foreignPort);

// A server's portal as the scenario gives it.
struct PortalSettings {
    bool enabled = false;
    quint16 httpPort = 0; // 0: any free port
    quint16 httpsPort = 0;
    HealthLayout layout = HealthLayout::Standard;
    PortalFault fault = PortalFault::None; // set by tests, not saved
    LockPageForm lockForm = LockPageForm::Links;
    LockFault lockFault = LockFault::None; // set by tests, not saved
    quint16 foreignPort = 0;
    // The suite's update files the portal publishes, without a login, at
    // /kalmora/updates/<edition>.txt: edition tag -> newest version.
    QMap<QString, QString> updates;
};

// One row of the health table.
struct HealthCheck {
    QString key; // the detail page: /health/<key>.html
    QString description;
    QString colour; // "GREEN", "BLUE", "RED", or empty (lost, unknown)
    QString image; // the status image: green, blue, red, lost, unknown
    QString current, peak, max;
};

// The server's checks at a time (seconds): two green, one blue, one red,
// one lost and one of no known state, in that order.
QList<HealthCheck> healthChecks(const QString& server, qint64 seconds);

QByteArray healthPage(const QString& server, HealthLayout layout, qint64 seconds);
// The detail page of a check; empty when the key names none.
QByteArray healthDetailPage(const QString& server, const QString& key, qint64 seconds);
// "/DebugInfo/N": each module's share of the processor with one decimal.
QByteArray executedNlmPage(const QString& server, const QStringList& modules, qint64 seconds);
// A page without a table (the NoTable fault).
QByteArray pageWithoutTable();

} // namespace nwsim
