#pragma once

#include <optional>
#include <utility>

#include <QString>
#include <QWidget>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Paint/PaceRailsPaint.hpp"

namespace brimwell {

class TextLine;

// The three views of one window's pace, as the popover's window cards and the interface
// dump show them. Each takes its readings with a setter and redraws in place.

// The burn-rate readout: "burn rate" over the multiplier, coloured by the pace; the pace
// rule's explanation is its tooltip and its accessible description.
class PaceRatioView : public QWidget {
public:
    explicit PaceRatioView(QWidget* parent = nullptr);
    // The shares of cap and time spent; `size` is the multiplier's font size.
    void setReading(double tokensUsed, double timeUsed, double size = 27);
    void setAppearance(Appearance appearance);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaceRatioSpec spec_;
    Appearance appearance_ = Appearance::dark;
};

// "7% overspent" when tokens run two or more points ahead of time; hidden (taking no space)
// otherwise.
class PaceOverspendNoteView : public QWidget {
public:
    explicit PaceOverspendNoteView(QWidget* parent = nullptr);
    // The shares of cap and time spent; hides the view when there is nothing to say.
    void setReading(double tokensUsed, double timeUsed);
    void setAppearance(Appearance appearance);
    QString text() const;

private:
    TextLine* line_;
};

// The tokens and session rails with their key, percentages, now line and optional time
// scale. Its height follows the rails; its width is the layout's.
class PaceRailsView : public QWidget {
public:
    explicit PaceRailsView(QWidget* parent = nullptr);
    // `topPadding` points of space above the rails (the now line reaches 3 above them).
    void setSpec(const PaceRailsSpec& spec, double topPadding = 0);
    void setAppearance(Appearance appearance);
    const PaceRailsSpec& spec() const { return spec_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaceRailsSpec spec_;
    double topPadding_ = 0;
    Appearance appearance_ = Appearance::dark;
};

} // namespace brimwell
