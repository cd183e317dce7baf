#pragma once

#include <QColor>
#include <QWidget>

#include <memory>

namespace Zelvorin {

struct NotificationWidgetPrivate;

// A toast: a rounded, coloured box with a title, a message and a close cross that fades in at
// the bottom-right corner of its parent and, after a delay, fades out and closes.
class NotificationWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)

public:
    static constexpr int FadeMs = 1000;

    explicit NotificationWidget(QWidget* parent = nullptr);
    ~NotificationWidget() override;

    double opacity() const;
    QColor backgroundColor() const;
    QString title() const;
    QString message() const;

signals:
    void closed();

public slots:
    void setBackgroundColor(QColor color);
    void setTextColor(QColor color);
    void setTitle(QString title);
    void setMessage(QString text);
    void setOpacity(double opacity);
    void setStartOpacity(double opacity);
    void setEndOpacity(double opacity);
    void show();
    void close();
    void updatePosition();
    void hideAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startFade(double from, double to);

    std::unique_ptr<NotificationWidgetPrivate> d;
};

} // namespace Zelvorin
