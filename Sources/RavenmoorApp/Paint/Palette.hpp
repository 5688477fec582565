#pragma once

#include <array>
#include <vector>

#include <QColor>

#include "RavenmoorApp/Logic/Appearance.hpp"

namespace brimwell {

// The named colours every window draws with. Each has a dark and a light value and resolves
// against the appearance the caller passes down, so a paint function never reads a global
// theme. The menu-bar image and the app icon keep fixed colours of their own and never use
// these. Cheap: every accessor builds a QColor from constants; nothing is cached.
struct Palette {
    // An sRGB triple, components 0 … 255.
    using Triple = std::array<int, 3>;

    // A named colour: its dark and light triples and one alpha for both.
    struct Pair {
        Triple dark;
        Triple light;
        double alpha = 1;

        // The colour for `appearance`: the dark triple in the dark, else the light one.
        QColor resolve(Appearance appearance) const;
    };

    static const Pair groundPair, cardPair, cardRaisedPair, edgePair, edgeStrongPair, trackFillPair,
        cyanPair, violetPair, goodPair, warnPair, critPair, warnHotPair, critHotPair, inkPair, dimPair,
        faintPair;

    static QColor ground(Appearance a) { return groundPair.resolve(a); }
    static QColor card(Appearance a) { return cardPair.resolve(a); }
    static QColor cardRaised(Appearance a) { return cardRaisedPair.resolve(a); }
    static QColor edge(Appearance a) { return edgePair.resolve(a); }
    static QColor edgeStrong(Appearance a) { return edgeStrongPair.resolve(a); }
    static QColor trackFill(Appearance a) { return trackFillPair.resolve(a); }
    static QColor cyan(Appearance a) { return cyanPair.resolve(a); }
    static QColor violet(Appearance a) { return violetPair.resolve(a); }
    static QColor good(Appearance a) { return goodPair.resolve(a); }
    static QColor warn(Appearance a) { return warnPair.resolve(a); }
    static QColor crit(Appearance a) { return critPair.resolve(a); }
    static QColor warnHot(Appearance a) { return warnHotPair.resolve(a); }
    static QColor critHot(Appearance a) { return critHotPair.resolve(a); }
    static QColor ink(Appearance a) { return inkPair.resolve(a); }
    static QColor dim(Appearance a) { return dimPair.resolve(a); }
    static QColor faint(Appearance a) { return faintPair.resolve(a); }

    // Aliases: the very same colours under their older names.
    static QColor bg(Appearance a) { return ground(a); }
    static QColor hairline(Appearance a) { return edge(a); }
    static QColor accent(Appearance a) { return cyan(a); }

    // A colour from two triples of components 0 … 1 (dark, light) at alpha 1, resolved for
    // `appearance`; the chart buckets and the history calendar build theirs this way.
    static QColor dynamic(std::array<double, 3> dark, std::array<double, 3> light, Appearance appearance);

    // One background glow of the window ground: its colour, its centre as fractions of the
    // view's width and height (may lie outside 0 … 1) and its radius as a fraction of the
    // larger side.
    struct Glow {
        QColor color;
        double x;
        double y;
        double r;
    };

    // The three glows of the window ground (cyan, violet, good), drawn in this order.
    static std::vector<Glow> nebula(Appearance appearance);

    // ---- Text that reads ----
    // Every text keeps at least 4.5:1 against what lies under it. The accents were chosen as
    // fills and lines; as texts some of them need to be a little darker in the light scheme
    // (or lighter in the dark one), while their fills stay as they are.

    // The surface a text is held against when its caller does not name one: the window ground
    // with all its glows laid over it, closer to text colours than any card or sheen.
    static QColor textGround(Appearance appearance);
    // `text` as drawn on the opaque `ground`: itself when it reads at 4.5:1 there (its alpha
    // laid over the ground), else its colour over the ground moved towards black on a light
    // ground or white on a dark one just far enough to read.
    static QColor readableOn(const QColor& text, const QColor& ground);
    // `top` laid over the opaque `ground` by its alpha, as an opaque colour.
    static QColor laidOver(const QColor& top, const QColor& ground);
    // readableOn the text ground of `appearance`.
    static QColor readable(const QColor& text, Appearance appearance);
    // `text` on a chip or button washed with `wash` at `opacity` over the text ground: the
    // wash is part of the ground it must read on.
    static QColor readableOnWash(const QColor& text, const QColor& wash, double opacity, Appearance appearance);
    // The text on a solid `fill` (a selected chip): the darkest ground colour or white,
    // whichever stands out more.
    static QColor onFill(const QColor& fill);
};

} // namespace brimwell
