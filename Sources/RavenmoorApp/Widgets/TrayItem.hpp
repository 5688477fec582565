#pragma once

#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QPoint>

#include "RavenmoorApp/Logic/MeterLayout.hpp"
#include "RavenmoorApp/Shell/StatusNotifierItem.hpp"
#include "UsageModel/UsageSnapshot.hpp"

class QImage;
class QSystemTrayIcon;

namespace brimwell {

// The meter in the panel. On a StatusNotifierItem host (every current Linux panel) it is a
// wide picture, the capsule and the rate side by side, published at the pixel heights of
// MeterLayout::trayPixelHeights; on the old X11 tray, which only holds squares, the square
// icon of MeterArt::trayIcon. The picture is drawn again only when the meter's look
// changed, and sent again (NewIcon) only when its pixels did; the tool tip likewise. Hosts
// that load an icon by name before its pixels (GNOME's AppIndicator extension shows a wide
// picture only so) are also given the 32-pixel picture as a PNG file in the user's runtime
// folder, a new name per picture, removed when replaced and when the item goes (and, by the
// next item, when a run was killed before it could). A panel that appears after start is
// taken up, one that goes away is reported. Main thread.
class TrayItem : public QObject {
    Q_OBJECT
public:
    // Where the meter shows: not yet known, a StatusNotifierItem host, the X11 tray, nowhere.
    enum class Host { unknown, statusNotifier, xembed, none };

    // A tray item on `bus` (the session bus in the app); shows nothing until start().
    explicit TrayItem(const QDBusConnection& bus, QObject* parent = nullptr);
    ~TrayItem() override;

    // Offers the item to the panel. Returns at once; hostChanged follows.
    void start();
    Host host() const { return host_; }

    // Shows the live meter of `snapshot` (its 5-hour window, else the binding one).
    void setSnapshot(const UsageSnapshot& snapshot);
    // The status-line helper's install state, which the tool tip names while the meter has
    // no limit reading (not installed until told).
    void setInstallState(StatusLineInstaller::State state);

    // The item as the bus sees it, and how many times its pictures were drawn.
    const StatusNotifierItem& statusNotifierItem() const { return item_; }
    // The height of the picture given to hosts as a file: twice the common 16-pixel icon.
    static constexpr int pictureFileHeight = 32;
    int drawCount() const { return drawCount_; }

    // One published picture in the protocol's form: ARGB32, network byte order.
    static SniPixmap toSniPixmap(const QImage& image);

signals:
    // The user clicked the item; `at` is where on the screen, when the panel said.
    void activated(std::optional<QPoint> at);
    void hostChanged(brimwell::TrayItem::Host host);

private:
    void onStatusNotifierHost(StatusNotifierItem::HostState state);
    void setHost(Host host);
    void updateSquareIcon();
    void updateToolTip();

    StatusNotifierItem item_;
    QSystemTrayIcon* square_ = nullptr;
    std::optional<MeterLayout::Look> look_;
    std::optional<WindowState> meter_;
    StatusLineInstaller::State installState_ = StatusLineInstaller::State::notInstalled;
    MeterLayout::TrayToolTip tooltip_;
    Host host_ = Host::unknown;
    int drawCount_ = 0;
    QString pictureFolder_;  // empty: no picture files
    QString pictureFile_;    // the current one, or empty
};

} // namespace brimwell
