#include "RavenmoorApp/Widgets/TrayItem.hpp"

#include "Platform/ScratchFiles.hpp"
#include "RavenmoorApp/Paint/MeterArt.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QtEndian>

#include <atomic>

namespace brimwell {
namespace {

// Counts picture files across the process's items, so two items never share a name.
std::atomic<int> picturesWritten{0};

// Picture files of earlier runs that ended without removing theirs (killed, or stopped by a
// signal at logout): without this every such run leaves one behind, and the runtime folder Qt
// falls back to in /tmp is never emptied.
void removeStalePictures(const QString& folder) {
    if (folder.isEmpty()) return;
    platform::removeScratchFilesOfGoneProcesses(QFile::encodeName(folder).toStdString(), "brimwell-meter-", ".png");
}

} // namespace

TrayItem::TrayItem(const QDBusConnection& bus, QObject* parent) : QObject(parent), item_(bus) {
    // The user's runtime folder: private to them, and emptied when they log out.
    pictureFolder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    removeStalePictures(pictureFolder_);
    connect(&item_, &StatusNotifierItem::activated, this, [this](int x, int y) {
        // Hosts that do not know where the click was send (0, 0).
        emit activated(x == 0 && y == 0 ? std::nullopt : std::optional<QPoint>(QPoint(x, y)));
    });
    connect(&item_, &StatusNotifierItem::hostStateChanged, this,
            [this](StatusNotifierItem::HostState state) { onStatusNotifierHost(state); });
    setSnapshot(UsageSnapshot::warmingUp(Date{}));
}

TrayItem::~TrayItem() {
    if (!pictureFile_.isEmpty()) QFile::remove(pictureFile_);
}

void TrayItem::start() { item_.start(); }

SniPixmap TrayItem::toSniPixmap(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SniPixmap out{argb.width(), argb.height(), QByteArray()};
    out.argb.resize(static_cast<qsizetype>(argb.width()) * argb.height() * 4);
    auto* to = reinterpret_cast<uchar*>(out.argb.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, to += 4) qToBigEndian(row[x], to);
    }
    return out;
}

void TrayItem::setSnapshot(const UsageSnapshot& snapshot) {
    meter_ = MeterLayout::liveMeter(snapshot);
    updateToolTip();
    const MeterLayout::Look look = MeterLayout::trayLook(MeterLayout::reading(meter_), MeterLayout::trayPointHeight);
    // Every pass publishes a new snapshot; most leave the meter as it was.
    if (look_ && *look_ == look) return;
    look_ = look;
    ++drawCount_;
    SniPixmaps pixmaps;
    QImage forFile;
    for (int height : MeterLayout::trayPixelHeights) {
        const QImage picture = MeterArt::trayPicture(look, height);
        if (picture.isNull()) continue;
        pixmaps.append(toSniPixmap(picture));
        if (height == pictureFileHeight) forFile = picture;
    }
    if (square_) updateSquareIcon();
    if (pixmaps == item_.icon()) return;
    // A new name for every new picture: hosts keep what they loaded under a name.
    const QString previous = pictureFile_;
    pictureFile_.clear();
    if (!pictureFolder_.isEmpty() && !forFile.isNull()) {
        const QString file = QStringLiteral("%1/brimwell-meter-%2-%3.png")
                                 .arg(pictureFolder_)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++picturesWritten);
        if (forFile.save(file, "PNG")) pictureFile_ = file;
    }
    item_.setIcon(std::move(pixmaps), pictureFile_);
    if (!previous.isEmpty()) QFile::remove(previous);
}

void TrayItem::setInstallState(StatusLineInstaller::State state) {
    installState_ = state;
    updateToolTip();
}

void TrayItem::updateToolTip() {
    const MeterLayout::TrayToolTip tip = MeterLayout::trayToolTip(meter_, installState_);
    if (tip == tooltip_) return;
    tooltip_ = tip;
    item_.setToolTip(QString::fromStdString(tip.title), QString::fromStdString(tip.description));
    if (square_) square_->setToolTip(QString::fromStdString(tip.title + "\n" + tip.description));
}

void TrayItem::updateSquareIcon() {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(MeterArt::trayIcon(*look_, side)));
    square_->setIcon(icon);
    square_->setToolTip(QString::fromStdString(tooltip_.title + "\n" + tooltip_.description));
}

void TrayItem::onStatusNotifierHost(StatusNotifierItem::HostState state) {
    switch (state) {
    case StatusNotifierItem::HostState::unknown: return;
    case StatusNotifierItem::HostState::shown:
        delete square_;
        square_ = nullptr;
        setHost(Host::statusNotifier);
        return;
    case StatusNotifierItem::HostState::absent: break;
    }
    // Without a StatusNotifierItem host Qt's tray icon can only be the X11 tray's.
    if (!square_ && QSystemTrayIcon::isSystemTrayAvailable()) {
        square_ = new QSystemTrayIcon(this);
        connect(square_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                emit activated(std::nullopt);
        });
        updateSquareIcon();
        square_->show();
    }
    setHost(square_ ? Host::xembed : Host::none);
}

void TrayItem::setHost(Host host) {
    if (host == host_) return;
    host_ = host;
    emit hostChanged(host);
}

} // namespace brimwell
