// A small application in its own process that the delivery tests paste into and select from. It
// shows one text field with the keyboard focus and talks over its standard streams:
//   stdout: "ready" once its window is active; "text <monotonic ns> <field text>" at every change
//           of the field; one reply line per command.
//   stdin:  "clear", "select <text>" (sets and selects it), "set-clipboard" (text, rich text, an
//           image and a file list; "clipboard-set", or "clipboard-refused" when the X server
//           refused the claim), "report-clipboard".
#include "X11PropertyNotice.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// The same clock as the tests' QElapsedTimer, comparable across processes.
qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QImage earlierImage()
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 40));
    image.setPixelColor(1, 1, QColor(10, 220, 30));
    return image;
}

QString describeClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return QStringLiteral("clipboard none");
    QStringList parts{QStringLiteral("clipboard")};
    parts << QStringLiteral("text=") + oneLine(data->hasText() ? data->text() : QStringLiteral("<none>"));
    parts << QStringLiteral("html=") + oneLine(data->hasHtml() ? data->html() : QStringLiteral("<none>"));
    QString image = QStringLiteral("<none>");
    if (data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        image = QStringLiteral("%1x%2:%3:%4")
                    .arg(picture.width())
                    .arg(picture.height())
                    .arg(picture.pixelColor(0, 0).name(), picture.pixelColor(1, 1).name());
    }
    parts << QStringLiteral("image=") + image;
    QStringList urls;
    for (const QUrl& url : data->urls())
        urls << url.toString();
    parts << QStringLiteral("uris=") + (urls.isEmpty() ? QStringLiteral("<none>") : urls.join(QLatin1Char(',')));
    return parts.join(QLatin1Char(' '));
}

// Qt asks for another program's clipboard with the time of the last X event it handled, and the
// owner refuses a request older than its claim. When the test has just claimed the clipboard, the
// news of that claim may still be on its way here, and the read would come back empty. Touching a
// property of our own window and handling the server's notice of it brings Qt's time past every
// claim made before the command arrived; the X server delivers the clipboard news ahead of it.
class ServerTimeCatchUp : public QAbstractNativeEventFilter
{
public:
    explicit ServerTimeCatchUp(const QWidget& window) : m_window(xcb_window_t(window.winId()))
    {
        const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        m_connection = x11 ? x11->connection() : nullptr;
        if (!m_connection)
            return;
        static const char name[] = "_QV_PASTE_TARGET_SYNC";
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof(name) - 1, name), nullptr);
        if (reply) {
            m_atom = reply->atom;
            std::free(reply);
        }
        qApp->installNativeEventFilter(this);
    }
    ~ServerTimeCatchUp() override { qApp->removeNativeEventFilter(this); }

    void run()
    {
        if (!m_connection || m_atom == XCB_NONE)
            return;
        m_seen = false;
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_atom, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(m_connection);
        // The filter sees the notice just before Qt handles it; processEvents returns once Qt has.
        while (!m_seen && !xcb_connection_has_error(m_connection))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (isPropertyNotice(type, message, m_window, m_atom))
            m_seen = true;
        return false;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window;
    xcb_atom_t m_atom = XCB_NONE;
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qv-paste-target"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Paste target"));
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    field->setObjectName(QStringLiteral("field"));
    field->setAccessibleName(QStringLiteral("Target field"));
    layout->addWidget(field);
    window.resize(420, 80);
    window.move(100, 100);

    QObject::connect(field, &QLineEdit::textChanged, [](const QString& text) {
        say(QStringLiteral("text %1 %2").arg(monotonicNanoseconds()).arg(oneLine(text)));
    });

    window.winId();
    ServerTimeCatchUp catchUp(window);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (line == QLatin1String("clear")) {
                field->clear();
                say(QStringLiteral("cleared"));
            } else if (line.startsWith(QLatin1String("select "))) {
                field->setText(line.mid(7));
                field->selectAll();
                say(QStringLiteral("selected"));
            } else if (line == QLatin1String("set-clipboard")) {
                // Qt claims the clipboard with the time of the last X event it handled; when
                // another program took the clipboard later and that news is still on its way, the
                // claim is refused. Catching up first makes the claim newer than any before it.
                catchUp.run();
                QClipboard* clipboard = QGuiApplication::clipboard();
                auto* data = new QMimeData;
                data->setText(QStringLiteral("earlier text"));
                data->setHtml(QStringLiteral("<b>earlier</b>"));
                data->setImageData(earlierImage());
                data->setUrls({QUrl(QStringLiteral("file:///tmp/earlier.txt"))});
                clipboard->setMimeData(data);
                say(clipboard->mimeData() == data ? QStringLiteral("clipboard-set") : QStringLiteral("clipboard-refused"));
            } else if (line == QLatin1String("report-clipboard")) {
                catchUp.run();
                say(describeClipboard());
            }
        }
    });

    window.show();
    window.activateWindow();
    field->setFocus();
    QTimer readiness;
    readiness.setInterval(10);
    QObject::connect(&readiness, &QTimer::timeout, [&] {
        if (window.isActiveWindow() && field->hasFocus()) {
            readiness.stop();
            say(QStringLiteral("ready"));
        } else {
            window.activateWindow();
        }
    });
    readiness.start();
    return app.exec();
}
