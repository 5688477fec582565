/*
 * Implements the popover's small widgets and two dimmed-ink colour helpers. Each widget keeps its
 * content in members. Its setters call updateGeometry when the size hint can change and update to
 * repaint, and several return early on an unchanged value. sizeHint is derived from font metrics
 * and padding, and paintEvent draws from the same members through QPainter and the paint kit.
 * TextLine adds fitting: shownFont and shownText compute the font and the text for the current
 * width. Painting then places the text in the rect by alignment, or at an explicit baseline when
 * room below the baseline is set; alignBaselines sets that room for a group of lines.
 */
#include "RavenmoorApp/Widgets/HudParts.hpp"

#include "RavenmoorApp/Logic/ErrorLine.hpp"
#include "RavenmoorApp/Paint/HUDSurface.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/PaintKit.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace brimwell {

// Both read at 4.5:1 on the popover's ground and cards in either scheme.
QColor secondaryText(Appearance appearance) { return PaintKit::withOpacity(Palette::ink(appearance), 0.72); }

// Dimmer than secondaryText: 0.62 of the ink against 0.72.
QColor tertiaryText(Appearance appearance) { return PaintKit::withOpacity(Palette::ink(appearance), 0.62); }

QLabel* plainLabel(const QFont& font, Wrap wrap, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps data from being read as rich text, and no interaction means the label
    // offers no text selection by mouse or keyboard.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wrap == Wrap::yes);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // A wrapping label uses Minimum vertically, so it can grow taller than its hint to fit more
    // lines but never shrinks below it.
    if (wrap == Wrap::yes) label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    // Both roles are set: QLabel draws with WindowText, while text-entry widgets draw with Text.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// ---- TextLine ----

TextLine::TextLine(const QFont& font, Fit fit, QWidget* parent) : QWidget(parent), font_(font), fit_(fit) {
    // A whole line keeps its hint width; the other fits may stretch horizontally, and they can be
    // squeezed down to minimumSizeHint's width of 8.
    setSizePolicy(fit == Fit::whole ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TextLine::setText(const QString& text) {
    // An unchanged text returns early, so there is no geometry update and no repaint.
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void TextLine::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void TextLine::setFont(const QFont& font) {
    font_ = font;
    updateGeometry();
    update();
}

void TextLine::setTracking(double points) {
    // Tracking changes the advance of every character, and so the width hint, which is why the
    // geometry is updated.
    font_.setLetterSpacing(QFont::AbsoluteSpacing, points);
    updateGeometry();
}

void TextLine::setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }

void TextLine::setRoomBelowBaseline(double points) {
    roomBelowBaseline_ = points;
    updateGeometry();
    update();
}

// Four cases, in order. With room below the baseline set, the baseline sits that room (at least
// the descent) above the bottom. Otherwise, bottom alignment puts it the descent above the bottom,
// top alignment puts it at the ascent, and anything else centres the font's line height. Example:
// height 20, room 3 and descent 4 give a baseline at 16.
double TextLine::baseline() const {
    const QFontMetricsF metrics(font_);
    if (roomBelowBaseline_ > 0) return height() - std::max(roomBelowBaseline_, metrics.descent());
    if (alignment_ & Qt::AlignBottom) return height() - metrics.descent();
    if (alignment_ & Qt::AlignTop) return metrics.ascent();
    return (height() - metrics.height()) / 2 + metrics.ascent();
}

QSize TextLine::sizeHint() const {
    const QFontMetricsF metrics(font_);
    // The height is the ascent plus the larger of the room and the descent, the same depth
    // baseline() leaves below. The width rounds the advance up and adds one pixel.
    const double below = std::max(roomBelowBaseline_, metrics.descent());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1,
                 static_cast<int>(std::ceil(metrics.ascent() + below)));
}

void alignBaselines(std::initializer_list<TextLine*> lines) {
    double deepest = 0;
    // Descents come from each line's own font, not the shrunk shown font; deepest starts at 0.
    for (const TextLine* line : lines) deepest = std::max(deepest, QFontMetricsF(line->textFont()).descent());
    for (TextLine* line : lines) line->setRoomBelowBaseline(deepest);
}

QSize TextLine::minimumSizeHint() const {
    if (fit_ == Fit::whole) return sizeHint();
    // A line that fits by eliding or shrinking can be squeezed to 8 pixels wide but keeps its full
    // height.
    return QSize(8, sizeHint().height());
}

QFont TextLine::shownFont() const {
    // Only shrinkThenElide changes the font; every other fit draws in font_.
    if (fit_ != Fit::shrinkThenElide) return font_;
    const double natural = QFontMetricsF(font_).horizontalAdvance(text_);
    // Text that fits keeps the font, and so does empty text, whose zero advance would otherwise be
    // a divisor below.
    if (natural <= width() || natural <= 0) return font_;
    QFont smaller = font_;
    // The font scales toward the width but not below minimumScale_. A natural width of 200 at a
    // width of 150 gives 0.75, which is raised to the default 0.8; shownText then elides what
    // still overflows.
    const double scale = std::max(minimumScale_, width() / natural);
    smaller.setPointSizeF(font_.pointSizeF() * scale);
    return smaller;
}

QString TextLine::shownText() const {
    const QFontMetricsF metrics(shownFont());
    switch (fit_) {
    case Fit::whole:
        return text_;
    case Fit::pathsInMiddle:
        // ErrorLine::fit measures each candidate string through this callback, in the shown font's
        // metrics, against the widget's width.
        return QString::fromStdString(ErrorLine::fit(text_.toStdString(), width(), [&](std::string_view text) {
            return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }));
    case Fit::elide:
    case Fit::shrinkThenElide:
        break;
    }
    // elide and shrinkThenElide both cut at the right. After shrinking, text that still overflows
    // is elided in the smaller font.
    return metrics.elidedText(text_, Qt::ElideRight, width());
}

void TextLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont font = shownFont();
    painter.setFont(font);
    painter.setPen(color_);
    const QFontMetricsF metrics(font);
    const QString shown = shownText();
    // Without room below the baseline, the text is laid out inside the rect by alignment, on a
    // single line.
    if (roomBelowBaseline_ <= 0) {
        painter.drawText(QRectF(rect()), static_cast<int>(alignment_ | Qt::TextSingleLine), shown);
        return;
    }
    // On a shared baseline: a shrunk headline keeps the baseline of its row.
    const double advance = metrics.horizontalAdvance(shown);
    double x = 0;
    // Drawing at a point ignores alignment flags, so horizontal alignment is applied here by hand;
    // left alignment keeps x at 0.
    if (alignment_ & Qt::AlignRight) x = width() - advance;
    else if (alignment_ & Qt::AlignHCenter) x = (width() - advance) / 2;
    painter.drawText(QPointF(x, baseline()), shown);
}

// ---- BadgeView ----

BadgeView::BadgeView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BadgeView::setBadge(const QString& label, Severity severity) {
    if (label == label_ && severity == severity_) return;
    label_ = label;
    severity_ = severity;
    updateGeometry();
    update();
}

void BadgeView::setAppearance(Appearance appearance) {
    appearance_ = appearance;
    update();
}

// toSize rounds to the nearest integer, so the extra pixel each way keeps the widget from cutting
// the badge's edge.
QSize BadgeView::sizeHint() const { return statusBadgeSize(label_).toSize() + QSize(1, 1); }

void BadgeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The badge is painted at its own size from the top-left corner, not stretched to the widget's
    // rect.
    paintStatusBadge(painter, QRectF(QPointF(0, 0), statusBadgeSize(label_)), label_, severity_, appearance_);
}

// ---- HeaderChip ----

namespace {
QFont chipFont() { return HUDType::chakraFont(11, QFont::DemiBold); }
} // namespace

HeaderChip::HeaderChip(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HeaderChip::setChip(const QString& label, const QColor& color, const QColor& textColor) {
    if (label == label_ && color == color_ && textColor == textColor_) return;
    label_ = label;
    color_ = color;
    textColor_ = textColor;
    updateGeometry();
    update();
}

QSize HeaderChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    // Width is 8 of lead, the 6-wide dot, a gap of 4, the label and 8 trailing; height is the text
    // height plus 7. paintEvent starts the label at x 18, which is 8 + 6 + 4.
    return QSize(static_cast<int>(std::ceil(8 + 6 + 4 + metrics.horizontalAdvance(label_) + 8)),
                 static_cast<int>(std::ceil(metrics.height() + 7)));
}

void HeaderChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath back;
    back.addRoundedRect(QRectF(rect()), 3, 3);
    // The wash is the chip colour at 16 % opacity, under a solid dot centred vertically.
    painter.fillPath(back, PaintKit::withOpacity(color_, 0.16));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(8, height() / 2.0 - 3, 6, 6));
    painter.setFont(chipFont());
    painter.setPen(textColor_);
    painter.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

// ---- GlyphButton ----

GlyphButton::GlyphButton(Glyph glyph, double side, double leading, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph), side_(side), leading_(leading) {
    // The width includes the leading space before the glyph; the height is the glyph's side alone.
    setFixedSize(static_cast<int>(std::ceil(side + leading)), static_cast<int>(std::ceil(side)));
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: clicking the button does not give it focus.
    setFocusPolicy(Qt::TabFocus);
}

void GlyphButton::setColor(const QColor& color) {
    color_ = color;
    update();
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = color_;
    // While pressed, the glyph is dimmed to 60 % of its colour.
    if (isDown()) color = PaintKit::withOpacity(color, 0.6);
    // A frame taller than the glyph (the refresh button's) keeps it in the middle.
    paintGlyph(painter, QRectF(leading_, (height() - side_) / 2, side_, side_), glyph_, color);
}

// ---- ChipButton ----

ChipButton::ChipButton(const QFont& font, double padX, double padY, QWidget* parent)
    : QAbstractButton(parent), font_(font), padX_(padX), padY_(padY) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void ChipButton::setColor(const QColor& color, const QColor& textColor) {
    color_ = color;
    textColor_ = textColor;
    update();
}

void ChipButton::setGlyph(std::optional<Glyph> glyph, double glyphSize) {
    glyph_ = glyph;
    glyphSize_ = glyphSize;
    updateGeometry();
    update();
}

void ChipButton::setWash(bool wash) {
    wash_ = wash;
    update();
}

void ChipButton::setLabel(const QString& text) {
    // The size hint depends on the text, so the geometry is updated after setText; an unchanged
    // text returns before any of it.
    if (text == this->text()) return;
    setText(text);
    updateGeometry();
    update();
}

QSize ChipButton::sizeHint() const {
    const QFontMetricsF metrics(font_);
    double width = metrics.horizontalAdvance(text()) + 2 * padX_;
    // A glyph adds its size plus the 4-point gap that paintEvent leaves after it.
    if (glyph_) width += glyphSize_ + 4;
    // The height fits whichever of the text and the glyph is taller.
    const double height = std::max(metrics.height(), glyphSize_) + 2 * padY_;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void ChipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (wash_) {
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()), 3, 3);
        // The wash deepens from 16 % to 28 % while the button is pressed.
        painter.fillPath(back, PaintKit::withOpacity(color_, isDown() ? 0.28 : 0.16));
    }
    double x = padX_;
    if (glyph_) {
        // The glyph uses textColor(), which falls back to the wash colour when no text colour was
        // set.
        paintGlyph(painter, QRectF(x, (height() - glyphSize_) / 2, glyphSize_, glyphSize_), *glyph_, textColor());
        x += glyphSize_ + 4;
    }
    painter.setFont(font_);
    painter.setPen(textColor());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
}

// ---- Spinner ----

Spinner::Spinner(double side, QWidget* parent) : QWidget(parent), side_(side), timer_(new QTimer(this)) {
    setFixedSize(static_cast<int>(std::ceil(side)), static_cast<int>(std::ceil(side)));
    // Each 80 ms tick advances one of 12 steps, so a full turn takes 960 ms.
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        // The modulo keeps step_ in 0..11, so the arc's start angle repeats after 360°.
        step_ = (step_ + 1) % 12;
        update();
    });
}

void Spinner::setColor(const QColor& color) {
    color_ = color;
    update();
}

// The fixed size set in the constructor serves as the hint.
QSize Spinner::sizeHint() const { return size(); }

bool Spinner::isTurning() const { return timer_->isActive(); }

// The timer runs only while the spinner is shown. step_ is kept when it stops, so the arc resumes
// from where it stopped.
void Spinner::showEvent(QShowEvent*) { timer_->start(); }

void Spinner::hideEvent(QHideEvent*) { timer_->stop(); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The ring keeps its own size in a larger frame (the refresh button's 16), centred.
    const double inset = std::max(side_ * 0.12, 1.0);
    // The ring's side is side_ unless the widget is smaller, in which case it takes the smaller
    // dimension.
    const double side = std::min({side_, static_cast<double>(width()), static_cast<double>(height())});
    const QRectF ring = QRectF(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side))
                            .adjusted(inset, inset, -inset, -inset);
    painter.setPen(PaintKit::pen(PaintKit::withOpacity(color_, 0.25), std::max(side_ * 0.12, 1.2), Qt::RoundCap));
    painter.drawEllipse(ring);
    painter.setPen(PaintKit::pen(color_, std::max(side_ * 0.12, 1.2), Qt::RoundCap));
    // Qt angles are in sixteenths of a degree, with counterclockwise positive. The 100° arc starts
    // 30° further clockwise at each step, so it turns clockwise; step 3, for example, starts at
    // −90°.
    painter.drawArc(ring, -step_ * 30 * 16, 100 * 16);
}

// ---- PaintedView ----

void PaintedView::setPaint(PaintFunction paint) {
    // The view repaints at once with the new function.
    paint_ = std::move(paint);
    update();
}

void PaintedView::setHint(QSize hint) {
    // An unchanged hint skips the layout update; no repaint is needed, since the face depends only
    // on the paint function and the rect.
    if (hint == hint_) return;
    hint_ = hint;
    updateGeometry();
}

void PaintedView::paintEvent(QPaintEvent*) {
    // With no paint function set, nothing is painted.
    if (!paint_) return;
    QPainter painter(this);
    paint_(painter, QRectF(rect()));
}

} // namespace brimwell
