#pragma once

#include <functional>

#include <QWidget>

#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Paint/WhatIfPanelPaint.hpp"

namespace brimwell {

// The what-if panel as a widget. It does not own the choice: it shows the choice it is given
// and reports the next one (a chip or Reset pressed) through onChoice; the dashboard keeps
// the choice and hands it back with the week.
class WhatIfPanelView : public QWidget {
    Q_OBJECT
public:
    explicit WhatIfPanelView(QWidget* parent = nullptr);

    // The week, its what-if space and the choice in force; redraws in place.
    void setInputs(const WeekSeries& series, const WhatIfSpace& space, const WhatIf::Choice& choice,
                   const platform::TimeZone& zone);
    void setAppearance(Appearance a);
    void setDisplayFlags(DisplayFlags flags);

    // Called with the next choice when a chip or Reset is pressed.
    std::function<void(const WhatIf::Choice&)> onChoice;

    const WhatIf::Panel& panel() const { return panel_; }
    // Where the panel's pressable parts lie in the widget.
    WhatIfPanelLayout layout() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The choice a press at `at` would make, if it lands on Reset or an enabled chip.
    std::optional<WhatIf::Choice> pressAt(QPointF at) const;

    std::optional<QPointF> pressedAt_; // a press waits for its release on the same part
    WhatIf::Panel panel_;
    WhatIf::Choice choice_;
    Appearance appearance_ = Appearance::dark;
    DisplayFlags flags_;
};

} // namespace brimwell
