#include "RavenmoorApp/Widgets/NowView.hpp"

#include "RavenmoorApp/Logic/Contrast.hpp"
#include "RavenmoorApp/Logic/PreviewData.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Widgets/HudParts.hpp"
#include "RavenmoorApp/Widgets/PopoverCards.hpp"
#include "UsageEngine/TimeText.hpp"
#include "UsageIngest/StoreRoom.hpp"

#include "WidgetTestSupport.hpp"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brimwell {
namespace {

using testing::fixedNow;
using testing::utcZone;
using State = StatusLineInstaller::State;

class NowViewTest : public ::testing::Test {
protected:
    NowView view;
    void SetUp() override {
        view.setClock(fixedNow, utcZone());
        // Laid out as on screen, so clicks land on real buttons.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
    }

    static PopoverState live(Readiness readiness, UsageSnapshot snapshot = UsageSnapshot::warmingUp(fixedNow())) {
        PopoverState state;
        state.snapshot = std::move(snapshot);
        state.readiness = readiness;
        return state;
    }
    static UsageSnapshot sample() { return PreviewData::overPace(fixedNow() - 3600, utcZone()); }
};

TEST_F(NowViewTest, LaunchShowsTheWarmingRowAndTheGaugeChip) {
    view.setState(live(Readiness::warmingUp));
    EXPECT_EQ(view.body(), PopoverModel::Body::warming);
    EXPECT_EQ(view.chipText(), "Connect gauge");
    EXPECT_FALSE(view.sessionCard()->isVisibleTo(&view));
    EXPECT_FALSE(view.firstRunCard()->isVisibleTo(&view));
    EXPECT_EQ(view.statusText(), "updated 2:00 PM");
    EXPECT_EQ(view.width(), 344);
}

// A database that cannot be opened keeps the store warming up with an error for as long as
// the app runs; a ring turning all that time wakes the app about twelve times a second.
TEST_F(NowViewTest, TheWarmingRingTurnsOnlyWhileThereIsNoFailure) {
    struct Case {
        std::optional<std::string> lastError;
        const char* text;
        bool turning;
    };
    for (const auto& c : {Case{std::nullopt, "Reading your usage history\u2026", true},
                          Case{"SQLite error 14: unable to open database file", "Could not read your usage history", false},
                          Case{std::nullopt, "Reading your usage history\u2026", true}}) {
        auto state = live(Readiness::warmingUp);
        state.lastError = c.lastError;
        view.setState(state);
        EXPECT_EQ(view.body(), PopoverModel::Body::warming);
        EXPECT_EQ(view.warmingText(), c.text);
        EXPECT_EQ(view.warmingSpinner()->isVisibleTo(&view), c.turning);
        EXPECT_EQ(view.warmingSpinner()->isTurning(), c.turning);
    }
    // Shown again later with the failure still there, the ring stays still.
    auto failed = live(Readiness::warmingUp);
    failed.lastError = "SQLite error 26: file is not a database";
    view.setState(failed);
    view.hide();
    view.show();
    EXPECT_FALSE(view.warmingSpinner()->isTurning());
    testing::keepImage(testing::renderWidget(view), "popover-warming-failed");
}

TEST_F(NowViewTest, FirstRunCards) {
    view.setState(live(Readiness::noLogsFound));
    EXPECT_EQ(view.body(), PopoverModel::Body::firstRun);
    EXPECT_EQ(view.chipText(), "");
    EXPECT_EQ(view.firstRunCard()->titleLabel()->text(), "Nothing to measure yet");

    auto state = live(Readiness::noUsageYet);
    state.installState = State::installed;
    view.setState(state);
    EXPECT_EQ(view.firstRunCard()->titleLabel()->text(), "Waiting for your first turn");
    EXPECT_EQ(view.chipText(), "Estimated");

    testing::keepImage(testing::renderWidget(view), "popover-first-run");
    QSignalSpy sampleAsked(&view, &NowView::sampleRequested);
    QTest::mouseClick(view.firstRunCard()->sampleButton(), Qt::LeftButton);
    EXPECT_EQ(sampleAsked.count(), 1);
}

TEST_F(NowViewTest, SampleModeShowsTheSampleWithExit) {
    auto state = live(Readiness::noLogsFound);
    state.sample = sample();
    view.setState(state);
    EXPECT_EQ(view.body(), PopoverModel::Body::cards);
    EXPECT_EQ(view.chipText(), "SAMPLE");
    EXPECT_TRUE(view.exitButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.sessionCard()->isVisibleTo(&view));
    EXPECT_TRUE(view.weekCard()->isVisibleTo(&view));
    EXPECT_FALSE(view.weekWindowCard()->isVisibleTo(&view)); // a series wins over the weekly window
    EXPECT_TRUE(view.recommendationRow()->isVisibleTo(&view));
    EXPECT_EQ(view.statusText(), "updated 1:00 PM"); // the sample's own time

    testing::keepImage(testing::renderWidget(view), "popover-sample");
    QSignalSpy exitAsked(&view, &NowView::exitSampleRequested);
    QSignalSpy dashboardAsked(&view, &NowView::dashboardRequested);
    QTest::mouseClick(view.exitButton(), Qt::LeftButton);
    QTest::mouseClick(view.weekCard(), Qt::LeftButton);
    QTest::mouseClick(view.dashboardButton(), Qt::LeftButton);
    EXPECT_EQ(exitAsked.count(), 1);
    EXPECT_EQ(dashboardAsked.count(), 2);
}

// The tip's "resets in 2h 15m" is worded at the snapshot's moment, rounded to the second; the
// card beside it counts from the same moment with the same rounding, or it reads "2h 14m left"
// a few milliseconds later.
TEST_F(NowViewTest, TheCardsCountFromTheSnapshotsMomentAsTheTipDoes) {
    view.setClock([] { return fixedNow() + 0.75; }, utcZone());
    auto snapshot = sample();
    snapshot.generatedAt = fixedNow();
    for (auto& meter : snapshot.meters)
        if (meter.kind == WindowKind::session5h) meter.resetsAt = fixedNow() + (2 * 3600 + 14 * 60 + 59.6);
    view.setState(live(Readiness::ready, snapshot));
    EXPECT_EQ(TimeText::duration(2 * 3600 + 14 * 60 + 59.6), "2h 15m");
    EXPECT_EQ(view.sessionCard()->timeLeftText(), "2h 15m");
}

TEST_F(NowViewTest, WeeklyWindowCardWithoutASeries) {
    auto snapshot = sample();
    snapshot.weekSeries.reset();
    snapshot.recommendation.reset();
    view.setState(live(Readiness::ready, snapshot));
    EXPECT_TRUE(view.weekWindowCard()->isVisibleTo(&view));
    EXPECT_FALSE(view.weekCard()->isVisibleTo(&view));
    EXPECT_FALSE(view.recommendationRow()->isVisibleTo(&view));
    // The weekly card reads its clocks with the weekday.
    EXPECT_TRUE(view.weekWindowCard()->resetText().startsWith("resets ")) << view.weekWindowCard()->resetText().toStdString();
    EXPECT_EQ(view.weekWindowCard()->rails().axis.has_value(), true);
}

TEST_F(NowViewTest, ErrorsRefreshingAndDataTextsArePlain) {
    auto snapshot = sample();
    snapshot.recommendation->title = "<b>Ease off</b> & <i>wait</i>";
    auto state = live(Readiness::ready, snapshot);
    state.lastError = "SQLite error 14: unable to open database file <usage.db> " + std::string(200, 'x');
    state.isRefreshing = true;
    view.setState(state);
    EXPECT_EQ(view.statusText().toStdString(), *state.lastError);
    EXPECT_FALSE(view.refreshButton()->isVisibleTo(&view));
    EXPECT_EQ(view.width(), 344); // the long error is cut, never widens the popover
    QLabel* title = view.recommendationRow()->titleLabel();
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), "<b>Ease off</b> & <i>wait</i>");
    for (QLabel* label : view.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);

    state.isRefreshing = false;
    state.lastError.reset();
    view.setState(state);
    EXPECT_TRUE(view.refreshButton()->isVisibleTo(&view));
    QSignalSpy refreshAsked(&view, &NowView::refreshRequested);
    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(refreshAsked.count(), 1);
}

// An error that names a long path (the support folder is deep) shows its reason and the
// file's name: the path gives way in its middle, the line fits the footer, and the buttons
// stay where they are.
TEST_F(NowViewTest, ALongPathInAnErrorGivesWayBeforeItsReason) {
    auto state = live(Readiness::warmingUp);
    const std::string folder = "/home/someone-with-a-long-name/Library/Application Support/Brimwell";
    const struct {
        std::string error;
        const char* inside; // the file's name, or the reason
        const char* end;    // the reason, or the file's name
    } cases[] = {
        {"cannot open " + folder + "/usage.db: not a regular file", "/usage.db", ": not a regular file"},
        {"filesystem error: cannot create directories: Not a directory [" + folder + "]", "Not a directory [",
         "/Brimwell]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        state.lastError = c.error;
        view.setState(state);
        const std::string shown = view.statusShown().toStdString();
        EXPECT_EQ(view.statusText().toStdString(), c.error);
        EXPECT_NE(shown, c.error) << "too long for the footer to show whole";
        EXPECT_NE(shown.find(c.inside), std::string::npos) << shown;
        EXPECT_TRUE(shown.ends_with(c.end)) << shown;
        const TextLine* line = nullptr;
        for (QWidget* child : view.findChildren<QWidget*>())
            if (const auto* l = dynamic_cast<TextLine*>(child); l && l->text().toStdString() == c.error) line = l;
        ASSERT_NE(line, nullptr);
        EXPECT_LE(QFontMetricsF(line->textFont()).horizontalAdvance(QString::fromStdString(shown)), line->width());
        EXPECT_GE(view.dashboardButton()->x() - (line->x() + line->width()), 8);
        EXPECT_EQ(view.width(), 344);
    }
}

// The line a pass shows when new use finds no room on the disk stands whole in the footer
// beside the data, where a longer one lost what it was about to the ellipsis.
TEST_F(NowViewTest, TheNoRoomLineStandsWholeInTheFooter) {
    auto state = live(Readiness::ready, sample());
    for (const std::uint64_t free : {0ull, 1'000'000ull, 12'345'000'000ull}) {
        state.lastError = StoreRoom::text(StoreRoom::Step::storing, "usage.db", 0, free, "/home");
        view.setState(state);
        EXPECT_EQ(view.statusShown().toStdString(), *state.lastError);
        EXPECT_EQ(view.width(), 344);
    }
}

// The footer is centred on one line: the refresh arrow sits in the middle of its 16-point
// frame, level with the status text beside it.
TEST_F(NowViewTest, RefreshArrowIsCentredInItsFrame) {
    view.setState(live(Readiness::ready, sample()));
    QWidget* button = view.refreshButton();
    ASSERT_EQ(button->size(), QSize(16, 16));
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button->render(&image, QPoint(), QRegion(), QWidget::RenderFlags()); // the arrow alone
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, top) << "no arrow drawn";
    EXPECT_NEAR((top + bottom + 1) / 2.0, 8.0, 1.0) << top << ".." << bottom;
}

// While refreshing, a small ring stands in the same 16-wide frame; a long error leaves the
// standard gap before the buttons.
TEST_F(NowViewTest, RefreshingSpinnerAndALongError) {
    auto state = live(Readiness::ready, sample());
    state.isRefreshing = true;
    state.lastError = std::string(300, 'x');
    view.setState(state);
    QWidget* spinner = nullptr;
    for (QWidget* child : view.findChildren<QWidget*>())
        if (dynamic_cast<Spinner*>(child) && child->isVisibleTo(&view) && child->width() == 16) spinner = child;
    ASSERT_NE(spinner, nullptr);
    QImage image(spinner->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    spinner->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_LE(right - left + 1, 10) << "the ring fills its frame";
    EXPECT_NEAR((left + right + 1) / 2.0, 8.0, 1.0);
    EXPECT_GE(view.dashboardButton()->x() - (spinner->x() + spinner->width()), 8);
}

TEST_F(NowViewTest, CopyChipSurvivesAPassAndClearsAtTheFirstPressDeadline) {
    auto snapshot = sample();
    snapshot.recommendation->command = "/model sonnet";
    view.setState(live(Readiness::ready, snapshot));
    RecommendationRow* row = view.recommendationRow();
    WindowCard* card = view.sessionCard();
    QTest::mouseClick(row->commandChip(), Qt::LeftButton);
    EXPECT_TRUE(row->copied());
    EXPECT_EQ(row->commandChip()->text(), "Copied");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/model sonnet");

    // A new pass: the same widgets take the new values; the flag stays.
    QTest::qWait(1000);
    snapshot.generatedAt = fixedNow() + 30;
    view.setState(live(Readiness::ready, snapshot));
    EXPECT_EQ(view.recommendationRow(), row);
    EXPECT_EQ(view.sessionCard(), card);
    EXPECT_TRUE(row->copied());
    QTest::mouseClick(row->commandChip(), Qt::LeftButton); // a second press a second later

    // Two seconds after the first press the label reads the command again.
    QTest::qWait(1150);
    EXPECT_FALSE(row->copied());
    EXPECT_EQ(row->commandChip()->text(), "/model sonnet");
}

// What the layout gave each visible part of `view` that it needs more of: a part shorter than
// its text (wrapped text at its width) or reaching past its card or the view. Empty when the
// popover is laid out without clipping anything.
std::vector<std::string> clippedParts(QWidget& view) {
    std::vector<std::string> clipped;
    for (QWidget* part : view.findChildren<QWidget*>()) {
        if (!part->isVisibleTo(&view) || !part->findChildren<QWidget*>().isEmpty()) continue;
        const int needed = part->hasHeightForWidth() ? part->heightForWidth(part->width()) : part->sizeHint().height();
        const QRect inView(part->mapTo(&view, QPoint(0, 0)), part->size());
        const QWidget* card = part->parentWidget();
        const QRect cardInView(card->mapTo(&view, QPoint(0, 0)), card->size());
        if (part->height() < needed || !view.rect().contains(inView) || !cardInView.contains(inView))
            clipped.push_back(std::string(part->metaObject()->className()) + " " +
                              part->accessibleName().toStdString() + ": " + std::to_string(part->height()) +
                              " high, needs " + std::to_string(needed) + ", at y " + std::to_string(inView.y()) +
                              " of " + std::to_string(view.height()));
    }
    return clipped;
}

// The app hands the popover its state before it is first shown; that first opening is laid
// out whole (burn rate, the rails' time scale, the wrapped recommendation) in every body.
TEST(NowViewFirstShow, StateGivenBeforeTheFirstShowClipsNothing) {
    auto snapshot = PreviewData::overPace(fixedNow() - 3600, utcZone());
    snapshot.weekSeries.reset(); // the weekly window card, with its rails' time scale
    snapshot.recommendation->detail = "A long detail that wraps onto several lines of the row, so the row's "
                                      "height is known only once its width is.";
    const std::vector<PopoverState> states = {
        {PreviewData::overPace(fixedNow() - 3600, utcZone()), std::nullopt, Readiness::ready, State::installed,
         std::nullopt, false},
        {snapshot, std::nullopt, Readiness::ready, State::installed, std::nullopt, false},
        {UsageSnapshot::warmingUp(fixedNow()), std::nullopt, Readiness::noUsageYet, State::notInstalled, std::nullopt,
         false},
    };
    for (std::size_t i = 0; i < states.size(); ++i) {
        const PopoverState& state = states[i];
        NowView view;
        view.setClock(fixedNow, utcZone());
        view.setAppearance(Appearance::dark, {});
        view.setState(state);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QCoreApplication::processEvents();
        const auto clipped = clippedParts(view);
        EXPECT_TRUE(clipped.empty()) << ::testing::PrintToString(clipped);
        // The first opening is as tall as every later one.
        const int firstHeight = view.height();
        view.setState(state);
        EXPECT_EQ(view.height(), firstHeight);
        testing::keepImage(testing::renderWidget(view), "popover-first-show-" + std::to_string(i));
    }
}

TEST_F(NowViewTest, RendersInBothAppearances) {
    view.setState(live(Readiness::ready, sample()));
    for (auto appearance : {Appearance::dark, Appearance::light}) {
        view.setAppearance(appearance, {});
        const QImage image = testing::renderWidget(view);
        testing::keepImage(image, appearance == Appearance::dark ? "popover-dark" : "popover-light");
        EXPECT_EQ(image.width(), 344);
        EXPECT_GT(image.height(), 400);
        // The ground shows in the padding; a card's surface inside the session card.
        const QColor ground = Palette::ground(appearance);
        EXPECT_TRUE(testing::colorNear(image.pixelColor(3, image.height() / 2), ground, 40));
        const QPoint inCard = view.sessionCard()->geometry().topLeft() + QPoint(6, 40);
        const QColor cardPixel = image.pixelColor(inCard);
        EXPECT_FALSE(testing::colorNear(cardPixel, image.pixelColor(3, inCard.y()), 2)) << "no card surface";
        // Dark and light are told apart by the ground's lightness.
        EXPECT_EQ(image.pixelColor(3, 3).lightness() < 128, appearance == Appearance::dark);
    }
}

// The popover's grey texts (reset lines, details, the status line, the warming row) are ink
// made lighter by its alpha; lighter still and they no longer read on the cards or the ground.
TEST(PopoverText, SecondaryAndTertiaryReadOnEverySurface) {
    const auto rgb = [](const QColor& c) {
        return Contrast::Rgb{double(c.red()), double(c.green()), double(c.blue())};
    };
    for (const Appearance a : {Appearance::dark, Appearance::light})
        for (const QColor& surface : {Palette::ground(a), Palette::card(a), Palette::cardRaised(a)})
            for (const QColor& text : {secondaryText(a), tertiaryText(a)}) {
                const Contrast::Rgb ground = rgb(surface);
                EXPECT_GE(Contrast::ratio(Contrast::over(rgb(text), text.alphaF(), ground), ground),
                          Contrast::minimumForText)
                    << (a == Appearance::dark ? "dark" : "light") << ", alpha " << text.alphaF() << " on "
                    << surface.name().toStdString();
            }
}

} // namespace
} // namespace brimwell
