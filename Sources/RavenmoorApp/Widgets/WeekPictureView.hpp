#pragma once

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "UsageModel/WeekSeries.hpp"

#include <QColor>
#include <QWidget>

#include <string>

namespace brimwell {

// The composed picture of one week for the chart dumps, top to bottom: the headline in the
// week's tint, the stat tiles, the what-if panel (when the week has a what-if space), the
// week chart and the model legend, 10 points apart and padded 18 points, over the window
// ground. Built once for one series and one appearance; never shown on a screen.
class WeekPictureView : public QWidget {
public:
    // `name` picks the what-if choice: Sonnet at medium effort for "over", none otherwise.
    WeekPictureView(const WeekSeries& series, const std::string& name, Appearance appearance,
                    QWidget* parent = nullptr);

    // The colour that fills the whole picture.
    QColor background() const;

private:
    Appearance appearance_;
};

} // namespace brimwell
