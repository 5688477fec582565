#include "RavenmoorApp/Widgets/WeekPictureView.hpp"

#include "RavenmoorApp/Logic/WeekPicture.hpp"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace brimwell {

namespace {

constexpr double chartWidth = 860;
constexpr double chartHeight = 340;

struct Colours {
    QColor ground, card, hairline, secondary, good, warn, crit;
};

Colours colours(Appearance a) {
    const bool dark = a == Appearance::dark;
    Colours c;
    c.ground = dark ? QColor(4, 6, 15) : QColor(238, 241, 247);
    c.card = dark ? QColor(10, 14, 28) : QColor(255, 255, 255);
    c.hairline = dark ? QColor(140, 180, 255, 56) : QColor(92, 118, 168, 56);
    c.secondary = dark ? QColor(150, 166, 200) : QColor(88, 100, 122);
    c.good = dark ? QColor(77, 255, 176) : QColor(0, 140, 92);
    c.warn = dark ? QColor(255, 194, 77) : QColor(176, 112, 8);
    c.crit = dark ? QColor(255, 93, 122) : QColor(202, 40, 68);
    return c;
}

QColor tintColour(WeekPicture::Tint tint, const Colours& c) {
    switch (tint) {
    case WeekPicture::Tint::crit: return c.crit;
    case WeekPicture::Tint::warn: return c.warn;
    case WeekPicture::Tint::good: break;
    }
    return c.good;
}

// A face of the app at a size in points, which on our pictures are logical pixels.
QFont chakra(double points, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    font.setWeight(weight);
    return font;
}

enum class Standing { comfortable, close, over };

struct Tile {
    QString value;
    QString unit;
    QString label;
    std::optional<Standing> standing;
};

struct Words {
    QString headline;
    std::vector<Tile> tiles;
};

Words weekWords(const WeekSeries& series) {
    Words words;
    words.headline = QStringLiteral("Week at %1%").arg(std::lround(series.usedNow * 100));
    words.tiles.push_back({QString::number(std::lround(series.usedNow * 100)), QStringLiteral("%"),
                           QStringLiteral("used so far"), std::nullopt});
    return words;
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// One stat tile: value and unit over the label, on a rounded card coloured by its standing.
class StatTile : public QWidget {
public:
    StatTile(const Tile& tile, const Colours& c) {
        if (tile.standing) {
            const QColor tone = *tile.standing == Standing::over    ? c.crit
                                : *tile.standing == Standing::close ? c.warn
                                                                    : c.good;
            fill_ = tone;
            fill_.setAlphaF(0.1);
            outline_ = tone;
            outline_.setAlphaF(0.35);
        } else {
            fill_ = c.card;
            outline_ = c.hairline;
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 9, 12, 9);
        column->setSpacing(2);
        auto* valueRow = new QHBoxLayout;
        valueRow->setSpacing(1);
        auto* value = plainLabel(tile.value, chakra(21, QFont::Bold), c.secondary.lighter(160));
        valueRow->addWidget(value, 0, Qt::AlignBaseline);
        if (!tile.unit.isEmpty()) {
            valueRow->addWidget(plainLabel(tile.unit, chakra(13, QFont::DemiBold), c.secondary), 0, Qt::AlignBaseline);
        }
        valueRow->addStretch(1);
        column->addLayout(valueRow);
        auto* label = plainLabel(tile.label, chakra(10, QFont::Medium), c.secondary);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setMinimumHeight(24);
        column->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        p.fillPath(path, fill_);
        QPen pen(outline_, 1);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPath(path);
    }

private:
    QColor fill_;
    QColor outline_;
};

QWidget* weekChart(const WeekSeries&, const QColor&, std::optional<double>) {
    auto* chart = new QWidget;
    chart->setFixedSize(static_cast<int>(chartWidth), static_cast<int>(chartHeight));
    return chart;
}

} // namespace

WeekPictureView::WeekPictureView(const WeekSeries& series, const std::string& name, Appearance appearance,
                                 QWidget* parent)
    : QWidget(parent), appearance_(appearance) {
    const Colours c = colours(appearance);
    const QColor tint = tintColour(WeekPicture::tint(series), c);
    const Words words = weekWords(series);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    column->setSizeConstraint(QLayout::SetFixedSize);

    QFont headlineFont = chakra(22, QFont::DemiBold);
    headlineFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    column->addWidget(plainLabel(words.headline, headlineFont, tint), 0, Qt::AlignLeft);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(9);
    for (const auto& tile : words.tiles) {
        tiles->addWidget(new StatTile(tile, c), 1);
    }
    column->addLayout(tiles);

    std::optional<double> factor;
    column->addWidget(weekChart(series, tint, factor), 0, Qt::AlignLeft);
    (void)name;
}

QColor WeekPictureView::background() const {
    return colours(appearance_).ground;
}

} // namespace brimwell
