/*
 * Three small pace widgets that each keep a reading and draw it with the paint functions of
 * PaceRailsPaint, with their texts from PaceRailsModel. Each setter stores the spec, refreshes the
 * tooltip or accessible text, asks for new geometry and repaints; the appearance setters only
 * repaint or recolour. Each constructor calls its setter once, so texts and size are set before
 * the view is first laid out.
 */
#include "RavenmoorApp/Widgets/PaceViews.hpp"

#include "RavenmoorApp/Logic/PaceRailsModel.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Widgets/HudParts.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace brimwell {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

// ---- PaceRatioView ----

PaceRatioView::PaceRatioView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setReading(0, 0);
}

void PaceRatioView::setReading(double tokensUsed, double timeUsed, double size) {
    spec_ = {tokensUsed, timeUsed, size};
    // One model call gives both the tooltip and the accessible texts; the help text serves as
    // tooltip and as description.
    const auto ratio = PaceRailsModel::ratio(tokensUsed, timeUsed);
    setToolTip(q(ratio.help));
    setAccessibleName(q(ratio.accessibilityLabel));
    setAccessibleDescription(q(ratio.help));
    // The size hint follows the spec, `size` included, so the layout must be told to ask again.
    updateGeometry();
    update();
}

void PaceRatioView::setAppearance(Appearance appearance) {
    appearance_ = appearance;
    update();
}

QSize PaceRatioView::sizeHint() const {
    const QSizeF size = paceRatioSize(spec_);
    // Rounded up so a fractional painted size is never clipped: 57.2 by 31.5 becomes 58 by 32.
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

void PaceRatioView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPaceRatio(painter, QRectF(rect()), spec_, appearance_);
}

// ---- PaceOverspendNoteView ----

PaceOverspendNoteView::PaceOverspendNoteView(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    line_ = new TextLine(HUDType::chakraFont(10.5, QFont::Normal), TextLine::Fit::whole, this);
    row->addWidget(line_, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setReading(0, 0);
}

void PaceOverspendNoteView::setReading(double tokensUsed, double timeUsed) {
    const QString phrase = q(PaceRailsModel::overspendPhrase(tokensUsed, timeUsed));
    line_->setText(phrase);
    // An empty phrase hides the view, so the layout gives it no space.
    setVisible(!phrase.isEmpty());
}

// No appearance is kept here; only the line's colour changes.
void PaceOverspendNoteView::setAppearance(Appearance appearance) { line_->setColor(Palette::dim(appearance)); }

QString PaceOverspendNoteView::text() const { return line_->text(); }

// ---- PaceRailsView ----

PaceRailsView::PaceRailsView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSpec({});
}

void PaceRailsView::setSpec(const PaceRailsSpec& spec, double topPadding) {
    spec_ = spec;
    topPadding_ = topPadding;
    // The rails read as one element: the two percentages in one sentence.
    setAccessibleName(q(PaceRailsModel::accessibilityLabel(spec.tokensUsed, spec.timeUsed)));
    // The height is fixed to the rails plus padding, rounded up: 41.5 plus 3 gives 45.
    setFixedHeight(static_cast<int>(std::ceil(paceRailsHeight(spec_) + topPadding_)));
    updateGeometry();
    update();
}

void PaceRailsView::setAppearance(Appearance appearance) {
    appearance_ = appearance;
    update();
}

QSize PaceRailsView::sizeHint() const {
    // The 200 width is only a hint; the expanding policy lets the layout give it any width.
    return QSize(200, static_cast<int>(std::ceil(paceRailsHeight(spec_) + topPadding_)));
}

void PaceRailsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The rails are drawn below the padding, so the padding is the space above them.
    paintPaceRails(painter, QRectF(rect()).adjusted(0, topPadding_, 0, 0), spec_, appearance_);
}

} // namespace brimwell
