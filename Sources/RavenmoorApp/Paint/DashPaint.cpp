/*
 * Implements the shared drawing helpers. These are the label colours (white or black at fixed
 * opacities), the week tint lookup, system fonts passed through HUDType::qtPointSize, one-line
 * text placed by a fractional anchor, wrapped text with an optional line cap, and a rounded
 * rectangle with a clamped radius. drawWrapped and wrappedHeight build the same QTextLayout
 * through layoutText, so a height measured beforehand matches what is drawn. Both text-drawing
 * functions save and restore the painter around their pen and font changes.
 */
#include "RavenmoorApp/Paint/DashPaint.hpp"

#include <algorithm>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"

namespace brimwell::DashPaint {
namespace {

// A dark appearance gets white text and a light one gets black, each at its own opacity.
QColor label(Appearance a, double alphaDark, double alphaLight) {
    return a == Appearance::dark ? QColor::fromRgbF(1, 1, 1, static_cast<float>(alphaDark))
                                 : QColor::fromRgbF(0, 0, 0, static_cast<float>(alphaLight));
}

} // namespace

// Strong enough that each reads at 4.5:1 on every surface of its appearance; the steps
// between them stay visible.
QColor primary(Appearance a) { return label(a, 0.85, 0.85); }
QColor secondary(Appearance a) { return label(a, 0.6, 0.66); }
QColor tertiary(Appearance a) { return label(a, 0.48, 0.57); }

// crit breaks out to the return after the switch, and so does any value outside the listed cases.
QColor tint(Dashboard::Tint t, Appearance a) {
    switch (t) {
    case Dashboard::Tint::cyan: return Palette::cyan(a);
    case Dashboard::Tint::good: return Palette::good(a);
    case Dashboard::Tint::warn: return Palette::warn(a);
    case Dashboard::Tint::crit: break;
    }
    return Palette::crit(a);
}

QFont systemFont(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(HUDType::qtPointSize(size));
    font.setWeight(weight);
    return font;
}

QFont monoSystemFont(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(HUDType::qtPointSize(size));
    font.setWeight(weight);
    return font;
}

QFont tracked(QFont font, double tracking) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QSizeF textSize(const QString& text, const QFont& font) {
    const QFontMetricsF m(font);
    // The width is the text's advance and the height is the font's full line height, whatever the
    // text; even empty text has a height.
    return {m.horizontalAdvance(text), m.height()};
}

QRectF drawAnchored(QPainter& p, QPointF at, double ax, double ay, const QString& text, const QFont& font,
                    const QColor& color) {
    const QSizeF size = textSize(text, font);
    // For example, ax 1 and ay 0.5 put the box's right edge on at.x and its vertical middle on
    // at.y.
    const QRectF box(at.x() - ax * size.width(), at.y() - ay * size.height(), size.width(), size.height());
    p.save();
    p.setFont(font);
    p.setPen(color);
    // TextDontClip lets glyphs that reach past the advance-width box still draw in full.
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text);
    p.restore();
    return box;
}

namespace {

// Lays the text out in lines of `width`, at most maxLines when positive.
QTextLayout* layoutText(QTextLayout& layout, double width, int maxLines) {
    // Places each line directly under the one before it. A width below 1 is raised to 1, so a
    // zero-width area still yields lines. With a cap the loop stops early and leaves the rest of
    // the text unlaid, which is how drawWrapped detects a cut.
    layout.beginLayout();
    double y = 0;
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (maxLines > 0 && ++lines >= maxLines) break;
    }
    layout.endLayout();
    return &layout;
}

} // namespace

double drawWrapped(QPainter& p, QPointF topLeft, double width, const QString& text, const QFont& font,
                   const QColor& color, int maxLines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layoutText(layout, width, maxLines);
    p.save();
    p.setPen(color);
    const int lines = layout.lineCount();
    const QTextLine last = lines > 0 ? layout.lineAt(lines - 1) : QTextLine();
    // The text counts as cut only when a cap is set and the last laid line ends before the text
    // does.
    const bool cut = maxLines > 0 && last.isValid() && last.textStart() + last.textLength() < text.size();
    if (!cut) {
        layout.draw(&p, topLeft);
    } else {
        // The text goes on past the last line allowed: that line ends in an ellipsis.
        for (int i = 0; i + 1 < lines; ++i) layout.lineAt(i).draw(&p, topLeft);
        const QFontMetricsF metrics(font);
        // Takes all the text from the last line's start, elides it to the width, and draws it at
        // that line's baseline in place of the line.
        const QString rest = metrics.elidedText(text.mid(last.textStart()), Qt::ElideRight, std::max(width, 1.0));
        p.setFont(font);
        p.drawText(QPointF(topLeft.x(), topLeft.y() + last.y() + last.ascent()), rest);
    }
    p.restore();
    // The height covers only the laid-out lines, so cut text counts just the lines allowed.
    return layout.boundingRect().height();
}

// Uses the same wrap option and layoutText call as drawWrapped, so both return the same height for
// the same input.
double wrappedHeight(double width, const QString& text, const QFont& font, int maxLines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layoutText(layout, width, maxLines);
    return layout.boundingRect().height();
}

QPainterPath roundedRect(const QRectF& r, double radius) {
    QPainterPath path;
    // The radius is clamped to half the shorter side and never goes below 0; for example, a 20×8
    // rectangle asked for radius 6 gets 4.
    const double rr = std::max(0.0, std::min({radius, r.width() / 2, r.height() / 2}));
    path.addRoundedRect(r, rr, rr);
    return path;
}

} // namespace brimwell::DashPaint
