#pragma once

#include "ui/dialogs/ItemDialog.h"

#include "designate.pb.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace Zelvorin {

// Adds a designate or edits a copy of one: its name and one kind of coordinates (azimuth and
// elevation, GPS or ECEF). Only the name and the coordinates are written; the stored range of
// an azimuth and elevation designate is kept while that kind stays selected at Save.
class DesignateDialog : public ItemDialog
{
    Q_OBJECT

public:
    // The coordinate kinds, valued as the designate's coordinate case.
    enum Kind {
        Hcs = Norvex::Designate::Designate::kHcs,
        Gps = Norvex::Designate::Designate::kGps,
        Ecef = Norvex::Designate::Designate::kEcef,
    };

    // Add mode.
    explicit DesignateDialog(AppData& data, QWidget* parent = nullptr);
    // Edit mode, for a copy of `designate`.
    DesignateDialog(AppData& data, Norvex::Designate::Designate designate, QWidget* parent = nullptr);

public slots:
    void updateControls();
    void onUseCurrentPosition();

protected:
    std::function<Core::Status()> send() override;

private:
    DesignateDialog(AppData& data, Norvex::Designate::Designate designate, bool edit, QWidget* parent);
    void writeFields();

    Norvex::Designate::Designate designate;
    QLineEdit* name;
    QComboBox* type;
    QDoubleSpinBox* azimuth;
    QDoubleSpinBox* elevation;
    QDoubleSpinBox* latitude;
    QDoubleSpinBox* longitude;
    QDoubleSpinBox* altitude;
    QDoubleSpinBox* x;
    QDoubleSpinBox* y;
    QDoubleSpinBox* z;
    QPushButton* useCurrentPosition;
};

} // namespace Zelvorin
