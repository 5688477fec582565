#include "RavenmoorApp/Logic/Contrast.hpp"
#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/HUDSurface.hpp"
#include "RavenmoorApp/Paint/PaintKit.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/WhatIfPanelPaint.hpp"
#include "PaintTestSupport.hpp"

#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brimwell {
namespace {

using PaintKit::withOpacity;

Contrast::Rgb rgb(const QColor& c) { return {double(c.red()), double(c.green()), double(c.blue())}; }

// `color` laid over the opaque `ground` by its alpha, as a pixel ends up.
Contrast::Rgb seen(const QColor& color, const Contrast::Rgb& ground) {
    return Contrast::over(rgb(color), color.alphaF(), ground);
}

// The contrast of a text colour on a ground that may itself be a wash over another.
double contrast(const QColor& text, const Contrast::Rgb& ground) { return Contrast::ratio(seen(text, ground), ground); }

TEST(Contrast, MatchesTheWcagMeasure) {
    EXPECT_NEAR(Contrast::ratio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(Contrast::ratio({255, 255, 255}, {255, 255, 255}), 1.0, 1e-9);
    EXPECT_NEAR(Contrast::ratio({118, 118, 118}, {255, 255, 255}), 4.54, 0.01); // the classic grey that passes
    // The fault: white on the selected chip's mint in the dark.
    EXPECT_NEAR(Contrast::ratio({255, 255, 255}, {77, 255, 176}), 1.29, 0.01);
    // A colour that reads is kept; one that does not moves only as far as it must.
    EXPECT_EQ(Contrast::readableOn({0, 0, 0}, {255, 255, 255}, {0, 0, 0}), (Contrast::Rgb{0, 0, 0}));
    const Contrast::Rgb moved = Contrast::readableOn({176, 112, 8}, {238, 241, 247}, {0, 0, 0});
    EXPECT_GE(Contrast::ratio(moved, {238, 241, 247}), 4.5);
    EXPECT_LT(Contrast::ratio(moved, {238, 241, 247}), 4.7);
}

// Every text colour the palette hands out, on every surface it is drawn on, in both schemes:
// the window ground, the cards, the washed chips, badges and buttons, the tinted tiles and
// the selected what-if chips. Each reads at 4.5:1 at least.
TEST(TextContrast, EveryTextOnItsGroundReadsInBothSchemes) {
    struct Pair {
        std::string name;
        QColor text;
        Contrast::Rgb ground;
    };
    for (const Appearance a : {Appearance::dark, Appearance::light}) {
        const std::string scheme = a == Appearance::dark ? "dark: " : "light: ";
        std::vector<Pair> pairs;
        const std::vector<std::pair<std::string, QColor>> surfaces{
            {"ground", Palette::ground(a)}, {"card", Palette::card(a)}, {"cardRaised", Palette::cardRaised(a)}};
        const std::vector<std::pair<std::string, QColor>> accents{
            {"cyan", Palette::cyan(a)},       {"violet", Palette::violet(a)},   {"good", Palette::good(a)},
            {"warn", Palette::warn(a)},       {"crit", Palette::crit(a)},       {"warnHot", Palette::warnHot(a)},
            {"critHot", Palette::critHot(a)},
        };
        for (const auto& [groundName, groundColor] : surfaces) {
            const Contrast::Rgb g = rgb(groundColor);
            // The plain text colours, used as they are.
            for (const auto& [name, text] : std::vector<std::pair<std::string, QColor>>{
                     {"ink", Palette::ink(a)},
                     {"dim", Palette::dim(a)},
                     {"faint", Palette::faint(a)},
                     {"primary", DashPaint::primary(a)},
                     {"secondary", DashPaint::secondary(a)},
                     {"tertiary", DashPaint::tertiary(a)},
                 })
                pairs.push_back({name + " on " + groundName, text, g});
            // Accent texts (headlines, readouts, chart labels, badges, results) as drawn.
            for (const auto& [name, accent] : accents) {
                pairs.push_back({"readable " + name + " on " + groundName, Palette::readable(accent, a), g});
                // Chips, buttons and badges washed with their own colour (0.16; the tooltip's 0.18).
                for (double wash : {0.16, 0.18}) {
                    const Contrast::Rgb washed = seen(withOpacity(accent, wash), g);
                    pairs.push_back({name + " chip text on its wash over " + groundName,
                                     Palette::readableOnWash(accent, accent, wash, a), washed});
                }
                // A stat tile washed with its standing's colour: value and label.
                const Contrast::Rgb tile = seen(withOpacity(accent, 0.18), g);
                pairs.push_back({"primary on a " + name + " tile over " + groundName, DashPaint::primary(a), tile});
                pairs.push_back({"secondary on a " + name + " tile over " + groundName, DashPaint::secondary(a), tile});
            }
            // The status badges' words.
            for (Severity s : {Severity::green, Severity::amber, Severity::red})
                pairs.push_back({"badge " + std::to_string(int(s)) + " on " + groundName,
                                 Palette::readable(statusBadgeColor(s, a), a), g});
        }
        // The selected what-if chips: their text on their solid fill.
        for (const auto& [name, fill] : std::vector<std::pair<std::string, QColor>>{
                 {"good", Palette::good(a)}, {"crit", Palette::crit(a)}})
            pairs.push_back({"selected " + name + " chip", Palette::onFill(fill), rgb(fill)});

        for (const auto& p : pairs)
            EXPECT_GE(contrast(p.text, p.ground), Contrast::minimumForText) << scheme << p.name;
    }
}

TEST(TextContrast, ColoursThatReadAreLeftAsTheyAre) {
    // The dark scheme's accents all read on its cards: nothing about them changes.
    for (const QColor c : {Palette::cyan(Appearance::dark), Palette::good(Appearance::dark),
                           Palette::warn(Appearance::dark), Palette::crit(Appearance::dark)})
        EXPECT_EQ(Palette::readable(c, Appearance::dark), c);
    // The selected chip keeps its fill; its text is the dark ground on mint, white on the
    // light scheme's red.
    EXPECT_EQ(Palette::onFill(Palette::good(Appearance::dark)), Palette::ground(Appearance::dark));
    EXPECT_EQ(Palette::onFill(Palette::crit(Appearance::light)), QColor(Qt::white));
}

// The chips as painted: the text of a selected chip is drawn in the colour that reads on its
// fill (white pixels on the dark scheme's mint were the fault), and the fill keeps its colour.
TEST(TextContrast, SelectedWhatIfChipsAreDrawnInTheirReadableText) {
    WhatIf::Panel panel;
    panel.modelChips = {{ModelClass::sonnet, {"Sonnet", false, true, false, true, ""}},
                        {ModelClass::opus, {"Opus", false, true, true, true, ""}}};
    panel.effortChips = {{EffortLevel::high, {"High", true, false, false, true, ""}}};
    panel.effortNote = "now";
    for (const Appearance a : {Appearance::dark, Appearance::light}) {
        QImage image = testing::canvas(400, 200);
        {
            QPainter p(&image);
            paintWhatIfPanel(p, QRectF(0, 0, 400, 200), panel, a);
        }
        const auto layout = whatIfPanelLayout(panel, QRectF(0, 0, 400, 200));
        ASSERT_EQ(layout.modelChips.size(), 2u);
        for (const auto& [model, box] : layout.modelChips) {
            const QColor fill = model == ModelClass::sonnet ? Palette::good(a) : Palette::crit(a);
            const QColor text = Palette::onFill(fill);
            int fillPixels = 0, textPixels = 0;
            for (int y = int(box.top()) + 2; y < int(box.bottom()) - 2; ++y)
                for (int x = int(box.left()) + 2; x < int(box.right()) - 2; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    fillPixels += testing::colorNear(c, fill, 3) ? 1 : 0;
                    textPixels += testing::colorNear(c, text, 40) ? 1 : 0;
                }
            EXPECT_GT(fillPixels, 100) << int(a) << " " << int(model);
            EXPECT_GT(textPixels, 10) << int(a) << " " << int(model);
        }
    }
}

} // namespace
} // namespace brimwell
