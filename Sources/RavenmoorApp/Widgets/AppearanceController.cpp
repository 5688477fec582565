/*
 * Chooses light or dark for the whole application from the stored appearance preference and the
 * desktop portal's colour scheme, and applies it by setting the application palette. The palette
 * present at construction is kept as the desktop's own and restored whenever no override is
 * needed. start() applies once from the settings, then follows settings changes and the portal's
 * SettingChanged signal, and sends one asynchronous Read. Every input ends in applyCurrent, which
 * sets the palette and emits appearanceChanged only when the look or the override mode differs
 * from the last applied one.
 */
#include "RavenmoorApp/Widgets/AppearanceController.hpp"

#include "RavenmoorApp/Logic/AppearanceChoice.hpp"
#include "RavenmoorApp/Shell/AppSettings.hpp"
#include "RavenmoorApp/Shell/DesktopPortal.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace brimwell {
namespace {

const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps values in variants; anything that is not an integer becomes none and is passed
// to resolve as no portal scheme.
std::optional<std::uint32_t> schemeFrom(const QVariant& value) {
    bool ok = false;
    const uint scheme = DesktopPortal::unwrap(value).toUInt(&ok);
    if (!ok) return std::nullopt;
    return scheme;
}

// Lightness runs from 0 to 255; for example the forced dark window colour (30, 30, 32) has a
// lightness of about 31 and counts as dark.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// The colours a forced light or dark look is made of; the rest of its palette follows them.
struct ControlColors {
    QColor seed; // the colour QPalette derives the shades it is not given from
    QColor window;
    QColor ink; // every text
    QColor base;
    QColor alternateBase;
    QColor button;
    QColor highlight;
};

QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

QPalette controlPalette(const ControlColors& c) {
    // The seed lets QPalette derive the shades not set below, such as the bevel colours; the
    // explicit roles then override the derived ones.
    QPalette p(c.seed);
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.ink);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::Text, c.ink);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.ink);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, withAlpha(c.ink, 110));
    // Disabled text uses the ink at alpha 90 of 255, fainter than the placeholder at 110.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, withAlpha(c.ink, 90));
    return p;
}

} // namespace

AppearanceController::AppearanceController(QApplication& app, UserDefaults& defaults, QObject* parent)
    : QObject(parent), app_(app), defaults_(defaults), desktopPalette_(QApplication::palette()) {}

void AppearanceController::start() {
    applyCurrent();
    connect(&defaults_, &UserDefaults::changed, this, [this] { applyCurrent(); });
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, only the stored preference decides the look.
    if (!bus.isConnected()) return;
    bus.connect(DesktopPortal::service, DesktopPortal::path, DesktopPortal::settingsInterface,
                QStringLiteral("SettingChanged"), this, SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    readPortal();
}

void AppearanceController::readPortal() {
    const QDBusMessage call = DesktopPortal::readCall(DesktopPortal::appearanceNamespace, colorSchemeKey);
    // Asked without waiting: a slow or absent portal must never hold up the first window.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // The watcher deletes itself after this one reply.
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        portalScheme_ = schemeFrom(reply.arguments().first());
        applyCurrent();
    });
}

void AppearanceController::onPortalSettingChanged(const QString& nameSpace, const QString& key,
                                                  const QDBusVariant& value) {
    // The portal reports every setting on this signal; only the colour-scheme key matters here.
    if (nameSpace != DesktopPortal::appearanceNamespace || key != colorSchemeKey) return;
    portalScheme_ = schemeFrom(value.variant());
    applyCurrent();
}

void AppearanceController::applyCurrent() {
    const AppearancePreference preference = AppSettings::appearancePreference(defaults_);
    const Appearance target = AppearanceChoice::resolve(preference, portalScheme_, isDark(desktopPalette_));
    // Under "system" the desktop palette stays, unless the portal states a scheme that the
    // palette does not show: then the palette is forced too, so every window agrees.
    const bool overriding =
        AppearanceChoice::overridesDesktop(preference) || (target == Appearance::dark) != isDark(desktopPalette_);
    // overriding_ is empty until the first call, so the first call always sets a palette and
    // emits.
    if (overriding_ && *overriding_ == overriding && target == appearance_) return;
    overriding_ = overriding;
    appearance_ = target;
    app_.setPalette(overriding ? palette(target) : desktopPalette_);
    emit appearanceChanged(appearance_);
}

QPalette AppearanceController::palette(Appearance appearance) {
    if (appearance == Appearance::light)
        return controlPalette({QColor(239, 239, 242), QColor(239, 239, 242), QColor(28, 28, 30), QColor(255, 255, 255),
                               QColor(246, 246, 248), QColor(250, 250, 252), QColor(0, 122, 255)});
    return controlPalette({QColor(50, 50, 54), QColor(30, 30, 32), QColor(235, 235, 240), QColor(40, 40, 44),
                           QColor(46, 46, 50), QColor(58, 58, 62), QColor(10, 132, 255)});
}

} // namespace brimwell
