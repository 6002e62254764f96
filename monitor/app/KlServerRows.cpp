/*
 * Turns the monitored servers' data set into what the server grid displays. One table, indexed by
 * the ServerField numbers, supplies both the fields added to the data set and the grid's captions.
 * The model reads a value from the data set first and then rewrites it by role: pictures for the
 * connection state, blanks or texts for missing numbers, trend problems after the status. Its
 * timer keeps a set of server names with untrusted portal certificates, which the text of the
 * health column depends on.
 */
#include "monitor/app/KlServerRows.h"

#include "monitor/trenddb/TrendRecordingStatus.h"

#include "counters/PortalTrust.h"
#include "foundation/ObjDataSet.h"

#include <QPainter>

namespace {

// The data set gets label as its caption while the grid's header shows column, so the two may
// differ, as "Context" and "DS Name" do. Other code reads fields by name, so a changed name must
// be changed there too.
struct FieldDef {
    const char* name;
    QMetaType type;
    int size;
    const char* label;
    const char* column; // the grid's caption
};

const FieldDef& Def(int field)
{
    // The position in this table is the ServerField value, so a new field needs its row at the
    // same place as its enumerator. The index is not checked here; callers keep it from 0 to Count
    // - 1.
    static const FieldDef defs[ServerField::Count] = {
        {"RecNo", QMetaType::fromType<int>(), 0, "RecNo", "RecNo"},
        {"Id", QMetaType::fromType<int>(), 0, "Id", "Id"},
        {"Name", QMetaType::fromType<QString>(), 80, "Server", "Server"},
        {"NdsName", QMetaType::fromType<QString>(), 80, "Context", "DS Name"},
        {"NdsTree", QMetaType::fromType<QString>(), 80, "NDS Tree", "DS Tree"},
        {"IPAddress", QMetaType::fromType<QString>(), 30, "IPAddress", "Address"},
        {"State", QMetaType::fromType<int>(), 0, "State", "State Code"},
        {"StringState", QMetaType::fromType<QString>(), 40, "Status", "Status"},
        {"Info", QMetaType::fromType<QString>(), 80, "System", "System"},
        {"LoggedUser", QMetaType::fromType<QString>(), 80, "Logged User", "User"},
        {"Protocol", QMetaType::fromType<QString>(), 7, "Protocol", "Protocol"},
        {"ConnType", QMetaType::fromType<QString>(), 0, "Type", "Type"},
        {"Requests", QMetaType::fromType<int>(), 0, "Requests/sec.", "Requests/sec."},
        {"Connections", QMetaType::fromType<int>(), 0, "Connections in use", "Connections"},
        {"Utilization", QMetaType::fromType<int>(), 0, "% Utilization", "% Utilization"},
        {"HealthProblems", QMetaType::fromType<int>(), 0, "HealthProblems", "Health Problems"},
        {"NLMStatusMessage", QMetaType::fromType<QString>(), 0, "NLMStatusMessage", "NLM Status"},
        {"ConnState", QMetaType::fromType<int>(), 0, "ConnState", "State"},
    };
    return defs[field];
}

// Ten state pictures; 0 unknown (grey), 2 OK (green), 3 error (red),
// 9 warning (amber).
void DrawStatePictures(ImageList& list)
{
    // The order of adding gives a picture its number, and ConnStatePicture returns these numbers.
    // The indices without a colour of their own stay grey.
    for (int i = 0; i < 10; ++i) {
        QPixmap picture(list.pictureSize());
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color(150, 150, 150);
        if (i == 2)
            color = QColor(40, 170, 60);
        else if (i == 3)
            color = QColor(210, 40, 40);
        else if (i == 9)
            color = QColor(235, 170, 20);
        painter.setBrush(color);
        painter.setPen(color.darker(150));
        // On a 16 pixel picture the circle runs from 2.5 to 13.5, which leaves an equal margin on
        // both sides.
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        // Painting has to end before the pixmap is handed on, because a painter still active on it
        // would hold it.
        painter.end();
        list.add(picture);
    }
}

} // namespace

void AddServerFields(TObjDataSet& dataSet)
{
    // Fields are added in enumerator order, so that a field's number is also its column in the
    // model built on the data set.
    for (int i = 0; i < ServerField::Count; ++i) {
        const FieldDef& d = Def(i);
        TObjField field;
        field.name = QString::fromLatin1(d.name);
        field.caption = QString::fromLatin1(d.label);
        field.type = d.type;
        field.size = d.size;
        dataSet.AddField(field);
    }
}

QList<int> ServerColumnOrder()
{
    using namespace ServerField;
    // The caller moves these seventeen columns to positions 0 to 16, which pushes State, the one
    // left out, to the end.
    return {RecNo, Id, ConnState, StringState, Name, NdsTree, NdsName, IPAddress, Info, LoggedUser,
            Protocol, ConnType, Requests, Connections, Utilization, HealthProblems, NLMStatusMessage};
}

int ConnStatePicture(int connState)
{
    // Picture numbers do not follow the states: state 1 gives the red picture 3, state 3 the green
    // picture 2. An unexpected state counts as unknown.
    switch (connState) {
    case 1: return 3;
    case 2: return 9;
    case 3: return 2;
    default: return 0;
    }
}

TKlServerRowsModel::TKlServerRowsModel(QObject* parent)
    : QIdentityProxyModel(parent), stateImages_(QStringLiteral("ServerStateImages"), {16, 16})
{
    DrawStatePictures(stateImages_);
    // The first look at the store comes a second after construction; until then a server without
    // health data reads "N/A".
    connect(&trustTimer_, &QTimer::timeout, this, &TKlServerRowsModel::RefreshPortalTrust);
    trustTimer_.start(1000);
}

void TKlServerRowsModel::RefreshPortalTrust()
{
    // A fresh set is built and compared with the old one, so the views are told to repaint just
    // when a server's trust has changed.
    QSet<QString> untrusted;
    for (int row = 0; row < rowCount(); ++row) {
        // The base class's data is called to get the plain name, past the rewriting done by this
        // model's own data().
        const QString name = QIdentityProxyModel::data(index(row, ServerField::Name), Qt::EditRole).toString();
        TPortalCertificate certificate;
        QString reason;
        if (TPortalTrustStore::Untrusted(name, certificate, reason))
            untrusted.insert(name.toCaseFolded());
    }
    if (untrusted == untrustedPortals_)
        return;
    // The set is stored before the signal, since views ask for the text again on dataChanged. With
    // no rows the last index would be row -1, so no signal is sent.
    untrustedPortals_ = untrusted;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, ServerField::HealthProblems),
                           index(rowCount() - 1, ServerField::HealthProblems));
}

QVariant TKlServerRowsModel::data(const QModelIndex& index, int role) const
{
    // The source does not know PictureRole, so for that role the plain number is read and
    // translated further down.
    const QVariant value = QIdentityProxyModel::data(index, role == PictureRole ? Qt::EditRole : role);
    const int field = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (field == ServerField::ConnState)
            return QString();
        // -1 stands for a number not available and is shown blank, while a real 0 is still shown
        // as 0.
        if ((field == ServerField::Requests || field == ServerField::Connections) && value.toInt() == -1)
            return QString();
        if (field == ServerField::HealthProblems && value.toInt() == -1) {
            // The name comes from the same row's Name column, folded like the entries of the set,
            // so a difference in case does not hide a match.
            const QString name =
                QIdentityProxyModel::data(index.sibling(index.row(), ServerField::Name), Qt::EditRole).toString();
            return untrustedPortals_.contains(name.toCaseFolded()) ? PortalNotTrustedText : QStringLiteral("N/A");
        }
        if (field == ServerField::StringState) {
            // A server whose samples cannot be written says so where its
            // state is read, with the reason.
            const QString problem = TrendProblemOf(index);
            if (!problem.isEmpty())
                return value.toString() + QStringLiteral(" - ") + problem;
        }
        return value;
    case Qt::ToolTipRole: {
        // The problem is looked up by row, so the tooltip appears over any column of that server.
        const QString problem = TrendProblemOf(index);
        return problem.isEmpty() ? value : QVariant(problem);
    }
    case Qt::DecorationRole:
        // The value read above was for the decoration role, so the state number has to be read
        // separately.
        if (field == ServerField::ConnState)
            return stateImages_.icon(ConnStatePicture(QIdentityProxyModel::data(index, Qt::EditRole).toInt()));
        return value;
    case PictureRole:
        return field == ServerField::ConnState ? QVariant(ConnStatePicture(value.toInt())) : QVariant();
    case Qt::TextAlignmentRole:
        if (field == ServerField::Requests || field == ServerField::Connections || field == ServerField::Utilization)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return value;
    default:
        return value;
    }
}

QString TKlServerRowsModel::TrendProblemOf(const QModelIndex& index) const
{
    // Works from any cell of the row. A row without a name has no problem to look up and gives an
    // empty text.
    const QString name = QIdentityProxyModel::data(index.siblingAtColumn(ServerField::Name), Qt::DisplayRole).toString();
    return name.isEmpty() ? QString() : trendstatus::ProblemText(name);
}

QVariant TKlServerRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range check protects Def, which indexes its table unchecked; other sections and roles go
    // to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ServerField::Count)
        return QString::fromLatin1(Def(section).column);
    return QIdentityProxyModel::headerData(section, orientation, role);
}
