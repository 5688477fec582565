#include "RavenmoorApp/Logic/MeterLayout.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

using MeterLayout::Reading;

WindowState meter(WindowKind kind, double used, double elapsed, bool anchored) {
    WindowState w;
    w.kind = kind;
    w.used = used;
    w.elapsedFraction = elapsed;
    w.confidence.anchored = anchored;
    w.resetsAt = Date::since1970(1'800'000'000);
    return w;
}

TEST(MeterLayout, ReadsTheSessionWindowElseTheBindingOne) {
    UsageSnapshot s = UsageSnapshot::warmingUp(Date{});
    EXPECT_EQ(MeterLayout::reading(s), (Reading{0, 0, false}));

    s.binding = WindowKind::weeklyAll;
    s.meters = {meter(WindowKind::weeklyAll, 0.3, 0.4, true)};
    EXPECT_EQ(MeterLayout::reading(s), (Reading{0.3, 0.4, true}));

    s.meters.insert(s.meters.begin(), meter(WindowKind::session5h, 0.7, 0.2, false));
    EXPECT_EQ(MeterLayout::reading(s), (Reading{0.7, 0.2, false}));

    s.meters = {meter(WindowKind::weeklyOpus, 0.9, 0.9, true)}; // binding kind absent
    EXPECT_EQ(MeterLayout::reading(s), (Reading{0, 0, false}));

    // A gauge percentage without a reset: the engine's window ends at now (elapsed 1), which
    // is no time share to read a pace from.
    s.meters = {meter(WindowKind::session5h, 0.7, 1.0, true)};
    s.meters[0].resetsAt.reset();
    EXPECT_EQ(MeterLayout::reading(s), (Reading{0.7, 1.0, false}));
}

TEST(MeterLayout, LookOfTheBar) {
    struct Case {
        Reading reading;
        const char* text;
        Severity severity;
        double elapsedWidth; // < 0: none
        double tokenWidth;   // < 0: none
        double notchX;       // < 0: none
    };
    const Case cases[] = {
        {{0.3, 0.5, false}, "\u2013", Severity::green, -1, -1, -1},   // idle: track only
        {{0.001, 0.5, true}, "0.0\u00D7", Severity::green, 12.5, 2.5, 12.0}, // sliver
        {{0.0, 0.5, true}, "0.0\u00D7", Severity::green, 12.5, -1, 12.0},
        {{0.5, 0.01, true}, "1.0\u00D7", Severity::green, 0.25, 12.5, -1}, // warm-up, no notch
        {{0.5, 0.99, true}, "0.5\u00D7", Severity::green, 24.75, 12.5, -1},
        {{1.4, 0.5, true}, "2.8\u00D7", Severity::red, 12.5, 25, 12.0},
        {{3, 0.1, true}, "9.9\u00D7", Severity::red, 2.5, 25, 2.0},
        {{0.62, 0.5, true}, "1.2\u00D7", Severity::amber, 12.5, 15.5, 12.0},
        {{NAN, 0.5, true}, "0.0\u00D7", Severity::green, 12.5, 25, 12.0}, // NaN share fills
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto look = MeterLayout::look(c.reading, 18);
        EXPECT_EQ(look.text, c.text);
        if (c.reading.anchored) {
            EXPECT_EQ(look.severity, c.severity);
        }
        EXPECT_EQ(look.bar, (Box{0.5, 4.5, 25, 9}));
        EXPECT_EQ(look.elapsedFill.has_value(), c.elapsedWidth >= 0);
        if (look.elapsedFill) {
            EXPECT_DOUBLE_EQ(look.elapsedFill->width, c.elapsedWidth);
        }
        EXPECT_EQ(look.tokenFill.has_value(), c.tokenWidth >= 0);
        if (look.tokenFill) {
            EXPECT_DOUBLE_EQ(look.tokenFill->width, c.tokenWidth);
        }
        EXPECT_EQ(look.notch.has_value(), c.notchX >= 0);
        if (look.notch) {
            EXPECT_DOUBLE_EQ(look.notch->x, c.notchX);
            EXPECT_EQ(look.notch->width, 2);
            EXPECT_EQ(look.notch->y, 3.5);
            EXPECT_EQ(look.notch->height, 11);
        }
    }
}

TEST(MeterLayout, BarSitsByRoundedHalfHeight) {
    // y is measured from the top here; from the bottom the bar sits at round(h - 9) / 2.
    const struct {
        double height;
        double top;
    } cases[] = {{18, 4.5}, {17, 4}, {16.5, 3.5}, {22, 6.5}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(MeterLayout::look({}, c.height).bar.y, c.top) << c.height;
}

TEST(MeterLayout, ImageWidthAndPixelSize) {
    EXPECT_EQ(MeterLayout::imageWidth(20.2), 54);
    EXPECT_EQ(MeterLayout::imageWidth(7), 40);

    EXPECT_EQ(MeterLayout::pixelSize(100, 188, 4), (std::array<int, 2>{400, 752}));
    EXPECT_EQ(MeterLayout::pixelSize(100.9, 10, 1), (std::array<int, 2>{100, 10}));
    for (double scale : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e-9, 1000.0}) {
        EXPECT_FALSE(MeterLayout::pixelSize(100, 188, scale)) << scale;
    }
    EXPECT_TRUE(MeterLayout::pixelSize(4096, 188, 4));
    EXPECT_FALSE(MeterLayout::pixelSize(4097, 188, 4));
}

TEST(MeterLayout, StripCasesReadAsTheirLabelsSay) {
    const char* texts[] = {"\u2013", "0.4\u00D7", "0.5\u00D7", "1.0\u00D7", "1.2\u00D7", "1.9\u00D7", "1.1\u00D7"};
    const Severity severities[] = {Severity::green, Severity::green, Severity::green, Severity::green,
                                   Severity::amber, Severity::red, Severity::amber};
    for (std::size_t i = 0; i < MeterLayout::menuBarStripCases.size(); ++i) {
        const auto look = MeterLayout::look(MeterLayout::menuBarStripCases[i].reading, 18);
        EXPECT_EQ(look.text, texts[i]) << i;
        if (look.anchored) {
            EXPECT_EQ(look.severity, severities[i]) << i;
        }
    }
}

// The tool tip says in words what the picture shows: the rate and its pace word, then the
// two shares the capsule lays over each other.
TEST(MeterLayout, TrayToolTipWords) {
    struct Case {
        MeterLayout::Reading reading;
        const char* description;
    };
    const Case cases[] = {
        {{0.62, 0.5, true}, "Burn rate 1.2 times, Over pace\n62% of tokens spent against 50% of the window"},
        {{0.22, 0.45, true}, "Burn rate 0.5 times, Under pace\n22% of tokens spent against 45% of the window"},
        {{0.5, 0.5, true}, "Burn rate 1.0 times, On pace\n50% of tokens spent against 50% of the window"},
        {{0.86, 0.45, true}, "Burn rate 1.9 times, Overusing\n86% of tokens spent against 45% of the window"},
        // Warm-up: the picture reads 1.0× in green, and so do the words.
        {{0.05, 0.03, true}, "Burn rate 1.0 times, On pace\n5% of tokens spent against 3% of the window"},
        // Past the cap: the rate is clamped as in the picture, the share is not.
        {{3, 0.1, true}, "Burn rate 9.9 times, Overusing\n300% of tokens spent against 10% of the window"},
        // Half a point short of the cap is not the cap reached.
        {{0.995, 0.9, true}, "Burn rate 1.1 times, Over pace\n99% of tokens spent against 90% of the window"},
        {{1.0, 0.9, true}, "Burn rate 1.1 times, Over pace\n100% of tokens spent against 90% of the window"},
        {{0.62, 0.5, false}, "No usage reading yet"},
        {{0, 0, false}, "No usage reading yet"},
    };
    for (const Case& c : cases) {
        const auto tip = MeterLayout::trayToolTip(c.reading);
        EXPECT_EQ(tip.title, "Brimwell");
        EXPECT_EQ(tip.description, c.description) << c.reading.tokensUsed << " / " << c.reading.timeUsed;
    }
    // A snapshot without any meter reads as the idle picture.
    EXPECT_EQ(MeterLayout::trayToolTip(MeterLayout::liveMeter(UsageSnapshot::warmingUp(Date{})),
                                       StatusLineInstaller::State::notInstalled)
                  .description,
              "No usage reading yet");
}

// Without a measured reading the tool tip says what is missing and where it comes from,
// beside the popover's tokens, rather than that there is no reading at all.
TEST(MeterLayout, TrayToolTipWithoutAMeasuredReading) {
    using Install = StatusLineInstaller::State;
    WindowState calibratedNoReset = meter(WindowKind::session5h, 0.4, 0.5, true);
    calibratedNoReset.resetsAt.reset();
    struct Case {
        std::optional<WindowState> meter;
        Install install;
        const char* description;
    };
    const Case cases[] = {
        {std::nullopt, Install::installed, "No usage reading yet"},
        {meter(WindowKind::session5h, 0.4, 0.5, false), Install::notInstalled,
         "No limit reading from Claude Code's status line yet\nInstall its helper in Settings"},
        {meter(WindowKind::session5h, 0.4, 0.5, false), Install::conflict,
         "No limit reading from Claude Code's status line yet\nReinstall its helper in Settings"},
        {meter(WindowKind::weeklyAll, 0.4, 0.5, false), Install::installed,
         "No limit reading from Claude Code's status line yet\nRun a Claude Code session to get one"},
        {calibratedNoReset, Install::notInstalled,
         "No reset time from Claude Code's status line yet\nThe burn rate shows once it reports one"},
        {meter(WindowKind::session5h, 0.62, 0.5, true), Install::notInstalled,
         "Burn rate 1.2 times, Over pace\n62% of tokens spent against 50% of the window"},
    };
    for (const Case& c : cases) {
        const auto tip = MeterLayout::trayToolTip(c.meter, c.install);
        EXPECT_EQ(tip.title, "Brimwell");
        EXPECT_EQ(tip.description, c.description);
    }
}

// The picture's words and colour are the pace rule's on the exact shares, as the tool tip
// and the popover read them; at a rounding edge the rounded shares would say otherwise
// (0.63 over 0.6 is exactly 1.05, which prints as 1.1 but is not over 1.05).
TEST(MeterLayout, TrayLookReadsTheExactShares) {
    struct Case {
        Reading exact;
        const char* text;
        Severity severity;
    };
    const Case cases[] = {
        {{0.63, 0.6000004, true}, "1.0\u00D7", Severity::green},
        {{0.6300004, 0.6, true}, "1.1\u00D7", Severity::amber},
        {{0.3749996, 0.3, true}, "1.2\u00D7", Severity::amber}, // rounded: 1.25, still amber
        {{0.3750004, 0.3, true}, "1.3\u00D7", Severity::red},   // rounded: 1.25, amber
        {{0.1, 0.0599996, true}, "1.0\u00D7", Severity::green}, // warm-up; rounded: 1.7, red
        {{0.62, 0.5, false}, "\u2013", Severity::green},
    };
    for (const Case& c : cases) {
        const auto look = MeterLayout::trayLook(c.exact, MeterLayout::trayPointHeight);
        EXPECT_EQ(look.text, c.text) << c.exact.tokensUsed << " / " << c.exact.timeUsed;
        if (c.exact.anchored) {
            EXPECT_EQ(look.severity, c.severity) << c.exact.tokensUsed << " / " << c.exact.timeUsed;
            const auto tip = MeterLayout::trayToolTip(c.exact);
            EXPECT_EQ(tip.description.rfind("Burn rate " + std::string(c.text).substr(0, 3) + " times", 0), 0u)
                << tip.description;
        }
        // The bar is laid out from the rounded shares, so clock jitter leaves the look as it was.
        const Reading jittered{c.exact.tokensUsed, c.exact.timeUsed + 1e-8, c.exact.anchored};
        const auto again = MeterLayout::trayLook(jittered, MeterLayout::trayPointHeight);
        EXPECT_EQ(again.elapsedFill, look.elapsedFill);
        EXPECT_EQ(again.notch, look.notch);
    }
}

// The tray draws from shares rounded to a thousandth, so clock jitter between passes cannot
// tip an edge pixel; what is not finite stays as it was for the look to handle.
TEST(MeterLayout, TrayReadingRoundsToAThousandth) {
    EXPECT_EQ(MeterLayout::trayReading({0.34, 0.4999994, true}), (Reading{0.34, 0.5, true}));
    EXPECT_EQ(MeterLayout::trayReading({0.34, 0.5000003, true}), (Reading{0.34, 0.5, true}));
    EXPECT_EQ(MeterLayout::trayReading({1.23456, 0.0004, false}), (Reading{1.235, 0, false}));
    const Reading odd = MeterLayout::trayReading({std::nan(""), std::numeric_limits<double>::infinity(), true});
    EXPECT_TRUE(std::isnan(odd.tokensUsed));
    EXPECT_TRUE(std::isinf(odd.timeUsed));
}

TEST(MeterLayout, TrayFit) {

    // A 60 × 18 meter in a 22-pixel tray square would shrink its 12-point text to 4.4 pixels:
    // the text alone goes in instead, letterboxed.
    auto fit = MeterLayout::trayFit(60, 28, 18, 22);
    EXPECT_TRUE(fit.textOnly);
    EXPECT_NEAR(fit.scale, 22.0 / 28, 1e-12);
    EXPECT_NEAR(fit.target.y, (22 - 18 * 22.0 / 28) / 2, 1e-12);
    EXPECT_NEAR(fit.target.x, 0, 1e-12);

    fit = MeterLayout::trayFit(60, 28, 18, 64); // big enough for the whole meter
    EXPECT_FALSE(fit.textOnly);
    EXPECT_NEAR(fit.scale, 64.0 / 60, 1e-12);

    fit = MeterLayout::trayFit(60, 28, 18, 256);
    EXPECT_EQ(fit.scale, 2);
    EXPECT_EQ(fit.target, (Box{68, 110, 120, 36}));

    fit = MeterLayout::trayFit(60, 28, 18, 16); // too small for a legible rate: whole, not cut
    EXPECT_TRUE(fit.textOnly);
    EXPECT_NEAR(fit.scale, 16.0 / 28, 1e-12);
    EXPECT_NEAR(fit.target.x, 0, 1e-12);
}

} // namespace
} // namespace brimwell
