#pragma once

#include "ui/widgets/SvgPushButton.h"

#include <QString>
#include <QTimer>

namespace Zelvorin {

// An icon button that draws the eye: while flashing, its "flash" property alternates each
// second between the flash state and the empty string, and the style sheet colours it by that.
class NotificationButton : public SvgPushButton
{
    Q_OBJECT

public:
    static constexpr int FlashIntervalMs = 1000;

    NotificationButton(const QString& svgPath, const QString& text, QWidget* parent = nullptr);
    NotificationButton(const QString& text, QWidget* parent = nullptr);
    explicit NotificationButton(QWidget* parent = nullptr);

    bool isFlashing() const;
    QString flashState() const;

    void setFlashing(bool on);
    // Shown from the next tick on, so a change of state keeps the cycle's rhythm.
    void setFlashState(const QString& state);

public slots:
    void onFlash();

private:
    void setFlashProperty(const QString& value);

    QTimer* flashTimer;
    bool flashing = false;
    // Set when the next tick shows the idle look.
    bool phase = false;
    QString state = QStringLiteral("error");
};

} // namespace Zelvorin
