/*
 * Builds the settings window: a fixed-size column of four framed sections, for the status-line
 * helper, appearance, notifications and an idle-polling option that cannot be turned on. The owner
 * pushes a whole SettingsState through setState, which rewrites every text, visibility and enabled
 * flag and then recolours through applyColors. User actions leave as signals; the appearance and
 * alert controls emit only when the choice differs from the state last set. Colours come from the
 * widget's palette, so a palette change reruns applyColors.
 */
#include "RavenmoorApp/Widgets/SettingsView.hpp"

#include "RavenmoorApp/Paint/Glyphs.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Widgets/HudParts.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace brimwell {
namespace {

using State = StatusLineInstaller::State;

enum class Tone { secondary, green, orange, red };

// The tone's colour as a text in a section: the system's green, orange and red, darkened
// where needed to read at 4.5:1 on the section's frame, which the style draws a shade darker
// than a light window (on a dark one the window itself is the lighter ground).
QColor toneColor(Tone tone, const QPalette& palette) {
    // A window lightness below 128 counts as dark. On a light window the ground is the window
    // colour darkened by a factor of 1.04, so a colour value of 236 becomes about 227.
    const QColor plain = palette.color(QPalette::Window);
    const bool dark = plain.lightness() < 128;
    const QColor window = dark ? plain : plain.darker(104);
    QColor color;
    switch (tone) {
    case Tone::green: color = dark ? QColor(48, 209, 88) : QColor(36, 138, 61); break;
    case Tone::orange: color = dark ? QColor(255, 159, 10) : QColor(201, 52, 0).lighter(130); break;
    case Tone::red: color = dark ? QColor(255, 69, 58) : QColor(215, 0, 21); break;
    case Tone::secondary:
        color = palette.color(QPalette::WindowText);
        color.setAlphaF(0.6f);
        break;
    }
    return Palette::readableOn(color, window);
}

struct Badge {
    Glyph glyph;
    Tone tone;
};

// Installed reads as a green seal and a conflict as an orange warning. notInstalled breaks out to
// share the fallback below, a secondary-toned dashed circle.
Badge statusBadge(State state) {
    switch (state) {
    case State::installed: return {Glyph::seal, Tone::green};
    case State::conflict: return {Glyph::warning, Tone::orange};
    case State::notInstalled: break;
    }
    return {Glyph::dashedCircle, Tone::secondary};
}

Badge permissionBadge(NotificationAuthorization authorization) {
    // The order settles overlaps. An authorization that allows posting shows green even if it also
    // offers settings; one that only offers the settings shows an orange bell; anything else shows
    // the dashed circle.
    if (allowsPosting(authorization)) return {Glyph::seal, Tone::green};
    if (offersNotificationSettings(authorization)) return {Glyph::bellSlash, Tone::orange};
    return {Glyph::dashedCircle, Tone::secondary};
}

// An explanatory text: callout size, secondary colour, as many lines as it needs.
QLabel* explanation(const QString& text, QWidget* parent) {
    // Takes 95% of the parent's point size, so a 13 pt window font gives 12.35 pt.
    QFont font = parent->font();
    font.setPointSizeF(font.pointSizeF() * 0.95);
    QLabel* label = plainLabel(font, Wrap::yes, parent);
    label->setText(text);
    return label;
}

// Caption labels start empty, at 85% of the parent's size (13 pt gives 11.05 pt), and wrap; the
// view fills them in and shows them as states arrive.
QLabel* caption(QWidget* parent) {
    QFont font = parent->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return plainLabel(font, Wrap::yes, parent);
}

// Each section keeps at least its size hint in height, so the closing stretch of the column takes
// the spare space. The frame stays drawn; toneColor darkens its ground for that frame.
QGroupBox* section(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    box->setFlat(false);
    return box;
}

} // namespace

QString SettingsView::statusText(State state) {
    switch (state) {
    case State::installed: return tr("Installed");
    case State::conflict: return tr("Needs attention");
    case State::notInstalled: break;
    }
    return tr("Not installed");
}

QString SettingsView::permissionText(NotificationAuthorization authorization) {
    return QString::fromStdString(NotificationWords::permission(authorization));
}

// Names the action a click takes: removal when installed, a reinstall on conflict, otherwise an
// install. The click handler below makes the same split.
QString SettingsView::helperButtonText(State state) {
    switch (state) {
    case State::installed: return tr("Remove helper");
    case State::conflict: return tr("Reinstall helper");
    case State::notInstalled: break;
    }
    return tr("Install helper");
}

SettingsView::SettingsView(QWidget* parent) : QWidget(parent) {
    setWindowTitle(tr("Brimwell \u2014 Settings"));
    setFixedSize(460, 560);
    auto* content = this;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);

    // Official usage gauge.
    auto* gauge = section(tr("Official usage gauge"), content);
    auto* gaugeColumn = new QVBoxLayout(gauge);
    gaugeColumn->setSpacing(6);
    gaugeColumn->setContentsMargins(10, 6, 10, 8);
    auto* statusForm = new QFormLayout;
    // A plain widget holds the icon and text so the form's value column gets one item; the
    // trailing stretch keeps both at the left.
    auto* statusValue = new QWidget(gauge);
    auto* statusRow = new QHBoxLayout(statusValue);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(5);
    statusIcon_ = new PaintedView(statusValue);
    statusIcon_->setFixedSize(14, 14);
    statusLabel_ = plainLabel(font(), Wrap::no, statusValue);
    statusRow->addWidget(statusIcon_);
    statusRow->addWidget(statusLabel_);
    statusRow->addStretch(1);
    statusForm->addRow(tr("Status"), statusValue);
    gaugeColumn->addLayout(statusForm);
    gaugeColumn->addWidget(explanation(
        tr("The app reads Claude Code's official limit percentages through a tiny `statusLine` helper. Installing it "
           "adds one entry to `~/.claude/settings.json` (backed up first) and preserves any status line you already "
           "use. It's fully reversible."),
        gauge));
    auto* helperRow = new QHBoxLayout;
    helperButton_ = new QPushButton(gauge);
    // autoDefault is off on each push button, so focus alone never makes one the default. Only
    // setState's setDefault marks the helper button for Enter.
    helperButton_->setAutoDefault(false);
    helperCaption_ = caption(gauge);
    helperRow->addWidget(helperButton_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    helperRow->addWidget(helperCaption_, 1, Qt::AlignVCenter);
    gaugeColumn->addLayout(helperRow);
    error_ = caption(gauge);
    gaugeColumn->addWidget(error_);
    column->addWidget(gauge);

    // Appearance.
    auto* look = section(tr("Appearance"), content);
    auto* lookColumn = new QVBoxLayout(look);
    lookColumn->setSpacing(6);
    lookColumn->setContentsMargins(10, 6, 10, 8);
    auto* lookForm = new QFormLayout;
    appearance_ = new QComboBox(look);
    // Each choice carries its stored spelling as item data. The activated handler parses it
    // through fromStored, and setState finds the row by rawText, so the two spellings must agree;
    // a text findData cannot find leaves the combo with no selection.
    appearance_->addItem(tr("Match system"), QStringLiteral("system"));
    appearance_->addItem(tr("Light"), QStringLiteral("light"));
    appearance_->addItem(tr("Dark"), QStringLiteral("dark"));
    lookForm->addRow(tr("Meter and dashboard"), appearance_);
    lookColumn->addLayout(lookForm);
    lookColumn->addWidget(explanation(tr("The meter is a dark instrument by design. Choose Dark to keep it that way "
                                         "while the rest of the system stays light."),
                                      look));
    column->addWidget(look);

    // Notifications.
    auto* notify = section(tr("Notifications"), content);
    auto* notifyColumn = new QVBoxLayout(notify);
    notifyColumn->setSpacing(6);
    notifyColumn->setContentsMargins(10, 6, 10, 8);
    alerts_ = new QCheckBox(tr("Warn at 90%, 95%, and 99% of a limit"), notify);
    notifyColumn->addWidget(alerts_);
    notifyColumn->addWidget(explanation(
        tr("One alert per level, for each window you have \u2014 session, weekly, and Opus weekly \u2014 re-armed when "
           "the window resets. These need the gauge helper above: they quote your real percentage, so they stay quiet "
           "rather than guess."),
        notify));
    auto* permissionForm = new QFormLayout;
    auto* permissionValue = new QWidget(notify);
    auto* permissionRow = new QHBoxLayout(permissionValue);
    permissionRow->setContentsMargins(0, 0, 0, 0);
    permissionRow->setSpacing(5);
    permissionIcon_ = new PaintedView(permissionValue);
    permissionIcon_->setFixedSize(14, 14);
    permissionLabel_ = plainLabel(font(), Wrap::no, permissionValue);
    permissionRow->addWidget(permissionIcon_);
    permissionRow->addWidget(permissionLabel_);
    permissionRow->addStretch(1);
    permissionForm->addRow(tr("Permission"), permissionValue);
    notifyColumn->addLayout(permissionForm);
    auto* testRow = new QHBoxLayout;
    testButton_ = new QPushButton(tr("Send a test notification"), notify);
    openSettings_ = new QPushButton(tr("Open Notification Settings"), notify);
    testButton_->setAutoDefault(false);
    openSettings_->setAutoDefault(false);
    testRow->addWidget(testButton_, 0, Qt::AlignLeft);
    testRow->addWidget(openSettings_, 0, Qt::AlignLeft);
    testRow->addStretch(1);
    notifyColumn->addLayout(testRow);
    testFailure_ = caption(notify);
    testFailure_->hide();
    notifyColumn->addWidget(testFailure_);
    column->addWidget(notify);

    // Continuous gauge (advanced).
    auto* advanced = section(tr("Continuous gauge (advanced)"), content);
    auto* advancedColumn = new QVBoxLayout(advanced);
    advancedColumn->setSpacing(6);
    advancedColumn->setContentsMargins(10, 6, 10, 8);
    advancedColumn->addWidget(explanation(tr("Keeps numbers fresh even when Claude Code is idle by reading Claude "
                                             "Code's login token to poll a private endpoint. Unofficial \u2014 off "
                                             "by default."),
                                          advanced));
    // Fixed unchecked and disabled, and kept in no member, so nothing in the view changes it
    // later.
    auto* poll = new QCheckBox(tr("Poll while idle (not yet available)"), advanced);
    poll->setChecked(false);
    poll->setEnabled(false);
    advancedColumn->addWidget(poll);
    column->addWidget(advanced);
    settingsNotice_ = caption(content);
    settingsNotice_->hide();
    column->addWidget(settingsNotice_);
    column->addStretch(1);

    // The helper button comes first in the focus chain, so the window opens with it focused.
    setTabOrder(helperButton_, appearance_);
    setTabOrder(appearance_, alerts_);
    setTabOrder(alerts_, testButton_);
    setTabOrder(testButton_, openSettings_);
    helperButton_->setFocus();

    connect(helperButton_, &QPushButton::clicked, this, [this] {
        // Follows the state last set: installed asks for removal, and any other state asks for
        // installation.
        if (state_.installState == State::installed) emit uninstallRequested();
        else emit installRequested();
    });
    connect(alerts_, &QCheckBox::toggled, this, [this](bool on) {
        // Comparing with state_ drops a toggle that only repeats the known setting. state_ is
        // updated before the signal, so a receiver that calls setState again sees the new value.
        if (on != state_.thresholdAlerts) {
            state_.thresholdAlerts = on;
            emit thresholdAlertsChosen(on);
        }
    });
    connect(appearance_, &QComboBox::activated, this, [this](int index) {
        // activated fires only on a user's choice. The stored text is parsed back into a
        // preference and emitted only if it differs.
        const auto choice = AppearancePreferences::fromStored(appearance_->itemData(index).toString().toStdString());
        if (choice != state_.appearance) {
            state_.appearance = choice;
            emit appearanceChosen(choice);
        }
    });
    connect(testButton_, &QPushButton::clicked, this, &SettingsView::testNotificationRequested);
    connect(openSettings_, &QPushButton::clicked, this, &SettingsView::openNotificationSettingsRequested);

    state_.installState = State::conflict; // differs from the first state, so everything is set once
    setState(SettingsState{});
}

void SettingsView::setState(const SettingsState& state) {
    // The whole state is replaced and every control rewritten from it, so repeating a call with
    // the same state gives the same window.
    state_ = state;
    statusLabel_->setText(statusText(state.installState));
    helperButton_->setText(helperButtonText(state.installState));
    helperButton_->setDefault(state.installState == State::notInstalled);
    switch (state.installState) {
    case State::installed: helperCaption_->setText(tr("Run a Claude Code session to refresh the gauge.")); break;
    case State::conflict: helperCaption_->setText(tr("Your statusLine changed outside the app.")); break;
    case State::notInstalled: helperCaption_->clear(); break;
    }
    // For notInstalled the caption is cleared and hidden; the other two states each show their own
    // sentence.
    helperCaption_->setVisible(state.installState != State::notInstalled);
    error_->setText(QString::fromStdString(state.lastError.value_or("")));
    error_->setVisible(state.lastError.has_value());

    {
        // Blocks the combo's signals while its row is set from the state, so this change is never
        // taken for a user's choice.
        const QSignalBlocker block(appearance_);
        appearance_->setCurrentIndex(appearance_->findData(
            QString::fromUtf8(AppearancePreferences::rawText(state.appearance).data(),
                              static_cast<int>(AppearancePreferences::rawText(state.appearance).size()))));
    }
    {
        // setChecked emits toggled; the blocker keeps that signal from reaching the handler and
        // echoing the state back as a choice.
        const QSignalBlocker block(alerts_);
        alerts_->setChecked(state.thresholdAlerts);
    }
    permissionLabel_->setText(permissionText(state.authorization));
    // A test needs posting permission. The settings button appears only for authorizations that
    // offer the system settings, and it is greyed out when no command to open them is known, with
    // the reason as its tooltip.
    testButton_->setEnabled(allowsPosting(state.authorization));
    openSettings_->setVisible(offersNotificationSettings(state.authorization));
    openSettings_->setEnabled(state.notificationSettings.command.has_value());
    openSettings_->setToolTip(QString::fromStdString(state.notificationSettings.unavailableReason));
    applyColors();
}

void SettingsView::setSettingsNotice(const std::optional<std::string>& notice) {
    settingsNotice_->setText(QString::fromStdString(notice.value_or("")));
    settingsNotice_->setVisible(notice.has_value());
}

void SettingsView::setTestNotificationFailure(const std::optional<std::string>& failure) {
    testFailure_->setText(QString::fromStdString(failure.value_or("")));
    testFailure_->setVisible(failure.has_value());
}

void SettingsView::applyColors() {
    const QPalette& p = palette();
    const Badge status = statusBadge(state_.installState);
    const QColor statusColor = toneColor(status.tone, p);
    setTextColor(statusLabel_, statusColor);
    // The paint callback captures the glyph and colour by value, so the icon keeps this call's
    // colours until applyColors runs again.
    statusIcon_->setPaint([glyph = status.glyph, statusColor](QPainter& painter, const QRectF& rect) {
        paintGlyph(painter, rect, glyph, statusColor);
    });
    const Badge permission = permissionBadge(state_.authorization);
    const QColor permissionColor = toneColor(permission.tone, p);
    setTextColor(permissionLabel_, permissionColor);
    permissionIcon_->setPaint([glyph = permission.glyph, permissionColor](QPainter& painter, const QRectF& rect) {
        paintGlyph(painter, rect, glyph, permissionColor);
    });
    // Orange only for a conflict, where the caption reports an outside change; the secondary tone
    // otherwise.
    setTextColor(helperCaption_, toneColor(state_.installState == State::conflict ? Tone::orange : Tone::secondary, p));
    setTextColor(error_, toneColor(Tone::red, p));
    setTextColor(settingsNotice_, toneColor(Tone::orange, p));
    setTextColor(testFailure_, toneColor(Tone::orange, p));
    // "Install helper" is the prominent button: filled with the accent colour.
    if (state_.installState == State::notInstalled) {
        QPalette prominent;
        prominent.setColor(QPalette::Button, p.color(QPalette::Highlight));
        // White does not read on the style's light rendering of the accent: the text takes
        // whichever of the dark ground and white stands out more on it.
        prominent.setColor(QPalette::ButtonText, Palette::onFill(p.color(QPalette::Highlight)));
        helperButton_->setPalette(prominent);
    } else {
        // Any other state falls back to a default palette, which undoes the accent fill.
        helperButton_->setPalette(QPalette());
    }
    // Every wrapping label gets the secondary tone, which takes in the explanation texts. The four
    // captions also wrap and are skipped here, or this loop would overwrite the tones set above.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->wordWrap() && label != helperCaption_ && label != error_ && label != settingsNotice_ &&
            label != testFailure_)
            setTextColor(label, toneColor(Tone::secondary, p));
    }
}

void SettingsView::showEvent(QShowEvent* event) {
    // The base handler runs first, and appeared is emitted on every show, not only the first.
    QWidget::showEvent(event);
    emit appeared();
}

void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // A label's own palette would otherwise keep the old appearance's colours.
        applyColors();
    }
}

QString SettingsView::statusBadgeText() const { return statusLabel_->text(); }
QString SettingsView::permissionBadgeText() const { return permissionLabel_->text(); }
// Reports an empty text while the caption is hidden within this view, as it is for notInstalled,
// so tests see what is on screen.
QString SettingsView::helperCaptionText() const { return helperCaption_->isVisibleTo(this) ? helperCaption_->text() : QString(); }

} // namespace brimwell
