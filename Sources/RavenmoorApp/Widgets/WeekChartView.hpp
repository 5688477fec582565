#pragma once

#include <optional>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "RavenmoorApp/Paint/WeekChartPaint.hpp"

namespace brimwell {

class ChartTooltipView;

// The dashboard's week chart: paints the model through paintWeekChart and follows the
// pointer. Everything but the hover marker is kept as one image until the model, the size
// or the appearance changes, so a pointer move repaints only the marker over that image.
// The tooltip card is a child of the chart's window, so it may stand over the chart's
// neighbours instead of being cut off at the chart's edge; it never takes the pointer.
class WeekChartView : public QWidget {
    Q_OBJECT
public:
    explicit WeekChartView(QWidget* parent = nullptr);
    ~WeekChartView() override;

    // A new week, tint or what-if factor; keeps the hover point and redraws.
    void setModel(WeekChartModel model);
    const WeekChartModel& model() const { return model_; }

    void setAppearance(Appearance a);
    Appearance appearance() const { return appearance_; }

    // What the pointer is over now; absent while it is over nothing or outside the view.
    std::optional<WeekChart::HoverTarget> hoverTarget() const;
    // The tooltip card, while one shows; null otherwise.
    QWidget* tooltip() const;

    QSize sizeHint() const override { return {860, 340}; }
    QSize minimumSizeHint() const override { return {300, 300}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHover(std::optional<PointD> hover);
    // Hides, places or shows the card; `newContent` when its words must be built again (a new
    // target, model or appearance), not only its place.
    void updateTooltip(bool newContent);

    WeekChartModel model_;
    Appearance appearance_ = Appearance::dark;
    QImage base_;
    bool baseValid_ = false;
    std::optional<WeekChart::HoverTarget> target_;
    QPointer<ChartTooltipView> tooltip_;
};

} // namespace brimwell
