#pragma once

#include <QWidget>

class QComboBox;
class QDataWidgetMapper;
class QDoubleSpinBox;

namespace Zelvorin {

class AppData;

// "Search": picks one of the controller's search patterns and edits its radius, velocity and
// steps per axis; Apply makes it the active pattern and sends the six values.
class SearchPanel : public QWidget
{
    Q_OBJECT

public:
    explicit SearchPanel(AppData& data, QWidget* parent = nullptr);

public slots:
    void onActiveSearchChanged(int row);
    void setActiveSearch();
    void onSearchChanged(int index);
    void onApply();

private:
    void buildForm();

    AppData& data;
    QComboBox* searchCombo = nullptr;
    QDoubleSpinBox* azimuthRadius = nullptr;
    QDoubleSpinBox* elevationRadius = nullptr;
    QDoubleSpinBox* azimuthVelocity = nullptr;
    QDoubleSpinBox* elevationVelocity = nullptr;
    QComboBox* azimuthSteps = nullptr;
    QComboBox* elevationSteps = nullptr;
    QDataWidgetMapper* mapper = nullptr;
};

} // namespace Zelvorin
