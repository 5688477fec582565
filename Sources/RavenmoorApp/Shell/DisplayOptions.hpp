#pragma once

#include "RavenmoorApp/Logic/Appearance.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

namespace brimwell {

// The desktop's accessibility settings that change how panels are drawn, mirrored for the
// panel and background styles. On Linux the desktop portal's high-contrast setting
// (org.freedesktop.appearance "contrast") feeds increaseContrast and follows its changes;
// no desktop offers reduced transparency, so that one stays false. Main thread only.
class DisplayOptions : public QObject {
    Q_OBJECT
public:
    // The one instance, created on first use (it then asks the portal, without waiting).
    static DisplayOptions& shared();

    bool reduceTransparency() const { return flags_.reduceTransparency; }
    bool increaseContrast() const { return flags_.increaseContrast; }
    // Both as the plain value the paint functions take.
    DisplayFlags flags() const { return flags_; }

    // Takes a new reading of both settings, reduce transparency first; each field that
    // changed announces itself, an unchanged one stays silent.
    void apply(DisplayFlags reading);

    // An instance that asks no one until follow() is called.
    explicit DisplayOptions(QObject* parent = nullptr);

    // Reads the portal's contrast setting on `bus` (without waiting for the answer) and
    // follows its changes from then on. Without a portal nothing changes. Never throws.
    void follow(const QDBusConnection& bus);

signals:
    void reduceTransparencyChanged();
    void increaseContrastChanged();

private slots:
    void onPortalSettingChanged(const QDBusMessage& message);
    void onPortalRead(const QDBusMessage& reply);

private:
    DisplayFlags flags_;
};

} // namespace brimwell
