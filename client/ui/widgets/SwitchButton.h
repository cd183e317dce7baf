#pragma once

#include "ui/widgets/SvgPushButton.h"

namespace Zelvorin {

// A two-state switch whose text names its state; its look comes from the style sheet.
class SwitchButton : public SvgPushButton
{
    Q_OBJECT

public:
    explicit SwitchButton(QWidget* parent = nullptr);
    SwitchButton(const QString& onLabel, const QString& offLabel, QWidget* parent = nullptr);
    SwitchButton(const QString& label, QWidget* parent = nullptr);

public slots:
    void setOnLabel(QString label);
    void setOffLabel(QString label);
    void setChecked(bool checked);
    void onCheck(bool checked);

protected:
    // Every change of state reaches these, also one made with the signals blocked or through a
    // base-class pointer, so the text never names the other state.
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void showLabel(bool checked);

    QString onLabel;
    QString offLabel;
};

} // namespace Zelvorin
