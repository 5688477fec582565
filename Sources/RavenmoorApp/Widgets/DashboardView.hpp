#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Logic/WhatIfPanel.hpp"
#include "UsageModel/UsageSnapshot.hpp"

class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace brimwell {

class DisplayOptions;
class UsageStore;

class WeekChartView;
class WhatIfPanelView;
class StatTilesView;
class LegendView;
class WeekChipView;
class BannerView;
class SymbolView;
class SessionRowsView;
class ModelsTabView;
class CalendarTabView;

// The This Week column: the week's header and chip, the no-gauge banner or the what-if
// panel, the stat tiles, the week chart, its legend and the session log; or the empty state
// without a week. Its children are built once and updated in place by setWeek, so the
// chart's hover point and the session log's open state survive every new snapshot. The
// what-if choice is its own state: kept across snapshots and cleared when the shown week's
// start changes (a new week, or switching between the sample and the live week).
class WeekBodyView : public QWidget {
    Q_OBJECT
public:
    explicit WeekBodyView(QWidget* parent = nullptr);

    // The shown week (absent: the empty state) and whether it is the sample.
    void setWeek(const std::optional<WeekSeries>& series, bool showingSample);
    void setAppearance(Appearance a);
    void setDisplayFlags(DisplayFlags flags);
    void setZone(const platform::TimeZone& zone);

    const WhatIf::Choice& choice() const { return choice_; }
    // Sets the what-if choice as the panel's chips would.
    void setChoice(const WhatIf::Choice& choice);

    // Called when the banner's "Open Settings" is pressed.
    std::function<void()> onOpenSettings;

    WeekChartView* chart() const { return chart_; }
    WhatIfPanelView* whatIfPanel() const { return whatIf_; }
    QToolButton* sessionLogToggle() const { return logToggle_; }
    SessionRowsView* sessionLog() const { return log_; }
    QWidget* banner() const;

private:
    void refresh();

    std::optional<WeekSeries> series_;
    bool showingSample_ = false;
    bool hasShownWeek_ = false;
    WhatIf::Choice choice_;
    Appearance appearance_ = Appearance::dark;
    platform::TimeZone zone_ = platform::TimeZone::current();

    QWidget* empty_ = nullptr;
    SymbolView* emptyMark_ = nullptr;
    SymbolView* bannerMark_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QWidget* week_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* body_ = nullptr;
    WeekChipView* chip_ = nullptr;
    BannerView* banner_ = nullptr;
    QPushButton* settings_ = nullptr;
    WhatIfPanelView* whatIf_ = nullptr;
    StatTilesView* tiles_ = nullptr;
    WeekChartView* chart_ = nullptr;
    LegendView* legend_ = nullptr;
    QToolButton* logToggle_ = nullptr;
    SessionRowsView* log_ = nullptr;
};

// The dashboard window's content: the tabs This Week, Models and History over the window
// ground. It shows the snapshot it is handed (the sample while one is shown) and keeps only
// the what-if choice of its week column.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    explicit DashboardView(QWidget* parent = nullptr);

    // The snapshot to show and whether it is the sample week; every tab updates in place.
    void setSnapshot(const UsageSnapshot& snapshot, bool showingSample);

    // Shows the store's shown snapshot (the sample while one is set) now and after every
    // change of the snapshot or the sample. The store must outlive the view's connections,
    // which end with the view. Never writes the store.
    void bindStore(UsageStore& store);

    // Draws the cards and the ground for the desktop's display options now and after every
    // change of them.
    void bindDisplayOptions(DisplayOptions& options);
    void setDisplayFlags(DisplayFlags flags);
    void setAppearance(Appearance a);
    Appearance appearance() const { return appearance_; }

    QTabWidget* tabs() const { return tabs_; }
    WeekBodyView* weekBody() const { return weekBody_; }
    CalendarTabView* history() const { return history_; }
    ModelsTabView* models() const { return models_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;

private:
    Appearance appearance_ = Appearance::dark;
    DisplayFlags flags_;
    QTabWidget* tabs_ = nullptr;
    QScrollArea* weekScroll_ = nullptr;
    WeekBodyView* weekBody_ = nullptr;
    ModelsTabView* models_ = nullptr;
    CalendarTabView* history_ = nullptr;
};

} // namespace brimwell
