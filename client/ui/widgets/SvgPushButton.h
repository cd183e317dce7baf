#pragma once

#include <QPushButton>

#include <memory>

namespace Zelvorin {

class SvgWidgetPrivate;

// A push button whose icon is an SVG tinted with the button's text colour, so the icon
// follows the enabled state and the style sheet's colour for the button's properties.
class SvgPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit SvgPushButton(QWidget* parent = nullptr);
    SvgPushButton(const QString& svgPath, const QString& text, QWidget* parent = nullptr);
    SvgPushButton(const QString& text, QWidget* parent = nullptr);
    ~SvgPushButton() override;

    void setSvgPath(const QString& path);

    // Matches the style sheet's rules anew after a dynamic property or state changed.
    void repolish();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<SvgWidgetPrivate> d;
};

} // namespace Zelvorin
