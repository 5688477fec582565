/*
 * Turns a week, its what-if space and a choice into a painted what-if panel, and mouse input back
 * into the next choice. setInputs rebuilds the panel model through WhatIf::panel and keeps the
 * choice it was given. Painting, hit testing and tooltips all read whatIfPanelLayout over the same
 * panel_, so the drawn parts and the pressable ones agree. A left press is stored on mouse down
 * and resolved on release through pressAt, and the resulting choice leaves only through onChoice.
 */
#include "RavenmoorApp/Widgets/WhatIfPanelView.hpp"

#include <cmath>
#include <utility>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace brimwell {

// The widget stretches across its row, while its height stays at the hinted value that
// heightForWidth works out from the panel.
WhatIfPanelView::WhatIfPanelView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

void WhatIfPanelView::setInputs(const WeekSeries& series, const WhatIfSpace& space, const WhatIf::Choice& choice,
                                const platform::TimeZone& zone) {
    choice_ = choice;
    auto panel = WhatIf::panel(series, space, choice, zone);
    // choice_ is stored before this check, so later presses start from the new choice even when
    // the panel looks the same and no repaint is asked for.
    if (panel == panel_) return;
    // The height is treated as changing only when the changed flag or the presence of a model note
    // differs; updateGeometry makes the parent layout ask heightForWidth again.
    const bool heightMayChange = panel.changed != panel_.changed || panel.modelNote.has_value() != panel_.modelNote.has_value();
    panel_ = std::move(panel);
    if (heightMayChange) updateGeometry();
    update();
}

void WhatIfPanelView::setAppearance(Appearance a) {
    appearance_ = a;
    update();
}

void WhatIfPanelView::setDisplayFlags(DisplayFlags flags) {
    flags_ = flags;
    update();
}

// The layout is worked out afresh on every call over the current size; nothing is cached between
// calls.
WhatIfPanelLayout WhatIfPanelView::layout() const { return whatIfPanelLayout(panel_, QRectF(0, 0, width(), height())); }

int WhatIfPanelView::heightForWidth(int width) const {
    // A zero-height rect lets the layout report the height it needs at this width, and ceil rounds
    // it up, so 212.3 gives 213 and the last row is not cut.
    return static_cast<int>(std::ceil(whatIfPanelLayout(panel_, QRectF(0, 0, width, 0)).height));
}

QSize WhatIfPanelView::sizeHint() const { return {860, heightForWidth(860)}; }

void WhatIfPanelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Paints into the height the content needs at the current width, not into the widget's own
    // height.
    paintWhatIfPanel(p, QRectF(0, 0, width(), heightForWidth(width())), panel_, appearance_, flags_);
}

std::optional<WhatIf::Choice> WhatIfPanelView::pressAt(QPointF at) const {
    const auto l = layout();
    // Reset is tested before the chips and gives a default-constructed Choice.
    if (l.reset && l.reset->contains(at)) return WhatIf::Choice{};
    // A chip that is off (effort on Haiku, every chip of a week at its cap) takes no press.
    for (std::size_t i = 0; i < l.modelChips.size() && i < panel_.modelChips.size(); ++i)
        if (panel_.modelChips[i].chip.enabled && l.modelChips[i].second.contains(at))
            return WhatIf::pressModel(choice_, l.modelChips[i].first);
    // Effort chips take presses only when the current choice offers effort, even if the layout
    // places them. Both loops stop at the shorter of the layout list and the panel list.
    if (WhatIf::offersEffort(choice_))
        for (std::size_t i = 0; i < l.effortChips.size() && i < panel_.effortChips.size(); ++i)
            if (panel_.effortChips[i].chip.enabled && l.effortChips[i].second.contains(at))
                return WhatIf::pressEffort(choice_, l.effortChips[i].first);
    // Reached for a point outside every part, or on a disabled chip.
    return std::nullopt;
}

void WhatIfPanelView::mousePressEvent(QMouseEvent* event) {
    // Only the left button arms a press; any other button clears a press that is still waiting.
    pressedAt_ = event->button() == Qt::LeftButton ? std::optional<QPointF>(event->position()) : std::nullopt;
    QWidget::mousePressEvent(event);
}

void WhatIfPanelView::mouseReleaseEvent(QMouseEvent* event) {
    // Like a button: the press and the release must both land on the same chip (or Reset).
    const auto pressed = std::exchange(pressedAt_, std::nullopt);
    if (pressed && event->button() == Qt::LeftButton) {
        const auto next = pressAt(event->position());
        // Both ends are mapped to the choice they would make. A drag from one chip to another
        // gives two different choices and does nothing, and nothing is sent while onChoice is
        // unset.
        if (next && next == pressAt(*pressed) && onChoice) onChoice(*next);
    }
    QWidget::mouseReleaseEvent(event);
}

bool WhatIfPanelView::event(QEvent* event) {
    // Later matches overwrite earlier ones, so the estimate's help wins over a chip's. Empty text
    // hides any tip already showing, and returning true keeps the base class from handling the
    // event as well.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = help->pos();
        const auto l = layout();
        QString text;
        for (std::size_t i = 0; i < l.modelChips.size(); ++i)
            if (l.modelChips[i].second.contains(at)) text = QString::fromStdString(panel_.modelChips[i].chip.help);
        for (std::size_t i = 0; i < l.effortChips.size(); ++i)
            if (l.effortChips[i].second.contains(at)) text = QString::fromStdString(panel_.effortChips[i].chip.help);
        if (l.estimate && l.estimate->contains(at)) text = QString::fromUtf8(WhatIf::estimateHelp);
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace brimwell
