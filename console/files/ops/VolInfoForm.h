#pragma once
// TVolInfoForm: a volume's size, usage, directory entries, files, name
// spaces and features, read in the background ("VolInfo" job on the
// console's background job server) and shown in labels and three pies.
// The five capacity colours can be changed (the legend's shapes open the
// colour dialog); the other legends follow them. Colours and the active
// page are kept between windows.
#include "netware/Connections.h"
#include "netware/Volumes.h"

#include <QColor>
#include <QMap>
#include <QWidget>

class IDiskManForm;
class QPushButton;
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class TChart;
class TJob;
class TJobSrv;
class TxOvcComponentState;

class TVolInfoForm : public QWidget {
    Q_OBJECT
public:
    // server: the job server the reading runs on (none: nothing is read).
    // asDialog shows "Close".
    TVolInfoForm(std::shared_ptr<TJobSrv> server, QWidget* parent = nullptr, bool asDialog = false);
    ~TVolInfoForm() override;

    // Reads the volume of path ("SYS:..." or "SYS") on ref and shows it.
    // A hidden or stopped window does nothing.
    void ShowVolume(ConnRef ref, const QString& path);
    // Cancels the reading, waits for it, and leaves the window disabled.
    void Stop();

    bool ReadOK() const { return readOK_; }
    const TVolInfo& LastReading() const { return last_; }
    // Feature index 0..5: Auditing, Compression, Migration, NSS,
    // Read-Only, Sub Allocation; false without extended information.
    bool HasFeature(int index) const;
    QString FeaturesText() const;
    QString NameSpacesText() const;

    // The colour of a capacity shape ("Sh_VolUnused", ...); setting one
    // recolours the linked legends and reads the volume again.
    QColor ShapeColor(const QString& shape) const;
    void SetShapeColor(const QString& shape, const QColor& color);

    // The reading's result, shown on the main thread.
    void Fill(bool ok, const TVolInfo& reading);

    TChart* CapacityPie() const { return capacityPie_; }
    // "Manage Volume Restrictions": shown while the window's owner is a
    // disk manager page, and runs the page's restrictions command.
    QPushButton* ManageRestrictionsButton() const { return manageRestrictions_; }
    TChart* EntriesPie() const { return entriesPie_; }
    TChart* FilesPie() const { return filesPie_; }
    QLabel* ValueLabel(const QString& name) const;

Q_SIGNALS:
    // After every Fill.
    void Filled();

private:
    IDiskManForm* OwnerPage() const;
    QWidget* AddShape(QWidget* page, const QString& name, const QColor& color, bool clickable);
    void SyncLegendColors();
    void PickColor(const QString& shape, const QPoint& at);
    void SetText(const QString& label, const QString& text);

    std::shared_ptr<TJobSrv> server_;
    std::shared_ptr<TJob> job_;
    ConnRef ref_ = 0;
    QString path_;
    bool readOK_ = false;
    TVolInfo last_;
    QMap<QString, QLabel*> labels_;
    QMap<QString, QWidget*> shapes_;
    QTabWidget* pages_;
    QPushButton* manageRestrictions_ = nullptr;
    TChart* capacityPie_;
    TChart* entriesPie_;
    TChart* filesPie_;
    // Colours and active page under "Disk Manager\VolInfo": restored at
    // creation, saved at destruction.
    TxOvcComponentState* state_;
};

// "Avg file compression:" and "Volume compressed:" in percent: the space
// saved on compressed files, 100 - round(C / P * 100), and the compressed
// share of the volume's data, round(C / (U + P) * 100); both 0 when P is 0.
void VolumeCompressionRatios(const TVolInfo& info, int& fileSaving, int& volumeShare);
