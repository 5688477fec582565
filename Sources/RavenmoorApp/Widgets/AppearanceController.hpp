#pragma once

#include <cstdint>
#include <optional>

#include <QObject>
#include <QPalette>

#include "RavenmoorApp/Logic/Appearance.hpp"

class QApplication;
class QDBusVariant;

namespace brimwell {

class UserDefaults;

// Applies the user's appearance choice ("system", "light", "dark") to the whole app: the
// desktop palette of the standard controls (the settings window) and the appearance every
// paint function is handed. Re-applied on every change of any user default, and, while the
// choice is "system", whenever the desktop's colour scheme changes (the settings portal's
// org.freedesktop.appearance color-scheme, read without blocking; the desktop palette's
// lightness where there is no portal). Nothing is assigned when the result is unchanged.
// Main thread only.
class AppearanceController : public QObject {
    Q_OBJECT
public:
    // Remembers the desktop's palette of `app` as the "system" look; applies nothing yet.
    AppearanceController(QApplication& app, UserDefaults& defaults, QObject* parent = nullptr);

    // Applies the current choice, then follows user-default and portal changes.
    void start();

    // The appearance in force.
    Appearance appearance() const { return appearance_; }

    // The palette of the standard controls for a forced light or dark look.
    static QPalette palette(Appearance appearance);

signals:
    void appearanceChanged(Appearance appearance);

private slots:
    void onPortalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void applyCurrent();
    void readPortal();

    QApplication& app_;
    UserDefaults& defaults_;
    QPalette desktopPalette_;
    std::optional<std::uint32_t> portalScheme_;
    Appearance appearance_ = Appearance::dark;
    std::optional<bool> overriding_; // whether the app's palette is forced; none before start
};

} // namespace brimwell
