#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/Contrast.hpp"
#include "RavenmoorApp/Logic/DashboardModel.hpp"
#include "RavenmoorApp/Logic/MiniChartModel.hpp"
#include "RavenmoorApp/Logic/PreviewData.hpp"
#include "RavenmoorApp/Logic/WeekChartForecast.hpp"
#include "RavenmoorApp/Logic/WhatIfPanel.hpp"
#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/DashboardPaint.hpp"
#include "RavenmoorApp/Paint/HUDSurface.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/PaintKit.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/WeekChartPaint.hpp"
#include "RavenmoorApp/Paint/WhatIfPanelPaint.hpp"
#include "RavenmoorApp/Widgets/AppearanceController.hpp"
#include "RavenmoorApp/Widgets/DashboardPieces.hpp"
#include "RavenmoorApp/Widgets/DashboardView.hpp"
#include "RavenmoorApp/Widgets/HudParts.hpp"
#include "RavenmoorApp/Widgets/NowView.hpp"
#include "RavenmoorApp/Widgets/PictureFile.hpp"
#include "RavenmoorApp/Widgets/SettingsView.hpp"
#include "RavenmoorApp/Widgets/WhatIfPanelView.hpp"
#include "PaintTestSupport.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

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

// ---- Contrast on the rendered pixels of whole views ----
// The views are rendered as the screenshots are (two pixels per point); every text is read
// against what actually ends up under it: the ground with its glows, the card with its sheen,
// the chips' and charts' washes, the plates and glows of the chart.

constexpr double kPixels = PictureFile::pixelsPerPoint;

Contrast::Rgb pixel(const QImage& image, int x, int y) {
    const QRgb v = image.pixel(x, y);
    return {double(qRed(v)), double(qGreen(v)), double(qBlue(v))};
}

struct TextReading {
    std::string name;
    double ratio = 21;
    int pixels = 0;
};

// A text drawn by a widget: its pixels are those that change when the text alone is drawn in
// a clear colour (`under`, the same view rendered so). Its colour is the pixel it changed most
// (where it covers what is under it fully), read against each pixel it lies on.
TextReading readWidgetText(const std::string& name, const QImage& shown, const QImage& under, const QRect& points) {
    TextReading r{name};
    const QRect area = QRect(points.topLeft() * kPixels, points.size() * kPixels).intersected(shown.rect());
    Contrast::Rgb text{};
    double most = 0;
    std::vector<Contrast::Rgb> grounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (shown.pixel(x, y) == under.pixel(x, y)) continue;
            const Contrast::Rgb s = pixel(shown, x, y), u = pixel(under, x, y);
            grounds.push_back(u);
            if (const double q = Contrast::ratio(s, u); q > most) most = q, text = s;
        }
    r.pixels = int(grounds.size());
    for (const auto& g : grounds) r.ratio = std::min(r.ratio, Contrast::ratio(text, g));
    return r;
}

// A text a paint function drew: `draw` draws it again, alone, in white on a clear layer the
// size of the view. Its colour is the commonest colour where it covers its pixels fully; what
// is under it is read in the one-point ring around its glyphs, where nothing of it is drawn.
TextReading readPaintedText(const std::string& name, const QImage& shown, const std::function<void(QPainter&)>& draw) {
    TextReading r{name};
    QImage mask(shown.size(), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(kPixels);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p);
    }
    const auto alpha = [&](int x, int y) {
        return x < 0 || y < 0 || x >= mask.width() || y >= mask.height() ? 0 : qAlpha(mask.pixel(x, y));
    };
    QRect drawn;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (alpha(x, y) > 0) drawn |= QRect(x, y, 1, 1);
    std::map<QRgb, int> cores;
    std::vector<Contrast::Rgb> ring;
    const int reach = int(kPixels);
    const QRect around = drawn.adjusted(-reach, -reach, reach, reach).intersected(mask.rect());
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x) {
            const int a = alpha(x, y);
            if (a >= 250) ++cores[shown.pixel(x, y)];
            if (a != 0) continue;
            bool nearText = false;
            for (int dy = -reach; dy <= reach && !nearText; ++dy)
                for (int dx = -reach; dx <= reach && !nearText; ++dx) nearText = alpha(x + dx, y + dy) > 0;
            if (nearText) ring.push_back(pixel(shown, x, y));
        }
    if (cores.empty() || ring.empty()) return r;
    // The text's colour: of the pixels it covers fully, the one standing out most from the
    // ground around it.
    std::map<std::tuple<double, double, double>, int> grounds;
    for (const auto& g : ring) ++grounds[{g.r, g.g, g.b}];
    const auto& [gr, gg, gb] =
        std::max_element(grounds.begin(), grounds.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    Contrast::Rgb text{};
    double most = 0;
    for (const auto& [rgb, count] : cores) {
        const Contrast::Rgb c{double(qRed(rgb)), double(qGreen(rgb)), double(qBlue(rgb))};
        if (const double q = Contrast::ratio(c, {gr, gg, gb}); q > most) most = q, text = c;
    }
    r.pixels = int(ring.size());
    for (const auto& g : ring) r.ratio = std::min(r.ratio, Contrast::ratio(text, g));
    return r;
}

QString shownText(QWidget* w) {
    if (auto* line = dynamic_cast<TextLine*>(w)) return line->text();
    if (auto* chip = dynamic_cast<HeaderChip*>(w)) return chip->label();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
}

// Draws the text of every text widget under `root` in a clear colour, leaving their washes,
// dots and frames as they were.
void clearTexts(QWidget& root) {
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (auto* line = dynamic_cast<TextLine*>(w)) line->setColor(Qt::transparent);
        else if (auto* chip = dynamic_cast<HeaderChip*>(w)) chip->setChip(chip->label(), chip->color(), Qt::transparent);
        else if (auto* button = dynamic_cast<ChipButton*>(w)) button->setColor(button->color(), Qt::transparent);
        else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
            QPalette palette = w->palette();
            for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) palette.setColor(role, Qt::transparent);
            w->setPalette(palette);
        }
    }
}

// `view` rendered as the picture dumps render it, over the window ground with its glows (the
// dashboard's) or over `window` (the settings window's flat colour).
QImage render(QWidget& view, Appearance a, std::optional<QColor> window = std::nullopt) {
    QImage image = PictureFile::render(view, window.value_or(Palette::ground(a)));
    if (window) return image;
    {
        QPainter p(&image);
        paintHudGround(p, QRectF(QPointF(0, 0), view.size()), a, {});
    }
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    view.hide();
    return image;
}

// Every visible text widget of `root`, read on its rendered pixels.
std::vector<TextReading> readWidgetTexts(QWidget& root, Appearance a, std::optional<QColor> window = std::nullopt) {
    const QImage shown = render(root, a, window);
    std::vector<std::pair<std::string, QRect>> texts;
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.show();
    for (QWidget* w : root.findChildren<QWidget*>()) {
        const QString text = shownText(w);
        // An inactive control's text is left out, as the contrast rules leave it out.
        if (text.trimmed().isEmpty() || !w->isVisibleTo(&root) || !w->isEnabled()) continue;
        texts.emplace_back(text.toStdString(), QRect(w->mapTo(&root, QPoint(0, 0)), w->size()));
    }
    root.hide();
    clearTexts(root);
    const QImage under = render(root, a, window);
    std::vector<TextReading> readings;
    for (const auto& [name, rect] : texts) readings.push_back(readWidgetText(name, shown, under, rect));
    return readings;
}

std::string schemeName(Appearance a) { return a == Appearance::dark ? "dark" : "light"; }

void expectReadable(const std::vector<TextReading>& readings, const std::string& where) {
    for (const auto& r : readings) {
        if (r.pixels == 0) continue; // a text without pixels here (an empty line) has nothing to read
        EXPECT_GE(r.ratio, Contrast::minimumForText) << where << ": \"" << r.name << "\" reads at " << r.ratio;
    }
}

const Date kNow = Date::since1970(1772636400); // a Wednesday noon

UsageSnapshot spent(UsageSnapshot s) {
    for (auto& m : s.meters) m.used = 1.0;
    if (s.weekSeries) {
        s.weekSeries->usedNow = 1.0;
        s.weekSeries->crossing = s.weekSeries->now - 3600;
    }
    return s;
}

UsageSnapshot unanchored(UsageSnapshot s) {
    for (auto& m : s.meters) m.confidence.anchored = false;
    return s;
}

// The popover in the states whose texts stand on washes: the sample (its chip and Exit), a
// home without the gauge (Connect gauge), a spent week and session, both schemes.
TEST(TextContrast, EveryPopoverTextReadsOnItsRenderedPixels) {
    using Install = StatusLineInstaller::State;
    using Ready = Readiness;
    const UsageSnapshot week = PreviewData::overPace(kNow, platform::TimeZone::utc());
    struct State {
        const char* name;
        PopoverState state;
    };
    const State states[] = {
        {"sample", {UsageSnapshot::warmingUp(kNow), week, Ready::noLogsFound, Install::notInstalled, std::nullopt, false}},
        {"no gauge", {unanchored(week), std::nullopt, Ready::ready, Install::notInstalled, std::nullopt, false}},
        {"spent", {spent(week), std::nullopt, Ready::ready, Install::installed, std::nullopt, false}},
    };
    for (const Appearance a : {Appearance::light, Appearance::dark})
        for (const auto& state : states) {
            NowView view;
            view.setAppearance(a, {});
            view.setState(state.state);
            const std::string where = std::string("popover, ") + state.name + ", " + schemeName(a);
            // The week card's mini chart, painted: its landing label in the right margin, by
            // the likely line's glow.
            const QImage shown = render(view, a);
            const WeekSeries& series = *(state.state.sample ? *state.state.sample : state.state.snapshot).weekSeries;
            PaintedView* chart = nullptr;
            for (QWidget* w : view.findChildren<QWidget*>())
                if (auto* painted = dynamic_cast<PaintedView*>(w); painted && painted->height() == 74) chart = painted;
            ASSERT_TRUE(chart) << where;
            const auto mini = MiniChartModel::make(series, chart->width(), chart->height(), {34, 8, 10});
            const TextReading landing = readPaintedText(mini.landingLabel, shown, [&](QPainter& p) {
                p.translate(QPointF(chart->mapTo(&view, QPoint(0, 0))));
                DashPaint::drawAnchored(p, QPointF(mini.plot.right() + 6, mini.landingY), 0, 0.5,
                                        QString::fromStdString(mini.landingLabel), HUDType::monoFont(9.5), Qt::white);
            });
            EXPECT_GT(landing.pixels, 20) << where;
            expectReadable({landing}, where);

            const auto readings = readWidgetTexts(view, a);
            EXPECT_GE(readings.size(), 8u) << state.name;
            expectReadable(readings, where);
        }
}

// The dashboard's week column: its chip, the what-if caption and the chart's labels are
// painted, the rest are text widgets.
TEST(TextContrast, EveryWeekColumnTextReadsOnItsRenderedPixels) {
    WeekSeries sample = *PreviewData::overPace(kNow, platform::TimeZone::utc()).weekSeries;
    WhatIfSpace space;
    space.byFamily = {{ModelClass::opus, 0.95}, {ModelClass::haiku, 0.05}};
    space.familyMultiplier = {{ModelClass::opus, 1}, {ModelClass::fable, 1}, {ModelClass::sonnet, 0.6},
                              {ModelClass::haiku, 0.2}};
    space.outputShare = 0.3;
    space.effortMultiplier = {{EffortLevel::low, 0.5}, {EffortLevel::medium, 0.75}, {EffortLevel::high, 1},
                              {EffortLevel::xhigh, 1.3}, {EffortLevel::max, 1.6}};
    sample.whatIf = space;
    auto estimated = sample;
    estimated.scale = SeriesScale::typicalWeeks;
    estimated.limitLevel.reset();
    estimated.crossing.reset();
    auto guessed = sample; // a first week: its reset only estimated
    guessed.boundaryEstimated = true;
    struct State {
        const char* name;
        WeekSeries series;
        bool showingSample;
    };
    const State states[] = {{"sample", sample, true}, {"no gauge", estimated, false}, {"first week", guessed, false}};
    for (const Appearance a : {Appearance::light, Appearance::dark})
        for (const auto& state : states) {
            const std::string where = std::string("week column, ") + state.name + ", " + schemeName(a);
            WeekBodyView view;
            view.setZone(platform::TimeZone::utc());
            view.setAppearance(a);
            view.setWeek(state.series, state.showingSample);
            view.setFixedWidth(900);
            view.setFixedHeight(view.heightForWidth(900) > 0 ? view.heightForWidth(900) : view.sizeHint().height());
            const QImage shown = render(view, a);
            view.setAttribute(Qt::WA_DontShowOnScreen);
            view.show();
            std::vector<TextReading> readings;
            const auto at = [&](QWidget* w) { return QPointF(w->mapTo(&view, QPoint(0, 0))); };
            const auto painted = [&](const std::string& name, QPointF origin, QPointF anchor, double ax, double ay,
                                     const QFont& font) {
                readings.push_back(readPaintedText(name, shown, [&](QPainter& p) {
                    p.translate(origin);
                    DashPaint::drawAnchored(p, anchor, ax, ay, QString::fromStdString(name), font, Qt::white);
                }));
            };
            if (const auto chip = Dashboard::chipText(state.series, state.showingSample)) {
                WeekChipView* chipView = nullptr; // no meta-object of its own: findChild cannot tell it
                for (QWidget* w : view.findChildren<QWidget*>())
                    if (auto* c = dynamic_cast<WeekChipView*>(w)) chipView = c;
                ASSERT_TRUE(chipView) << where;
                ASSERT_TRUE(chipView->isVisibleTo(&view)) << where;
                painted(*chip, at(chipView), {20, chipSize(*chip).height() / 2}, 0, 0.5,
                        HUDType::chakraFont(11, QFont::DemiBold));
            }
            if (!state.series.whatIf) {
                EXPECT_FALSE(view.whatIfPanel()->isVisibleTo(&view)) << where;
            }
            if (view.whatIfPanel()->isVisibleTo(&view)) {
                // The panel's caption at its top and its placeholder line at its bottom.
                painted("IF I CHANGE SOMETHING", at(view.whatIfPanel()), {11, 11}, 0, 0,
                        DashPaint::tracked(Typo::eyebrow(), 0.9));
                const QFont font = HUDType::chakraFont(11, QFont::Normal);
                const double h = std::max(18.0, DashPaint::textSize("M", font).height());
                const double bottom = view.whatIfPanel()->layout().height;
                painted(WhatIf::placeholder, at(view.whatIfPanel()), {11, bottom - 11 - h / 2}, 0, 0.5, font);
            }
            view.hide();
            for (const auto& r : readings) EXPECT_GT(r.pixels, 20) << where << ": " << r.name;
            expectReadable(readings, where);
            expectReadable(readWidgetTexts(view, a), where);
        }
}

// The week chart's labels as the dashboard draws them over its ground: the reset labels
// (estimated in a first week), the landing readout, the run-out text on its plate and the
// "+N% over" label, in a spent week, a week running out late and the sample week.
TEST(TextContrast, EveryChartLabelReadsOnItsRenderedPixels) {
    const WeekSeries sample = *PreviewData::overPace(kNow, platform::TimeZone::utc()).weekSeries;
    auto firstWeek = sample;
    firstWeek.boundaryEstimated = true;
    const auto overBy = [&](double usedNow, double landing, double crossingHours) {
        // The sample's forecast, bent to start at usedNow and land at `landing`.
        auto s = sample;
        const double from = s.usedNow, to = s.coneLikelyEnd.used;
        for (auto* curve : {&s.forecastLikely, &s.forecastHigh, &s.forecastLow})
            for (auto& point : *curve)
                point.used = usedNow + (point.used - from) / (to - from) * (landing - usedNow);
        for (auto& point : s.actual) point.used *= usedNow / from;
        s.usedNow = usedNow;
        s.coneLikelyEnd.used = landing;
        s.crossing = s.now + crossingHours * 3600;
        return s;
    };
    struct State {
        const char* name;
        WeekSeries series;
    };
    const State states[] = {
        {"sample", sample},
        {"first week", firstWeek},
        {"spent week", overBy(1.0, 1.85, -1)},
        {"late crossing", overBy(0.9, 1.16, 60)},
        {"crossing soon", overBy(0.97, 1.16, 6)},
    };
    const QRectF rect(0, 0, 860, 360);
    for (const Appearance a : {Appearance::light, Appearance::dark})
        for (const auto& state : states) {
            const std::string where = std::string("chart, ") + state.name + ", " + schemeName(a);
            WeekChartModel model;
            model.series = state.series;
            model.tint = Dashboard::weekTint(state.series);
            model.zone = platform::TimeZone::utc();
            QImage shown(rect.size().toSize() * kPixels, QImage::Format_ARGB32_Premultiplied);
            shown.setDevicePixelRatio(kPixels);
            {
                QPainter p(&shown);
                paintHudGround(p, rect, a, {});
                paintWeekChart(p, rect, model, a);
            }
            std::vector<TextReading> readings;
            const auto painted = [&](const std::string& name, QPointF anchor, double ax, double ay, const QFont& font) {
                readings.push_back(readPaintedText(name, shown, [&](QPainter& p) {
                    DashPaint::drawAnchored(p, anchor, ax, ay, QString::fromStdString(name), font, Qt::white);
                }));
            };
            const auto f = WeekChart::frame(model.series, rect.width(), rect.height(), model.padding);
            const auto marks = WeekChart::nowAndReset(model.series, f);
            const QFont resetFont = DashPaint::tracked(HUDType::chakraFont(8, QFont::Bold), 0.5);
            painted(marks.resetLabel, {marks.startX + 4, f.top.y - 2}, 0, 1, resetFont);
            painted(marks.resetLabel, {marks.endX - 4, f.top.y - 2}, 1, 1, resetFont);
            const auto l = WeekChart::forecastLayout(model.series, f, model.whatIfFactor, model.zone);
            for (const auto& r : l.readouts)
                painted(r.text, {r.textX, r.labelY}, 0, 0.5, DashPaint::monoSystemFont(10, QFont::Bold));
            if (l.runOut) {
                const QFont font = HUDType::chakraFont(10, QFont::Bold);
                const QSizeF size = DashPaint::textSize(QString::fromStdString(l.runOut->text), font);
                const Box plate = WeekChart::runOutPlate(*l.runOut, l.nowX, f.top.right(), size.width(), size.height());
                painted(l.runOut->text, {plate.right() - 7, plate.midY()}, 1, 0.5, font);
            }
            if (l.overLabel) {
                const QFont font = HUDType::chakraFont(10.5, QFont::Bold);
                const QSizeF size = DashPaint::textSize(QString::fromStdString(l.overLabel->text), font);
                const auto box = WeekChart::placeOverLabel(l, f.top, size.width(), size.height());
                ASSERT_TRUE(box) << where;
                painted(l.overLabel->text, {box->midX(), box->midY()}, 0.5, 0.5, font);
            }
            for (const auto& r : readings) EXPECT_GT(r.pixels, 20) << where << ": " << r.name;
            expectReadable(readings, where);
        }
}

// The settings window in the light scheme: its explanations, badges and buttons, the
// prominent "Install helper" among them.
TEST(TextContrast, EverySettingsTextReadsOnItsRenderedPixels) {
    for (const Appearance a : {Appearance::light, Appearance::dark}) {
        SettingsView view;
        view.setPalette(AppearanceController::palette(a));
        SettingsState state;
        state.authorization = NotificationAuthorization::authorized;
        view.setState(state);
        view.setFixedSize(460, 560);
        const auto readings = readWidgetTexts(view, a, view.palette().color(QPalette::Window));
        EXPECT_GE(readings.size(), 8u);
        expectReadable(readings, "settings, " + schemeName(a));
    }
}

} // namespace
} // namespace brimwell
