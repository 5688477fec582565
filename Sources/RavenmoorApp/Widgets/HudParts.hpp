#pragma once

#include <functional>
#include <initializer_list>
#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Paint/Glyphs.hpp"
#include "UsageModel/Verdict.hpp"

class QTimer;

namespace brimwell {

// Small widgets the popover and its cards are built from. Each draws through the paint kit
// with the appearance its owner hands down, keeps its own little state, and takes new
// content in place; none reads the store.

// The platform's "secondary" and "tertiary" text on the HUD surfaces: ink, dimmed.
QColor secondaryText(Appearance appearance);
QColor tertiaryText(Appearance appearance);

// A label for text that comes from data: plain text always (a "<" in a log-derived title
// must never turn into markup), in `font`, wrapping onto more lines when `wrap`.
enum class Wrap { no, yes };
QLabel* plainLabel(const QFont& font, Wrap wrap, QWidget* parent);

// Sets the colour a label draws its text in.
void setTextColor(QWidget* widget, const QColor& color);

// One line of text drawn as plain text. `fit` says what happens when the line is too wide:
// nothing (the widget asks for the whole width and is never cut), eliding at the end,
// shrinking the font to `minimumScale` first and eliding after that, or, for an error that
// names a file, shortening its paths in their middle so that its reason stays whole
// (ErrorLine::fit).
class TextLine : public QWidget {
public:
    enum class Fit { whole, elide, shrinkThenElide, pathsInMiddle };

    TextLine(const QFont& font, Fit fit, QWidget* parent = nullptr);

    // The text, drawn as given (never as markup); an unchanged text repaints nothing.
    void setText(const QString& text);
    void setColor(const QColor& color);
    void setFont(const QFont& font);
    // Letter spacing in points, added after every character.
    void setTracking(double points);
    void setAlignment(Qt::Alignment alignment);
    // How far shrinkThenElide may scale the font down (0.8: to 80 %).
    void setMinimumScale(double scale) { minimumScale_ = scale; }
    // Keeps `points` below the baseline (at least the font's descent), so lines of several
    // sizes whose bottoms a layout aligns share one baseline. See alignBaselines().
    void setRoomBelowBaseline(double points);
    const QString& text() const { return text_; }
    // The text as it is drawn at the widget's width.
    QString shownText() const;
    const QFont& textFont() const { return font_; }
    // The y of the text's baseline in the widget.
    double baseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont shownFont() const;

    QString text_;
    QFont font_;
    QColor color_;
    Fit fit_;
    double minimumScale_ = 0.8;
    double roomBelowBaseline_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// Lines that sit side by side in a bottom-aligned row and must share their first baseline,
// whatever their sizes: each keeps the deepest descent among them below its baseline.
void alignBaselines(std::initializer_list<TextLine*> lines);

// The outlined status badge of the kit.
class BadgeView : public QWidget {
public:
    explicit BadgeView(QWidget* parent = nullptr);
    // The badge's text and the severity that colours it.
    void setBadge(const QString& label, Severity severity);
    void setAppearance(Appearance appearance);
    const QString& label() const { return label_; }
    Severity severity() const { return severity_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    Severity severity_ = Severity::green;
    Appearance appearance_ = Appearance::dark;
};

// The popover header's chip: a dot and a label in one colour over a faint wash of it.
class HeaderChip : public QWidget {
public:
    explicit HeaderChip(QWidget* parent = nullptr);
    // The chip's text and its colour (dot, and the wash at 0.16), its text in `textColor`:
    // the colour itself where that reads on the wash (Palette::readableOnWash).
    void setChip(const QString& label, const QColor& color, const QColor& textColor);
    const QString& label() const { return label_; }
    const QColor& color() const { return color_; }
    const QColor& textColor() const { return textColor_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QColor color_;
    QColor textColor_;
};

// A flat button showing one glyph, `side` points square, with `leading` points of empty
// space before it.
class GlyphButton : public QAbstractButton {
public:
    GlyphButton(Glyph glyph, double side, double leading, QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    double side_;
    double leading_;
    QColor color_;
};

// A text button on a faint wash of its colour (the sample button, the command chip, Exit),
// optionally with a glyph before the text and without a wash.
class ChipButton : public QAbstractButton {
public:
    // `padX` and `padY` points of padding around the label.
    ChipButton(const QFont& font, double padX, double padY, QWidget* parent = nullptr);
    // The wash's colour, and the label's and glyph's (the colour itself when not given).
    void setColor(const QColor& color, const QColor& textColor = QColor());
    const QColor& color() const { return color_; }
    const QColor& textColor() const { return textColor_.isValid() ? textColor_ : color_; }
    // A glyph `glyphSize` points square before the text, or none.
    void setGlyph(std::optional<Glyph> glyph, double glyphSize = 0);
    // Whether the faint wash of the colour backs the label (true by default).
    void setWash(bool wash);
    // The button's text; the size follows it.
    void setLabel(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    double padX_;
    double padY_;
    QColor color_;
    QColor textColor_;
    std::optional<Glyph> glyph_;
    double glyphSize_ = 0;
    bool wash_ = true;
};

// An indeterminate progress ring; its animation timer belongs to the widget and runs only
// while it is visible.
class Spinner : public QWidget {
public:
    Spinner(double side, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    // Whether its animation timer runs (only while it is on screen).
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double side_;
    QColor color_;
    int step_ = 0;
    QTimer* timer_;
};

// A widget whose whole face is one paint function; `height` fixes its height (0: the
// layout's choice).
class PaintedView : public QWidget {
public:
    using PaintFunction = std::function<void(QPainter&, const QRectF&)>;
    explicit PaintedView(QWidget* parent = nullptr) : QWidget(parent) {}
    // What draws the face, called with the widget's whole rectangle on every repaint.
    void setPaint(PaintFunction paint);
    // The size the view asks its layout for.
    void setHint(QSize hint);
    QSize sizeHint() const override { return hint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaintFunction paint_;
    QSize hint_{0, 0};
};

} // namespace brimwell
