#include "RavenmoorApp/Widgets/WeekPictureView.hpp"

#include "RavenmoorApp/Logic/WeekPicture.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/Theme.hpp"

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

// The desktop's label colours as the views use them: primary and secondary text.
QColor primaryText(Appearance a) {
    return a == Appearance::dark ? QColor::fromRgbF(1, 1, 1, 0.85) : QColor::fromRgbF(0, 0, 0, 0.85);
}
QColor secondaryText(Appearance a) {
    return a == Appearance::dark ? QColor::fromRgbF(1, 1, 1, 0.55) : QColor::fromRgbF(0, 0, 0, 0.5);
}

QColor tintColour(WeekPicture::Tint tint, Appearance a) {
    switch (tint) {
    case WeekPicture::Tint::crit: return Palette::crit(a);
    case WeekPicture::Tint::warn: return Palette::warn(a);
    case WeekPicture::Tint::good: break;
    }
    return Palette::good(a);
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
    StatTile(const Tile& tile, Appearance a) {
        if (tile.standing) {
            const QColor tone = *tile.standing == Standing::over    ? Palette::crit(a)
                                : *tile.standing == Standing::close ? Palette::warn(a)
                                                                    : Palette::good(a);
            fill_ = tone;
            fill_.setAlphaF(0.1);
            outline_ = tone;
            outline_.setAlphaF(0.35);
        } else {
            fill_ = Palette::card(a);
            outline_ = Palette::hairline(a);
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 9, 12, 9);
        column->setSpacing(2);
        auto* valueRow = new QHBoxLayout;
        valueRow->setSpacing(1);
        auto* value = plainLabel(tile.value, HUDType::chakraFont(21, QFont::Bold), primaryText(a));
        valueRow->addWidget(value, 0, Qt::AlignBaseline);
        if (!tile.unit.isEmpty()) {
            valueRow->addWidget(plainLabel(tile.unit, HUDType::chakraFont(13, QFont::DemiBold), secondaryText(a)), 0, Qt::AlignBaseline);
        }
        valueRow->addStretch(1);
        column->addLayout(valueRow);
        auto* label = plainLabel(tile.label, HUDType::chakraFont(10, QFont::Medium), secondaryText(a));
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

// A 10 x 10 rounded square in a bucket's colour.
class Swatch : public QWidget {
public:
    explicit Swatch(QColor colour) : colour_(std::move(colour)) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 2, 2);
        p.fillPath(path, colour_);
    }

private:
    QColor colour_;
};

QLayout* legend(const WeekSeries& series, Appearance a) {
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    const QFont font = HUDType::chakraFont(10.5, QFont::Normal);
    for (const ChartBucket bucket : WeekPicture::legendBuckets(series)) {
        auto* item = new QHBoxLayout;
        item->setSpacing(5);
        item->addWidget(new Swatch(chartBucketColor(bucket, a)));
        item->addWidget(
            plainLabel(QString::fromUtf8(WeekPicture::legendLabel(bucket).data(),
                                         static_cast<qsizetype>(WeekPicture::legendLabel(bucket).size())),
                       font, secondaryText(a)));
        row->addLayout(item);
    }
    row->addStretch(1);
    return row;
}

QWidget* weekChart(const WeekSeries&, const QColor&, std::optional<double>) {
    auto* chart = new QWidget;
    chart->setFixedSize(static_cast<int>(chartWidth), static_cast<int>(chartHeight));
    return chart;
}

} // namespace

WeekPictureView::WeekPictureView(const WeekSeries& series, const std::string& name, Appearance appearance,
                                 QWidget* parent)
    : QWidget(parent), appearance_(appearance) {
    const QColor tint = tintColour(WeekPicture::tint(series), appearance);
    const Words words = weekWords(series);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    column->setSizeConstraint(QLayout::SetFixedSize);

    QFont headlineFont = HUDType::chakraFont(22, QFont::DemiBold);
    headlineFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    column->addWidget(plainLabel(words.headline, headlineFont, tint), 0, Qt::AlignLeft);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(9);
    for (const auto& tile : words.tiles) {
        tiles->addWidget(new StatTile(tile, appearance), 1);
    }
    column->addLayout(tiles);

    std::optional<double> factor;
    column->addWidget(weekChart(series, tint, factor), 0, Qt::AlignLeft);
    column->addLayout(legend(series, appearance));
    (void)name;
}

QColor WeekPictureView::background() const {
    return Palette::bg(appearance_);
}

} // namespace brimwell
