#pragma once

#include <optional>
#include <utility>

#include <QRectF>
#include <QSizeF>
#include <QString>

#include "RavenmoorApp/Logic/Appearance.hpp"

class QPainter;

namespace brimwell {

// The two pace rails of one limit window: tokens spent over time elapsed, with the key on
// the left, the two percentages on the right, the now line and, with an axis, the time
// scale underneath. Drawn by the popover's window cards and the interface dumps alike.
struct PaceRailsSpec {
    double tokensUsed = 0; // share of the window's cap spent, 1 = the cap
    double timeUsed = 0;   // share of the window's time elapsed
    double railHeight = 12;
    double railGap = 7;
    std::optional<std::pair<QString, QString>> axis; // the time scale's start and end texts

    bool operator==(const PaceRailsSpec&) const = default;
};

// The height the rails need (the width is the caller's): the now line's frame, and the time
// scale below it when there is an axis.
double paceRailsHeight(const PaceRailsSpec& spec);

// Draws the rails into `rect` (top-aligned). Never fails; non-finite shares draw an empty rail.
void paintPaceRails(QPainter& painter, const QRectF& rect, const PaceRailsSpec& spec, Appearance appearance);

// The burn-rate readout: the caption "burn rate" over the multiplier and its sign, coloured
// by the pace.
struct PaceRatioSpec {
    double tokensUsed = 0;
    double timeUsed = 0;
    double size = 27; // the multiplier's font size; the sign stays at 21

    bool operator==(const PaceRatioSpec&) const = default;
};

// The size the readout takes.
QSizeF paceRatioSize(const PaceRatioSpec& spec);

// Draws the readout top-left aligned in `rect`.
void paintPaceRatio(QPainter& painter, const QRectF& rect, const PaceRatioSpec& spec, Appearance appearance);

} // namespace brimwell
