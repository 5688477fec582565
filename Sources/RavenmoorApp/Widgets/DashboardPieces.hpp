#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "RavenmoorApp/Logic/CalendarGrid.hpp"
#include "RavenmoorApp/Logic/DashboardModel.hpp"
#include "RavenmoorApp/Paint/DashboardPaint.hpp"
#include "RavenmoorApp/Paint/Glyphs.hpp"

class QScrollBar;

namespace brimwell {

// The dashboard's small painted widgets. Each holds the value it draws, takes a new one in
// place, and draws through the paint function of the same name.

class StatTilesView : public QWidget {
public:
    explicit StatTilesView(QWidget* parent = nullptr);
    void setTiles(std::vector<StatTile> tiles, Appearance a);
    void setDisplayFlags(DisplayFlags flags);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {860, heightForWidth(860)}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<StatTile> tiles_;
    Appearance appearance_ = Appearance::dark;
    DisplayFlags flags_;
};

class LegendView : public QWidget {
public:
    explicit LegendView(QWidget* parent = nullptr);
    void setLegend(std::vector<Dashboard::LegendLine> lines, std::vector<ChartBucket> buckets, Dashboard::Tint tint,
                   Appearance a);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<Dashboard::LegendLine> lines_;
    std::vector<ChartBucket> buckets_;
    Dashboard::Tint tint_ = Dashboard::Tint::cyan;
    Appearance appearance_ = Appearance::dark;
};

class WeekChipView : public QWidget {
public:
    explicit WeekChipView(QWidget* parent = nullptr);
    // The chip's text, or none to hide it.
    void setChip(std::optional<std::string> text, Appearance a);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string text_;
    Appearance appearance_ = Appearance::dark;
};

// One of the kit's glyphs at a fixed size in one colour: the symbols of the banner and the
// empty week.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(Glyph glyph, double size, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    const QColor& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Glyph glyph_;
    QColor color_;
};

// The warn-tinted card behind the no-gauge banner's row.
class BannerView : public QWidget {
public:
    explicit BannerView(QWidget* parent = nullptr);
    void setAppearance(Appearance a);
    void setDisplayFlags(DisplayFlags flags);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Appearance appearance_ = Appearance::dark;
    DisplayFlags flags_;
};

// The session log's rows, newest first, each with its plain summary as help text.
class SessionRowsView : public QWidget {
public:
    explicit SessionRowsView(QWidget* parent = nullptr);
    void setRows(std::vector<Dashboard::SessionLogRow> rows, Appearance a);
    const std::vector<Dashboard::SessionLogRow>& rows() const { return rows_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    double rowHeight() const;
    std::vector<Dashboard::SessionLogRow> rows_;
    Appearance appearance_ = Appearance::dark;
};

// The Models tab.
class ModelsTabView : public QWidget {
public:
    explicit ModelsTabView(QWidget* parent = nullptr);
    void setModels(const ModelBreakdown& models, Appearance a);
    void setAppearance(Appearance a);
    void setDisplayFlags(DisplayFlags flags);
    QSize sizeHint() const override { return {640, 300}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ModelBreakdown models_;
    Appearance appearance_ = Appearance::dark;
    DisplayFlags flags_;
};

// The History tab: one painter for the visible week columns of the grid, scrolled sideways
// by the wheel or a swipe without a visible bar (the scroll bar only holds the position). However far back the days reach, only the columns in view are
// drawn, and no widget is made per day or per week.
class CalendarTabView : public QWidget {
public:
    explicit CalendarTabView(QWidget* parent = nullptr);
    void setDays(const std::vector<DayCell>& days, const platform::TimeZone& zone, Appearance a);
    void setAppearance(Appearance a);
    void setDisplayFlags(DisplayFlags flags);
    const CalendarGrid& grid() const { return grid_; }
    QScrollBar* scrollBar() const { return scroll_; }
    QSize sizeHint() const override { return {640, 300}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void updateScrollRange(bool toEnd);
    std::vector<DayCell> days_;
    CalendarGrid grid_;
    CalendarMetrics metrics_;
    QScrollBar* scroll_ = nullptr;
    Appearance appearance_ = Appearance::dark;
    DisplayFlags flags_;
};

} // namespace brimwell
