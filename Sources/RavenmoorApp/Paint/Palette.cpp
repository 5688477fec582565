/*
 * Resolves the palette's named colour pairs for an appearance and derives text colours that hold
 * the 4.5:1 minimum. Each Pair picks its dark or light triple and scales its single alpha onto 8
 * bits; the nebula glows reuse the accent triples at small alphas. textGround lays those glows
 * over the ground once per scheme and keeps both results in function statics. readable and
 * readableOnWash check a text against that ground, or against a wash laid over it, and readableOn
 * does the work: it blends the text's alpha over the ground, measures through Contrast, and only
 * when the ratio falls short moves the colour towards black or white.
 */
#include "RavenmoorApp/Paint/Palette.hpp"

#include "RavenmoorApp/Logic/Contrast.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell {

QColor Palette::Pair::resolve(Appearance appearance) const {
    // Any appearance other than dark takes the light triple. Alpha is clamped to 0 … 1 and rounded
    // onto 255: edgePair's 0.22 gives lround(56.1) = 56.
    const Triple& t = appearance == Appearance::dark ? dark : light;
    // Alpha on the 8-bit scale, as the colour ends up in every image we draw.
    return QColor(t[0], t[1], t[2], static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
}

const Palette::Pair Palette::groundPair{{4, 6, 15}, {238, 241, 247}, 1};
const Palette::Pair Palette::cardPair{{10, 14, 28}, {255, 255, 255}, 1};
const Palette::Pair Palette::cardRaisedPair{{15, 21, 39}, {248, 250, 254}, 1};
// edge, edgeStrong and trackFill share one dark triple, so in the dark scheme they differ only by
// alpha (0.22, 0.45, 0.16).
const Palette::Pair Palette::edgePair{{140, 180, 255}, {92, 118, 168}, 0.22};
const Palette::Pair Palette::edgeStrongPair{{140, 180, 255}, {70, 96, 146}, 0.45};
const Palette::Pair Palette::trackFillPair{{140, 180, 255}, {92, 118, 168}, 0.16};
const Palette::Pair Palette::cyanPair{{79, 216, 255}, {0, 126, 168}, 1};
const Palette::Pair Palette::violetPair{{167, 123, 255}, {105, 66, 190}, 1};
const Palette::Pair Palette::goodPair{{77, 255, 176}, {0, 140, 92}, 1};
const Palette::Pair Palette::warnPair{{255, 194, 77}, {176, 112, 8}, 1};
const Palette::Pair Palette::critPair{{255, 93, 122}, {202, 40, 68}, 1};
const Palette::Pair Palette::warnHotPair{{255, 154, 77}, {196, 96, 12}, 1};
const Palette::Pair Palette::critHotPair{{255, 138, 110}, {214, 84, 60}, 1};
const Palette::Pair Palette::inkPair{{230, 237, 255}, {16, 20, 30}, 1};
const Palette::Pair Palette::dimPair{{150, 166, 200}, {88, 100, 122}, 1};
// The faintest text still reads at 4.5:1 on every surface of its scheme.
const Palette::Pair Palette::faintPair{{116, 131, 165}, {102, 110, 126}, 1};

// Components here are 0 … 1 floats, not the 0 … 255 integers of a Triple, and alpha stays at 1.
QColor Palette::dynamic(std::array<double, 3> dark, std::array<double, 3> light, Appearance appearance) {
    const auto& t = appearance == Appearance::dark ? dark : light;
    return QColor::fromRgbF(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]));
}

std::vector<Palette::Glow> Palette::nebula(Appearance appearance) {
    // Fresh Pairs from the accent triples at alphas of 0.055, 0.055 and 0.03, so the glows only
    // tint the ground; textGround lays them on in this order.
    return {
        {Pair{cyanPair.dark, cyanPair.light, 0.055}.resolve(appearance), 0.1, -0.06, 0.95},
        {Pair{violetPair.dark, violetPair.light, 0.055}.resolve(appearance), 0.92, 0.06, 0.85},
        {Pair{goodPair.dark, goodPair.light, 0.03}.resolve(appearance), 0.5, 1.08, 1.05},
    };
}

namespace {

Contrast::Rgb rgb(const QColor& c) { return {double(c.red()), double(c.green()), double(c.blue())}; }
QColor qcolor(Contrast::Rgb c) { return QColor(int(c.r), int(c.g), int(c.b)); }

} // namespace

QColor Palette::textGround(Appearance a) {
    // The window ground where its three glows meet at full strength: darker than any card in
    // the light scheme and lighter than any in the dark one (the sheen included). Every text
    // colour of every paint asks for it, and it depends on the scheme alone.
    static const auto of = [](Appearance appearance) {
        // Starts from the opaque ground and lays each glow over it by its own alpha, in nebula's
        // order, keeping the result opaque.
        Contrast::Rgb under = rgb(ground(appearance));
        for (const Glow& glow : nebula(appearance)) under = Contrast::over(rgb(glow.color), glow.color.alphaF(), under);
        return QColor(int(std::lround(under.r)), int(std::lround(under.g)), int(std::lround(under.b)));
    };
    // Both schemes are computed on the first call and kept; their inputs are constants, so the
    // stored values stay correct.
    static const QColor dark = of(Appearance::dark), light = of(Appearance::light);
    return a == Appearance::dark ? dark : light;
}

QColor Palette::readableOn(const QColor& text, const QColor& ground) {
    const Contrast::Rgb under = rgb(ground);
    // The text's own alpha is blended over the ground first, so a half-transparent colour is
    // judged by what actually shows.
    const Contrast::Rgb seen = Contrast::over(rgb(text), text.alphaF(), under);
    // Already readable: returned unchanged, its alpha included.
    if (Contrast::ratio(seen, under) >= Contrast::minimumForText) return text;
    // A luminance above 0.18 counts as a light ground, which pushes the text towards black;
    // anything darker pushes it towards white.
    const bool lightGround = Contrast::luminance(under) > 0.18;
    return qcolor(Contrast::readableOn(Contrast::Rgb{std::round(seen.r), std::round(seen.g), std::round(seen.b)},
                                       under, lightGround ? Contrast::Rgb{0, 0, 0} : Contrast::Rgb{255, 255, 255}));
}

QColor Palette::laidOver(const QColor& top, const QColor& ground) {
    const Contrast::Rgb c = Contrast::over(rgb(top), top.alphaF(), rgb(ground));
    return QColor(int(std::lround(c.r)), int(std::lround(c.g)), int(std::lround(c.b)));
}

QColor Palette::readable(const QColor& text, Appearance a) { return readableOn(text, textGround(a)); }

QColor Palette::readableOnWash(const QColor& text, const QColor& wash, double opacity, Appearance a) {
    QColor washed = wash;
    // The wash's alpha is multiplied by `opacity` and the result flattened over the text ground,
    // giving the opaque ground the text is checked against.
    washed.setAlphaF(static_cast<float>(wash.alphaF() * opacity));
    return readableOn(text, laidOver(washed, textGround(a)));
}

QColor Palette::onFill(const QColor& fill) {
    const QColor dark = ground(Appearance::dark);
    // Compares the fill's contrast with the dark ground against its contrast with white; on a tie
    // the dark ground wins.
    return Contrast::ratio(rgb(dark), rgb(fill)) >= Contrast::ratio({255, 255, 255}, rgb(fill)) ? dark
                                                                                                : QColor(Qt::white);
}

} // namespace brimwell
