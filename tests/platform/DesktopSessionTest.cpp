// Checks the desktop session that desktop tests run in (scripts/test-session.sh): a real X
// server, a session bus, an accessibility bus, an unlocked Secret Service and a microphone. When
// one of these fails, every test that relies on it fails too; this one says which.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMediaDevices>

namespace {

bool hasOwner(const QString& service)
{
    const QDBusReply<bool> reply =
        QDBusConnection::sessionBus().interface()->isServiceRegistered(service);
    return reply.isValid() && reply.value();
}

QDBusMessage callSecretService(const QString& path, const QString& interface,
                               const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}

} // namespace

TEST(DesktopSessionTest, XDisplayIsReachable)
{
    EXPECT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

TEST(DesktopSessionTest, SessionAndAccessibilityBusesAnswer)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    ASSERT_TRUE(names.isValid()) << names.error().message().toStdString();
    EXPECT_TRUE(names.value().contains(QStringLiteral("org.freedesktop.DBus")));
    EXPECT_TRUE(hasOwner(QStringLiteral("org.a11y.Bus"))) << "org.a11y.Bus has no owner";
    EXPECT_EQ(qgetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QByteArray("1"));
}

TEST(DesktopSessionTest, SecretServiceIsRunningAndUnlocked)
{
    // Asked only once it has an owner: a call to an unowned name would start a keyring on demand.
    ASSERT_TRUE(hasOwner(QStringLiteral("org.freedesktop.secrets")))
        << "org.freedesktop.secrets has no owner";

    const QDBusMessage alias = callSecretService(
        QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    ASSERT_EQ(alias.type(), QDBusMessage::ReplyMessage) << alias.errorMessage().toStdString();
    const QString collection = alias.arguments().value(0).value<QDBusObjectPath>().path();
    ASSERT_NE(collection, QStringLiteral("/")) << "no default collection";

    const QDBusMessage locked = callSecretService(
        collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();
    EXPECT_FALSE(locked.arguments().value(0).value<QDBusVariant>().variant().toBool());
}

TEST(DesktopSessionTest, MicrophoneIsTheDefaultInput)
{
    ASSERT_TRUE(testsupport::waitUntil([] { return !QMediaDevices::audioInputs().isEmpty(); }))
        << "no audio input device";
    EXPECT_EQ(QMediaDevices::defaultAudioInput().id(), QByteArray("qv_mic"));
}
