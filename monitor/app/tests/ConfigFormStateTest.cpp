// The form state component: listed widget properties loaded from a
// registry storage at start and stored only when a close is accepted;
// floating-point values always with a ".".
#include "monitor/app/ConfigFormState.h"
#include "monitor/settings/RegConfigStorage.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QWidget>

namespace {

const QString Key = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\KlMon\\");

// A window with one number box and one text box. The object names matter: the aliases in Attach
// find the widgets by them.
class Form : public QWidget {
public:
    Form()
    {
        setObjectName(QStringLiteral("TestForm"));
        ratio = new QDoubleSpinBox(this);
        ratio->setObjectName(QStringLiteral("edRatio"));
        ratio->setDecimals(3);
        ratio->setRange(-1000, 1000);
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("edName"));
    }
    bool allowClose = true;
    QDoubleSpinBox* ratio;
    QLineEdit* name;

protected:
    // close() returns whether this event was accepted, so allowClose = false makes it return false
    // and leaves the window open.
    void closeEvent(QCloseEvent* event) override { event->setAccepted(allowClose); }
};

class ConfigFormStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage.SetRootKey(platform::RegRoot::CurrentUser);
        storage.SetKey(Key);
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, Key).deleteSubKeyTree(QStringLiteral("TestForm"));
        // German writes 2.5 as "2,5", so a conversion that followed the locale would show in the
        // stored text. It is set before a form is built, since widgets take the default locale
        // when they are constructed.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // a comma locale
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void Attach(TConfigFormState& state)
    {
        // An alias reads stored name = widget,property: "TestForm.Ratio=edRatio,value" ties the
        // stored TestForm.Ratio to the value of edRatio. The third alias names a widget that the
        // form does not have.
        state.Storage = &storage;
        state.Aliases = {QStringLiteral("TestForm.Ratio=edRatio,value"), QStringLiteral("TestForm.Name=edName,text"),
                         QStringLiteral("TestForm.Missing=edNoSuchWidget,text")};
    }
    QString Stored(const QString& name) { return storage.ReadString(QStringLiteral("TestForm.") + name, QStringLiteral("<none>")); }

    TRegConfigStorage storage;
};

} // namespace

TEST_F(ConfigFormStateTest, AnAcceptedCloseStoresFloatsWithAPointAndTheyReadBack)
{
    {
        // The inner block destroys the first form and its state, so the second form can get 2.5
        // and FS1 only from the storage.
        Form form;
        TConfigFormState state(&form);
        Attach(state);
        form.show();
        form.ratio->setValue(2.5);
        form.name->setText(QStringLiteral("FS1"));
        EXPECT_TRUE(form.close());
    }
    EXPECT_EQ(Stored(QStringLiteral("Ratio")), QStringLiteral("2.5"));
    EXPECT_EQ(Stored(QStringLiteral("Name")), QStringLiteral("FS1"));
    EXPECT_EQ(Stored(QStringLiteral("Missing")), QStringLiteral("<none>")) << "an unknown widget is skipped";

    Form again;
    TConfigFormState state(&again);
    Attach(state);
    int loaded = 0;
    state.OnAfterLoad = [&] { ++loaded; };
    state.LoadState();
    EXPECT_DOUBLE_EQ(again.ratio->value(), 2.5);
    EXPECT_EQ(again.name->text(), QStringLiteral("FS1"));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(storage.OpenCount(), 0) << "every open was closed";
}

TEST_F(ConfigFormStateTest, ARefusedCloseSavesNothing)
{
    Form form;
    TConfigFormState state(&form);
    Attach(state);
    int saves = 0;
    // Counts the attempts to save, so the test also notices a save that starts and writes nothing.
    state.OnBeforeSave = [&] { ++saves; };
    form.show();
    form.name->setText(QStringLiteral("changed"));
    form.allowClose = false;
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(Stored(QStringLiteral("Name")), QStringLiteral("<none>"));
    form.allowClose = true;
    EXPECT_TRUE(form.close());
    // One save in all: the refused close left none pending, and the accepted one did not save
    // twice.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Stored(QStringLiteral("Name")), QStringLiteral("changed"));
}

TEST_F(ConfigFormStateTest, AStoredTextThatIsNoNumberLeavesTheWidgetAsItWas)
{
    storage.WriteValue(QStringLiteral("TestForm.Ratio"), QStringLiteral("abc"));
    Form form;
    // Differs from the box's initial 0, so the check below tells "left alone" from "reset to
    // zero".
    form.ratio->setValue(1.25);
    TConfigFormState state(&form);
    Attach(state);
    QStringList errors;
    state.OnError = [&](const QString& text) { errors << text; };
    state.LoadState();
    EXPECT_DOUBLE_EQ(form.ratio->value(), 1.25);
    // Exactly one: the missing Name value and the alias without a widget are not reported as
    // errors.
    EXPECT_EQ(errors.size(), 1);
}
