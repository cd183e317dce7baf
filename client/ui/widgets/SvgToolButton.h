#pragma once

#include <QToolButton>

#include <memory>

namespace Zelvorin {

class SvgWidgetPrivate;

// A tool button whose icon is an SVG tinted with the button's text colour.
class SvgToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit SvgToolButton(QWidget* parent = nullptr);
    ~SvgToolButton() override;

    void setSvgPath(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<SvgWidgetPrivate> d;
};

} // namespace Zelvorin
