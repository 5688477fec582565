#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QRectF>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Logic/WhatIfPanel.hpp"

class QPainter;

namespace brimwell {

// Where the what-if panel's pressable parts lie for a panel drawn into a rectangle, so the
// widget can hit-test clicks and show help texts with the same layout the painter uses.
struct WhatIfPanelLayout {
    double height = 0;                                   // the panel's natural height
    std::optional<QRectF> reset;                         // while a choice is in force
    std::vector<std::pair<ModelClass, QRectF>> modelChips;
    std::vector<std::pair<EffortLevel, QRectF>> effortChips;
    std::optional<QRectF> estimate;                      // the "est." mark
};

// The layout of the panel at the top of `rect` (its width is used, its height ignored).
WhatIfPanelLayout whatIfPanelLayout(const WhatIf::Panel& panel, const QRectF& rect);

// Draws the panel (card, header, chip rows with notes, result row) into `rect`.
void paintWhatIfPanel(QPainter& p, const QRectF& rect, const WhatIf::Panel& panel, Appearance a,
                      DisplayFlags flags = {});

} // namespace brimwell
