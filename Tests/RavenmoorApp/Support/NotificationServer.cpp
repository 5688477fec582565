// A notification server for the tests: owns org.freedesktop.Notifications on the session
// bus and appends every Notify call it receives to a file as one JSON line, so a test can
// check what the app really sent over the bus.
//
//   brimwell-test-notifyd <record-file> [--refuse]
//
// CloseNotification(id) closes a banner as a user would, with NotificationClosed(id, 2).
// With --refuse every Notify call is recorded and answered with an error, as a server does
// that will not show the app's banners.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

class NotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    NotificationServer(const QString& recordFile, bool refuse) : record_(recordFile), refuse_(refuse) {
        record_.open(QIODevice::WriteOnly | QIODevice::Append);
    }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout) {
        const uint id = replacesId != 0 ? replacesId : ++lastId_;
        QJsonObject line{
            {"id", static_cast<qint64>(id)},
            {"appName", appName},
            {"replacesId", static_cast<qint64>(replacesId)},
            {"appIcon", appIcon},
            {"summary", summary},
            {"body", body},
            {"actions", QJsonValue::fromVariant(actions)},
            {"urgency", hints.contains("urgency") ? QJsonValue(hints.value("urgency").toInt()) : QJsonValue()},
            {"expireTimeout", expireTimeout},
        };
        record_.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n");
        record_.flush();
        if (refuse_) {
            sendErrorReply(QStringLiteral("org.freedesktop.Notifications.Error.Refused"),
                           QStringLiteral("Notifications are turned off"));
            return 0;
        }
        return id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("Brimwell tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("brimwell-test-notifyd");
    }
    void CloseNotification(uint id) { emit NotificationClosed(id, 2); }

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);

private:
    QFile record_;
    bool refuse_ = false;
    uint lastId_ = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: brimwell-test-notifyd <record-file> [--refuse]\n");
        return 2;
    }
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus\n");
        return 1;
    }
    NotificationServer server(QString::fromLocal8Bit(argv[1]), argc > 2 && QByteArray(argv[2]) == "--refuse");
    bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    // The name comes last, so a client that sees it finds the object ready.
    if (!bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "cannot own org.freedesktop.Notifications\n");
        return 1;
    }
    return app.exec();
}

#include "NotificationServer.moc"
