/*
 * Implements the dashboard's painted widgets. Each setter stores its new value and appearance,
 * asks the layout for new geometry only when the size can change (a different count of tiles or
 * rows, or new chip text), and schedules a repaint. Each paintEvent hands the stored state to a
 * shared paint function. SessionRowsView instead paints its rows itself, skipping rows outside the
 * dirty rectangle, and answers tooltip events by working out which row the pointer is over.
 * CalendarTabView keeps a hidden scroll bar as its horizontal offset, recomputes its range when
 * new days arrive or the widget is resized, and moves it on wheel events.
 */
#include "RavenmoorApp/Widgets/DashboardPieces.hpp"

#include <cmath>

#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QToolTip>

#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/HUDSurface.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"

namespace brimwell {

using namespace DashPaint;

StatTilesView::StatTilesView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatTilesView::setTiles(std::vector<StatTile> tiles, Appearance a) {
    // A relayout is requested only when the number of tiles changes; an update with the same count
    // only repaints.
    const bool resized = tiles.size() != tiles_.size();
    tiles_ = std::move(tiles);
    appearance_ = a;
    if (resized) updateGeometry();
    update();
}

void StatTilesView::setDisplayFlags(DisplayFlags flags) {
    flags_ = flags;
    update();
}

int StatTilesView::heightForWidth(int width) const {
    // The painted height is rounded up so the last pixel row is not clipped; a height of 123.2
    // becomes 124.
    return static_cast<int>(std::ceil(statTilesHeight(tiles_, width)));
}

void StatTilesView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintStatTiles(p, QRectF(0, 0, width(), height()), tiles_, appearance_, flags_);
}

LegendView::LegendView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LegendView::setLegend(std::vector<Dashboard::LegendLine> lines, std::vector<ChartBucket> buckets,
                           Dashboard::Tint tint, Appearance a) {
    lines_ = std::move(lines);
    buckets_ = std::move(buckets);
    tint_ = tint;
    appearance_ = a;
    update();
}

QSize LegendView::sizeHint() const { return {860, static_cast<int>(std::ceil(legendHeight()))}; }

void LegendView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintLegend(p, QRectF(0, 0, width(), height()), lines_, buckets_, tint_, appearance_);
}

WeekChipView::WeekChipView(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

void WeekChipView::setChip(std::optional<std::string> text, Appearance a) {
    appearance_ = a;
    // With no text the chip is hidden but text_ is kept, so sizeHint still reports the last chip's
    // size.
    setVisible(text.has_value());
    // The geometry is refreshed only when the text really changes, since the size hint depends on
    // text_ alone.
    if (text && *text != text_) {
        text_ = *text;
        updateGeometry();
    }
    update();
}

QSize WeekChipView::sizeHint() const {
    const QSizeF s = chipSize(text_);
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

void WeekChipView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintChip(p, QPointF(0, 0), text_, appearance_);
}

SymbolView::SymbolView(Glyph glyph, double size, QWidget* parent) : QWidget(parent), glyph_(glyph) {
    // The size is rounded up to a whole-pixel square: 14.5 gives a 15 by 15 widget.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
}

void SymbolView::setColor(const QColor& color) {
    color_ = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintGlyph(p, QRectF(0, 0, width(), height()), glyph_, color_);
}

BannerView::BannerView(QWidget* parent) : QWidget(parent) {}

void BannerView::setAppearance(Appearance a) {
    appearance_ = a;
    update();
}

void BannerView::setDisplayFlags(DisplayFlags flags) {
    flags_ = flags;
    update();
}

void BannerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHudPanel(p, QRectF(0, 0, width(), height()), Palette::warn(appearance_), 10, appearance_, flags_);
}

SessionRowsView::SessionRowsView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SessionRowsView::setRows(std::vector<Dashboard::SessionLogRow> rows, Appearance a) {
    const bool resized = rows.size() != rows_.size();
    rows_ = std::move(rows);
    appearance_ = a;
    if (resized) updateGeometry();
    update();
}

double SessionRowsView::rowHeight() const {
    // A row is the bold font's line height, but at least 14, plus 12 of padding; a 16-pixel line
    // gives 28.
    return std::max(textSize("Mg", HUDType::chakraFont(11.5, QFont::Bold)).height(), 14.0) + 12;
}

QSize SessionRowsView::sizeHint() const {
    // Rows are split by 1-pixel hairlines, so n rows need n·h + (n−1): three rows of 28 give 86.
    // The empty case returns 0 before rows_.size() - 1 could wrap below zero.
    const double h = rows_.empty() ? 0 : rowHeight() * static_cast<double>(rows_.size()) + static_cast<double>(rows_.size() - 1);
    return {860, static_cast<int>(std::ceil(h))};
}

void SessionRowsView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearance_;
    const double h = rowHeight(), w = width();
    const QFont stampFont = HUDType::chakraFont(11.5, QFont::Normal);
    const QFont lengthFont = HUDType::chakraFont(10.5, QFont::Normal);
    const QFont capFont = HUDType::chakraFont(11.5, QFont::Bold);
    const QFont totalFont = HUDType::chakraFont(11, QFont::Normal);
    double y = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // A hairline goes before every row except the first, which matches the n−1 separators
        // counted in sizeHint.
        if (i > 0) {
            p.fillRect(QRectF(0, y, w, 1), Palette::hairline(a));
            y += 1;
        }
        // Rows wholly outside the dirty rectangle are not drawn, but y still advances, so the
        // later rows land in the right place.
        if (y + h >= event->rect().top() && y <= event->rect().bottom()) {
            const auto& r = rows_[i];
            const double mid = y + h / 2;
            // The length text starts 10 pixels past the right edge of the stamp, taken from the
            // rectangle that drawAnchored returns.
            const double x = drawAnchored(p, QPointF(0, mid), 0, 0.5, qs(r.stamp), stampFont, primary(a)).right() + 10;
            drawAnchored(p, QPointF(x, mid), 0, 0.5, qs(r.length), lengthFont, tertiary(a));
            drawAnchored(p, QPointF(w, mid), 1, 0.5, qs(r.total), totalFont, secondary(a));
            // The cap is right-aligned 114 pixels in from the right edge, which leaves room for
            // the total anchored at the edge itself.
            drawAnchored(p, QPointF(w - 104 - 10, mid), 1, 0.5, qs(r.cap), capFont, primary(a));
        }
        y += h;
    }
}

bool SessionRowsView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The pitch includes the 1-pixel hairline, as in paintEvent. At a pitch of 29, a pointer
        // at y = 60 gives index 2.
        const double pitch = rowHeight() + 1;
        // The value is clamped at 0 before the conversion, so a negative y cannot turn into a huge
        // index.
        const auto index = static_cast<std::size_t>(std::max(0.0, help->pos().y() / pitch));
        if (index < rows_.size()) {
            // Log-derived text: escaped and shown as preformatted rich text, so nothing in it
            // is ever read as markup.
            const QString text = QString::fromStdString(rows_[index].help).toHtmlEscaped();
            QToolTip::showText(help->globalPos(), "<p style='white-space:pre'>" + text + "</p>", this);
        } else {
            QToolTip::hideText();
        }
        // Every tooltip event is consumed here, so the base class never shows a tooltip of its
        // own.
        return true;
    }
    return QWidget::event(event);
}

ModelsTabView::ModelsTabView(QWidget* parent) : QWidget(parent) {}

void ModelsTabView::setModels(const ModelBreakdown& models, Appearance a) {
    models_ = models;
    appearance_ = a;
    update();
}

void ModelsTabView::setAppearance(Appearance a) {
    appearance_ = a;
    update();
}

void ModelsTabView::setDisplayFlags(DisplayFlags flags) {
    flags_ = flags;
    update();
}

void ModelsTabView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintModelsView(p, QRectF(0, 0, width(), height()), models_, appearance_, flags_);
}

CalendarTabView::CalendarTabView(QWidget* parent)
    : QWidget(parent), grid_({}, platform::TimeZone::current()), scroll_(new QScrollBar(Qt::Horizontal, this)) {
    // The range stays 0..0 until days arrive. The bar stays hidden and only holds the horizontal
    // offset.
    scroll_->setRange(0, 0);
    scroll_->hide();
    connect(scroll_, &QScrollBar::valueChanged, this, [this] { update(); });
}

void CalendarTabView::setDays(const std::vector<DayCell>& days, const platform::TimeZone& zone, Appearance a) {
    appearance_ = a;
    // Identical days neither rebuild the grid nor move the scroll position.
    if (days != days_) {
        // This is read before the range changes. A view left at the newest weeks follows new days
        // to the end, while one scrolled back keeps its offset. The first days always land at the
        // end, since both value and maximum start at 0.
        const bool atEnd = scroll_->value() >= scroll_->maximum();
        days_ = days;
        grid_ = CalendarGrid(days_, zone);
        updateScrollRange(atEnd);
    }
    update();
}

void CalendarTabView::setAppearance(Appearance a) {
    appearance_ = a;
    update();
}

void CalendarTabView::setDisplayFlags(DisplayFlags flags) {
    flags_ = flags;
    update();
}

void CalendarTabView::updateScrollRange(bool toEnd) {
    const QRectF viewport = calendarGridViewport(QRectF(0, 0, width(), height()), grid_, metrics_);
    const double overflow = grid_.width(metrics_.cell, metrics_.gap) - viewport.width();
    // The overflow is rounded up and capped at 2e9 so it fits an int. A grid 1500 wide in a
    // 900-wide viewport gives a maximum of 600.
    const int maximum = overflow > 0 ? static_cast<int>(std::ceil(std::min(overflow, 2e9))) : 0;
    scroll_->setRange(0, maximum);
    // A page is one viewport width, and at least 1 so a zero-width widget still has a valid step.
    scroll_->setPageStep(std::max(1, static_cast<int>(viewport.width())));
    scroll_->setSingleStep(static_cast<int>(metrics_.cell + metrics_.gap));
    // The newest weeks are what the tab is opened for; a long history starts scrolled to them.
    if (toEnd) scroll_->setValue(maximum);
}

void CalendarTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizing keeps the same rule: a view at the end stays pinned to the newest weeks.
    updateScrollRange(scroll_->value() >= scroll_->maximum());
}

void CalendarTabView::wheelEvent(QWheelEvent* event) {
    // The grid scrolls sideways without a visible bar: a horizontal swipe, or the wheel.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 8 : event->pixelDelta();
    // Horizontal motion wins; a plain vertical wheel scrolls the grid sideways.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    // The delta is subtracted, so positive motion moves towards earlier weeks; QScrollBar clamps
    // the value to its range.
    scroll_->setValue(scroll_->value() - step);
    event->accept();
}

void CalendarTabView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The scroll bar's value is the horizontal offset the painter uses to pick the visible week
    // columns.
    paintCalendarView(p, QRectF(0, 0, width(), height()), grid_, scroll_->value(), appearance_, metrics_, flags_);
}

} // namespace brimwell
