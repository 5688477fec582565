#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Logic/PopoverModel.hpp"
#include "UsageGauge/StatusLineInstaller.hpp"
#include "UsageModel/UsageSnapshot.hpp"

class QLabel;
class QAbstractButton;

namespace brimwell {

class ChipButton;
class HeaderChip;
class FirstRunCard;
class GlyphButton;
class PaintedView;
class RecommendationRow;
class Spinner;
class TextLine;
class WeekMiniCard;
class WindowCard;

// What the popover shows of the store, as plain values: the scenes copy it from the store
// on every change, the dumps and tests build it directly.
struct PopoverState {
    UsageSnapshot snapshot;
    std::optional<UsageSnapshot> sample;
    Readiness readiness = Readiness::warmingUp;
    StatusLineInstaller::State installState = StatusLineInstaller::State::notInstalled;
    std::optional<std::string> lastError;
    bool isRefreshing = false;
};

// The popover: a header with the wordmark and the confidence (or sample) chip, the readings
// or a placeholder, and a footer with the update time or last error, refresh, dashboard,
// settings and quit. Built once; setState() updates every part in place, so the copy
// chip's flag survives a refresh pass. It computes nothing about usage and changes no state
// of its own: every click leaves as a signal. Fixed width 344; its height follows content.
class NowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 344;

    // The popover in the warming-up state; time texts on the machine's clock and zone.
    explicit NowView(QWidget* parent = nullptr);
    // The clock of the first warming state and the zone of the time texts, in place of the
    // machine's (tests, dumps).
    void setClock(std::function<Date()> clock, platform::TimeZone zone);

    // Shows `state`; the time-left texts count from the shown snapshot's moment, as every
    // other text of it was worded then.
    void setState(const PopoverState& state);
    // Redraws every part for `appearance` and the desktop's display options.
    void setAppearance(Appearance appearance, DisplayFlags flags);
    Appearance appearance() const { return appearance_; }

    // For tests and the app test: the parts as they stand.
    PopoverModel::Body body() const { return body_; }
    QString chipText() const;
    QString statusText() const;
    // The status line as drawn at its width: a long error shortened.
    QString statusShown() const;
    WindowCard* sessionCard() const { return session_; }
    WindowCard* weekWindowCard() const { return weekWindow_; }
    WeekMiniCard* weekCard() const { return weekMini_; }
    RecommendationRow* recommendationRow() const { return recommendation_; }
    FirstRunCard* firstRunCard() const { return firstRun_; }
    Spinner* warmingSpinner() const { return warmingSpinner_; }
    QString warmingText() const;
    QAbstractButton* refreshButton() const;
    QAbstractButton* exitButton() const;
    QAbstractButton* dashboardButton() const;
    QAbstractButton* settingsButton() const;
    QAbstractButton* quitButton() const;

signals:
    void refreshRequested();
    void sampleRequested();
    void exitSampleRequested();
    void dashboardRequested();
    void settingsRequested();
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColors();
    void refit();

    std::function<Date()> clock_;
    platform::TimeZone zone_;
    Appearance appearance_ = Appearance::dark;
    DisplayFlags flags_;
    PopoverModel::Body body_ = PopoverModel::Body::warming;

    PaintedView* wordmark_;
    HeaderChip* sampleChip_;
    ChipButton* exit_;
    HeaderChip* confidenceChip_;
    WindowCard* session_;
    WeekMiniCard* weekMini_;
    WindowCard* weekWindow_;
    RecommendationRow* recommendation_;
    QWidget* warming_;
    Spinner* warmingSpinner_;
    TextLine* warmingText_;
    FirstRunCard* firstRun_;
    TextLine* status_;
    GlyphButton* refresh_;
    Spinner* refreshing_;
    GlyphButton* dashboard_;
    GlyphButton* settings_;
    GlyphButton* quit_;
    bool statusIsError_ = false;
};

} // namespace brimwell
