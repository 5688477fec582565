#pragma once

#include "RavenmoorApp/Logic/NotificationSettingsPanel.hpp"

#include <QDBusMessage>
#include <QString>
#include <QVariant>

namespace brimwell {

// The desktop's settings portal (org.freedesktop.portal.Settings), as the appearance and the
// display options read it: where it answers, how to ask it for one setting, and how to take
// a value out of its answer. Holds no state and talks to no bus itself.
struct DesktopPortal {
    static const QString service;   // org.freedesktop.portal.Desktop
    static const QString path;      // /org/freedesktop/portal/desktop
    static const QString settingsInterface; // org.freedesktop.portal.Settings
    // The namespace of the colour scheme and contrast settings: org.freedesktop.appearance.
    static const QString appearanceNamespace;

    // The Read call for `key` in `nameSpace`, ready to send. Never throws.
    static QDBusMessage readCall(const QString& nameSpace, const QString& key);
    // The setting inside a Read answer or a SettingChanged value: the portal wraps it in one
    // or two variants depending on its version. A value that is not wrapped comes back as is.
    static QVariant unwrap(QVariant value);

    // Where the running desktop (XDG_CURRENT_DESKTOP) keeps its notification settings, offered
    // only when the program that opens them is on PATH. Never throws.
    static NotificationSettingsPanel notificationSettings();
};

} // namespace brimwell
