#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Logic/PopoverModel.hpp"
#include "RavenmoorApp/Paint/PaceRailsPaint.hpp"
#include "UsageModel/Recommendation.hpp"
#include "UsageModel/WeekSeries.hpp"
#include "UsageModel/WindowState.hpp"

class QLabel;

namespace brimwell {

class BadgeView;
class ChipButton;
class PaceOverspendNoteView;
class PaceRailsView;
class PaceRatioView;
class PaintedView;
class TextLine;

// The cards of the popover. Each is built once, takes new values in place with a setter
// (so its own state, such as the command chip's "Copied", survives a refresh pass), draws
// on the kit's card surface and reads no store: clicks leave through signals or callbacks.

// A card on the kit's panel surface (no tint, radius 12) in the owner's appearance.
class HudCard : public QWidget {
public:
    explicit HudCard(QWidget* parent = nullptr) : QWidget(parent) {}
    // Redraws the card and re-colours its children for `appearance` and the display options.
    void setAppearance(Appearance appearance, DisplayFlags flags);
    Appearance appearance() const { return appearance_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Re-colours the card's children for appearance().
    virtual void applyColors() = 0;

private:
    Appearance appearance_ = Appearance::dark;
    DisplayFlags flags_;
};

// One limit window: pace badge, burn-rate readout, time left and reset, overspend note and
// the pace rails.
class WindowCard : public HudCard {
public:
    // `title` is shown upper-cased; a `weekly` card reads its clocks as "Mon 9 AM".
    WindowCard(QString title, bool weekly, QWidget* parent = nullptr);
    // Shows `meter` as of `now`, its shares as `reading` gives them (a dash where unknown);
    // clock texts on `zone`'s wall clock.
    void setMeter(const WindowState& meter, PopoverModel::CardReading reading, Date now, const platform::TimeZone& zone);

    // For tests: what the card shows now.
    QString badgeText() const;
    QString timeLeftText() const;
    QString resetText() const;
    QString overspendText() const;
    const PaceRailsSpec& rails() const;

protected:
    void applyColors() override;

private:
    bool weekly_;
    TextLine* title_;
    BadgeView* badge_;
    PaceRatioView* ratio_;
    TextLine* timeLeft_;
    TextLine* left_;
    TextLine* reset_;
    PaceOverspendNoteView* overspend_;
    PaceRailsView* railsView_;
};

// The engine's recommendation, with a chip that copies its command.
class RecommendationRow : public HudCard {
public:
    explicit RecommendationRow(QWidget* parent = nullptr);
    // Shows the title, the detail when there is one and the command chip when there is a
    // command; the chip's "Copied" flag is kept.
    void setRecommendation(const Recommendation& recommendation);
    bool copied() const { return copied_; }
    ChipButton* commandChip() const { return chip_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }

protected:
    void applyColors() override;

private:
    void copyCommand();
    void setCopied(bool copied);

    Recommendation rec_;
    bool copied_ = false;
    PaintedView* icon_;
    QLabel* title_;
    QLabel* detail_;
    ChipButton* chip_;
};

// The compact week: badge, headline, reset line, the mini chart and two stats. A click
// anywhere on it calls the dashboard callback.
class WeekMiniCard : public HudCard {
public:
    explicit WeekMiniCard(QWidget* parent = nullptr);
    // Shows `series` with its compact week texts; dates on `zone`'s wall clock.
    void setSeries(const WeekSeries& series, const platform::TimeZone& zone);
    // What a click on the card calls.
    void onOpenDashboard(std::function<void()> open) { open_ = std::move(open); }

    QString headlineText() const;
    QString badgeText() const;
    QString resetLineText() const;

protected:
    void applyColors() override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WeekSeries series_;
    std::function<void()> open_;
    TextLine* eyebrow_;
    BadgeView* badge_;
    TextLine* headline_;
    TextLine* resetLine_;
    PaintedView* chart_;
    TextLine* statValues_[2];
    TextLine* statLabels_[2];
};

// Shown while nothing can be measured: why, and a button that puts a sample week on screen.
class FirstRunCard : public HudCard {
public:
    explicit FirstRunCard(QWidget* parent = nullptr);
    // The title and body for why nothing can be shown yet.
    void setReadiness(Readiness readiness);
    // What "See a sample week" calls.
    void onSample(std::function<void()> sample) { sample_ = std::move(sample); }
    QLabel* titleLabel() const { return title_; }
    ChipButton* sampleButton() const { return button_; }

protected:
    void applyColors() override;

private:
    std::function<void()> sample_;
    PaintedView* icon_;
    QLabel* title_;
    QLabel* body_;
    ChipButton* button_;
};

} // namespace brimwell
