/*
 * Paints the week chart in two layers: everything that does not depend on the pointer is rendered
 * once into an image sized in device pixels and reused, and the hover marker is drawn over it on
 * every paint. Mouse moves, leaving, resizing and hiding all go through setHover, which works out
 * the target under the pointer and decides whether the tooltip card needs new words or only a new
 * place. The card is a ChartTooltipView parented to the chart's window. It is created when first
 * needed and made again if the chart has moved to another window. It fades through an opacity
 * effect and hides itself once a fade-out ends. Any change to the model, the appearance or the
 * size clears baseValid_, so the next paint rebuilds the image.
 */
#include "RavenmoorApp/Widgets/WeekChartView.hpp"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPainter>

namespace brimwell {

// The card beside the pointer; drawn by paintChartTooltip, transparent to the mouse. It
// fades in when a target appears and out when it goes; its animation belongs to it, so a
// closed window takes the animation with it.
class ChartTooltipView : public QWidget {
public:
    // The effect and the animation are both children of the card, so deleting the card takes them
    // with it; the animation drives the effect's "opacity" property.
    explicit ChartTooltipView(QWidget* parent)
        : QWidget(parent), effect_(new QGraphicsOpacityEffect(this)), fade_(new QPropertyAnimation(effect_, "opacity", this)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        effect_->setOpacity(0);
        setGraphicsEffect(effect_);
        fade_->setDuration(120);
        // Hides only at the end of a fade-out; if appear() restarted the fade meanwhile, showing_
        // is true again and the card stays.
        QObject::connect(fade_, &QPropertyAnimation::finished, this, [this] {
            if (!showing_) hide();
        });
        hide();
    }

    // Shows the card, fading it in from wherever a fade left it; a card already showing or
    // fading in is left to its fade.
    void appear() {
        if (showing_) return;
        // A hidden card starts from zero; one still visible mid-fade-out continues from its
        // current opacity, so a quick return does not flash.
        if (isHidden()) effect_->setOpacity(0);
        showing_ = true;
        show();
        // Keeps the card above window children added after it.
        raise();
        fadeTo(1);
    }

    // Fades the card out, then hides it.
    void disappear() {
        if (!showing_) return;
        showing_ = false;
        fadeTo(0);
    }

    bool showing() const { return showing_; }

    void setContent(ChartTooltip::Content content, Appearance a) {
        content_ = std::move(content);
        appearance_ = a;
        const QSizeF size = chartTooltipSize(content_);
        // Room for the shadow around the card.
        resize(static_cast<int>(std::ceil(size.width())) + 2 * margin, static_cast<int>(std::ceil(size.height())) + 2 * margin);
        update();
    }

    static constexpr int margin = 8;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QSizeF size = chartTooltipSize(content_);
        paintChartTooltip(p, QRectF(QPointF(margin, margin), size), content_, appearance_);
    }

private:
    void fadeTo(double opacity) {
        // Stopping first and starting from the current opacity lets a fade reverse midway without
        // a jump.
        fade_->stop();
        fade_->setStartValue(effect_->opacity());
        fade_->setEndValue(opacity);
        fade_->start();
    }

    ChartTooltip::Content content_;
    Appearance appearance_ = Appearance::dark;
    QGraphicsOpacityEffect* effect_;
    QPropertyAnimation* fade_;
    bool showing_ = false;
};

WeekChartView::WeekChartView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setMinimumHeight(300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
}

WeekChartView::~WeekChartView() {
    // The card normally belongs to the window, not the chart, so Qt would not delete it with the
    // chart; the QPointer is null if the window already deleted it.
    if (tooltip_ && tooltip_->parent() != this) delete tooltip_.data();
}

void WeekChartView::setModel(WeekChartModel model) {
    // The pointer position survives the new model, so the target is found again on the new series
    // and the card's words are rebuilt.
    const auto hover = model_.hover;
    model_ = std::move(model);
    model_.hover = hover;
    baseValid_ = false;
    setAccessibleName(QString::fromStdString(WeekChart::accessibilitySummary(model_.series, model_.zone)));
    target_ = hover ? WeekChart::target(model_.series, *hover, width(), height(), model_.padding) : std::nullopt;
    updateTooltip(true);
    update();
}

void WeekChartView::setAppearance(Appearance a) {
    if (a == appearance_) return;
    appearance_ = a;
    baseValid_ = false;
    updateTooltip(true);
    update();
}

std::optional<WeekChart::HoverTarget> WeekChartView::hoverTarget() const { return target_; }

QWidget* WeekChartView::tooltip() const { return tooltip_ && tooltip_->showing() ? tooltip_.data() : nullptr; }

void WeekChartView::paintEvent(QPaintEvent*) {
    const QRectF rect(0, 0, width(), height());
    const double dpr = devicePixelRatioF();
    // The image is in device pixels: 860 x 340 at a ratio of 1.5 needs 1290 x 510, and a ratio
    // change alone also forces a rebuild.
    const QSize pixels(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
    if (!baseValid_ || base_.size() != pixels) {
        base_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        base_.setDevicePixelRatio(dpr);
        // Cleared first because a new QImage's pixels are not initialized.
        base_.fill(Qt::transparent);
        QPainter bp(&base_);
        paintWeekChartBase(bp, rect, model_, appearance_);
        baseValid_ = true;
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), base_);
    paintWeekChartHover(p, rect, model_, appearance_);
}

void WeekChartView::mouseMoveEvent(QMouseEvent* event) {
    setHover(PointD{event->position().x(), event->position().y()});
    QWidget::mouseMoveEvent(event);
}

void WeekChartView::leaveEvent(QEvent* event) {
    setHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void WeekChartView::resizeEvent(QResizeEvent* event) {
    baseValid_ = false;
    QWidget::resizeEvent(event);
    // Reapplies the same point so the target is found again for the new width and height.
    setHover(model_.hover);
}

void WeekChartView::hideEvent(QHideEvent* event) {
    // Clearing the hover fades the card out and leaves no stale marker for the next show.
    setHover(std::nullopt);
    QWidget::hideEvent(event);
}

void WeekChartView::setHover(std::optional<PointD> hover) {
    const auto before = model_.hover;
    const auto beforeTarget = target_;
    model_.hover = hover;
    target_ = hover ? WeekChart::target(model_.series, *hover, width(), height(), model_.padding) : std::nullopt;
    if (before != hover || beforeTarget != target_) {
        // Along one bar the card keeps its words and only follows the pointer.
        updateTooltip(beforeTarget != target_);
        // Only the marker moves: the cached base covers the rest, so one repaint is cheap.
        update();
    }
}

void WeekChartView::updateTooltip(bool newContent) {
    if (!target_ || !model_.hover) {
        // The card is kept for reuse, only faded out.
        if (tooltip_) tooltip_->disappear();
        return;
    }
    QWidget* host = window();
    // After a move to another window the old card is deleted and a new one made under the new
    // window; a new card always needs its content.
    if (!tooltip_ || tooltip_->parentWidget() != host) {
        delete tooltip_.data();
        tooltip_ = new ChartTooltipView(host);
        newContent = true;
    }
    if (newContent) tooltip_->setContent(ChartTooltip::content(*target_, model_.series, model_.zone), appearance_);
    const PointD origin = WeekChart::tooltipOrigin(*model_.hover, width(), height());
    // Maps the chart point into window coordinates: a chart at (20, 100) in its window with an
    // origin of (300, 50) gives (320, 150); the margin is then taken off so the card, not its
    // shadow border, starts there.
    const QPoint inHost = mapTo(host, QPoint(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y))));
    tooltip_->move(inHost - QPoint(ChartTooltipView::margin, ChartTooltipView::margin));
    tooltip_->appear();
}

} // namespace brimwell
