// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The built program in a desktop session that ends: a session manager of the
// X session management protocol (XSMP, through libSM, as xsm and the
// desktops' own speak it) asks it to save for a logout, waits for its
// answer, and then tells it to go. The preferences are written once, before
// the answer.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

// libICE's own switch to leave a transport out: the test's session manager
// listens on a local socket only, never on a network port.
extern "C" int _IceTransNoListen(const char *protocol);

namespace {

const QByteArray preferencesName = "Klangfeld Einstellungen";

// A session manager for one client at a time, driven by the test. It
// listens from its start to the end of the process: libICE names its socket
// after the process.
class SessionManager : public QObject
{
public:
    ~SessionManager() override
    {
        m_notifiers.clear();
        if (m_listeners)
            IceFreeListenObjs(m_listenerCount, m_listeners);
    }
    bool listen();
    // The address for SESSION_MANAGER.
    QByteArray address() const { return m_address; }
    void saveForLogout() { SmsSaveYourself(m_client, SmSaveBoth, True, SmInteractStyleNone, False); }
    void die() { SmsDie(m_client); }
    // Goes away without a word, as a session manager that crashes.
    void vanish() { ::shutdown(IceConnectionNumber(m_connection), SHUT_RDWR); }

    // What the latest client did.
    bool registered = false;
    bool saveDone = false;
    bool closed = false;
    void forgetClient()
    {
        registered = saveDone = closed = false;
        m_client = nullptr;
        m_connection = nullptr;
    }

private:
    void accept(IceListenObj listener);
    void watch(IceConn connection);

    static Status newClient(SmsConn, SmPointer, unsigned long *, SmsCallbacks *, char **);

    QByteArray m_address;
    int m_listenerCount = 0;
    IceListenObj *m_listeners = nullptr;
    SmsConn m_client = nullptr;
    IceConn m_connection = nullptr;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
};

bool SessionManager::listen()
{
    char error[256] = {};
    // A connection that breaks is seen by IceProcessMessages; libICE would
    // end the process.
    IceSetIOErrorHandler([](IceConn) { });
    if (!SmsInitialize("klangfeld-test", "1.0", &SessionManager::newClient, this, [](char *) -> Bool { return True; },
            sizeof error, error))
        return false;
    _IceTransNoListen("tcp");
    if (!IceListenForConnections(&m_listenerCount, &m_listeners, sizeof error, error) || m_listenerCount == 0)
        return false;
    for (int i = 0; i < m_listenerCount; ++i) {
        IceListenObj listener = m_listeners[i];
        char *where = IceGetListenConnectionString(listener);
        const bool local = !QByteArray(where).startsWith("tcp/");
        free(where);
        if (!local)
            return false;
        // Any local client may connect; the socket is the test's own.
        IceSetHostBasedAuthProc(listener, [](char *) -> Bool { return True; });
        auto notifier
            = std::make_unique<QSocketNotifier>(IceGetListenConnectionNumber(listener), QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, [this, listener] { accept(listener); });
        m_notifiers.push_back(std::move(notifier));
    }
    char *ids = IceComposeNetworkIdList(m_listenerCount, m_listeners);
    m_address = ids;
    free(ids);
    return true;
}

void SessionManager::accept(IceListenObj listener)
{
    IceAcceptStatus status;
    if (IceConn connection = IceAcceptConnection(listener, &status))
        watch(connection);
}

void SessionManager::watch(IceConn connection)
{
    m_connection = connection;
    auto notifier = std::make_unique<QSocketNotifier>(IceConnectionNumber(connection), QSocketNotifier::Read);
    QSocketNotifier *raw = notifier.get();
    connect(raw, &QSocketNotifier::activated, this, [this, connection, raw] {
        if (IceProcessMessages(connection, nullptr, nullptr) == IceProcessMessagesIOError) {
            raw->setEnabled(false);
            // A client gone without closing its session.
            if (m_client)
                SmsCleanUp(m_client);
            m_client = nullptr;
            IceSetShutdownNegotiation(connection, False);
            IceCloseConnection(connection);
            closed = true;
        }
    });
    m_notifiers.push_back(std::move(notifier));
}

Status SessionManager::newClient(
    SmsConn client, SmPointer data, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    auto *self = static_cast<SessionManager *>(data);
    self->m_client = client;
    callbacks->register_client.callback = [](SmsConn client, SmPointer data, char *previousId) -> Status {
        free(previousId);
        char *id = SmsGenerateClientID(client);
        SmsRegisterClientReply(client, id);
        free(id);
        static_cast<SessionManager *>(data)->registered = true;
        return 1;
    };
    callbacks->interact_request.callback = [](SmsConn client, SmPointer, int) { SmsInteract(client); };
    callbacks->interact_done.callback = [](SmsConn, SmPointer, Bool) { };
    callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) { };
    callbacks->save_yourself_phase2_request.callback = [](SmsConn client, SmPointer) { SmsSaveYourselfPhase2(client); };
    callbacks->save_yourself_done.callback
        = [](SmsConn, SmPointer data, Bool) { static_cast<SessionManager *>(data)->saveDone = true; };
    callbacks->close_connection.callback = [](SmsConn client, SmPointer data, int count, char **reasons) {
        SmFreeReasons(count, reasons);
        SmsCleanUp(client);
        static_cast<SessionManager *>(data)->m_client = nullptr;
    };
    callbacks->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp **properties) {
        for (int i = 0; i < count; ++i)
            SmFreeProperty(properties[i]);
        free(properties);
    };
    callbacks->delete_properties.callback = [](SmsConn, SmPointer, int count, char **names) {
        for (int i = 0; i < count; ++i)
            free(names[i]);
        free(names);
    };
    callbacks->get_properties.callback = [](SmsConn client, SmPointer) { SmsReturnProperties(client, 0, nullptr); };
    for (auto *entry : { &callbacks->register_client.manager_data, &callbacks->interact_request.manager_data,
             &callbacks->interact_done.manager_data, &callbacks->save_yourself_request.manager_data,
             &callbacks->save_yourself_phase2_request.manager_data, &callbacks->save_yourself_done.manager_data,
             &callbacks->close_connection.manager_data, &callbacks->set_properties.manager_data,
             &callbacks->delete_properties.manager_data, &callbacks->get_properties.manager_data })
        *entry = data;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
        | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
        | SmsGetPropertiesProcMask;
    return 1;
}

// Counts the writes of the preferences file in a folder: a new file renamed
// over it, or the file written in place.
class WriteCounter : public QObject
{
public:
    explicit WriteCounter(const QString &folder)
        : m_inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
        m_notifier = std::make_unique<QSocketNotifier>(m_inotify, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { read(); });
    }
    ~WriteCounter() override { close(m_inotify); }

    int writes()
    {
        read();
        return m_writes;
    }

private:
    void read()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = ::read(m_inotify, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && QByteArray(event->name) == preferencesName)
                    ++m_writes;
                at += qsizetype(sizeof(inotify_event)) + event->len;
            }
        }
    }

    int m_inotify;
    int m_writes = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace

class TestLogout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void logoutSavesOnceAndIsWaitedFor();
    void lostSessionManagerLeavesTheProgramRunning();

private:
    // Starts the program in the session and returns once it has registered
    // and loaded its settings.
    bool startInSession();
    QByteArray savedStart() const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<WriteCounter> m_counter;
    std::unique_ptr<QProcess> m_program;
};

void TestLogout::initTestCase()
{
    m_manager = std::make_unique<SessionManager>();
    QVERIFY(m_manager->listen());
}

void TestLogout::init()
{
    m_program.reset();
    m_counter.reset();
    m_manager->forgetClient();
    m_home = std::make_unique<QTemporaryDir>();
}

bool TestLogout::startInSession()
{
    const QString config = m_home->filePath(QStringLiteral("config"));
    const QString scripts = config + QStringLiteral("/klangfeld/scripts");
    const QString ticked = m_home->filePath(QStringLiteral("ticked"));
    QDir().mkpath(scripts);
    QFile preferences(config + u'/' + QString::fromLatin1(preferencesName));
    if (!preferences.open(QIODevice::WriteOnly))
        return false;
    preferences.write("#0 815\r#1 4\r#2 DejaVu Sans\r#3 16711680\r#4 40\r#5 0\r#6 Anna\r#7 -\r#8 -\r#9 \r#A Deutsch\r");
    preferences.close();
    // The title script marks the first track tick: the settings are loaded.
    QFile title(scripts + QStringLiteral("/170"));
    if (!title.open(QIODevice::WriteOnly))
        return false;
    title.write("#!/bin/sh\ntouch '" + QFile::encodeName(ticked) + "'\n");
    title.close();
    title.setPermissions(title.permissions() | QFileDevice::ExeOwner);

    m_counter = std::make_unique<WriteCounter>(config);
    m_program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("SESSION_MANAGER"), QString::fromLatin1(m_manager->address()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_program->setProcessEnvironment(environment);
    m_program->setProcessChannelMode(QProcess::ForwardedChannels);
    m_program->start(qEnvironmentVariable("KLANGFELD_BINARY"));
    QDeadlineTimer deadline(20000);
    while (!(m_manager->registered && QFile::exists(ticked)) && !deadline.hasExpired())
        QTest::qWait(50);
    return m_manager->registered && QFile::exists(ticked);
}

// The start of the saved file, whose start count is one up from the file's
// the program started with.
QByteArray TestLogout::savedStart() const
{
    QFile preferences(m_home->filePath(QStringLiteral("config/")) + QString::fromLatin1(preferencesName));
    return preferences.open(QIODevice::ReadOnly) ? preferences.read(11) : QByteArray();
}

// User and system time a process has used, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's closing parenthesis; utime and stime are
    // the 14th and 15th of the line.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

void TestLogout::logoutSavesOnceAndIsWaitedFor()
{
    QVERIFY(startInSession());
    QCOMPARE(m_counter->writes(), 0);

    m_manager->saveForLogout();
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->saveDone, 10000);
    QCOMPARE(m_counter->writes(), 1);
    QCOMPARE(savedStart(), "#0 815\r#1 5");

    m_manager->die();
    QTRY_VERIFY_WITH_TIMEOUT(m_program->state() == QProcess::NotRunning, 10000);
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
    QTRY_VERIFY(m_manager->closed);
    QCOMPARE(m_counter->writes(), 1);
}

// A session manager that crashes takes nothing with it: the program goes on
// and saves when it quits.
void TestLogout::lostSessionManagerLeavesTheProgramRunning()
{
    QVERIFY(startInSession());
    const qint64 cpuBefore = cpuTicks(m_program->processId());
    m_manager->vanish();
    QTest::qWait(1000);
    QCOMPARE(m_program->state(), QProcess::Running);
    // Left with a socket that always reads as ready, the event loop would spin.
    const qint64 spent = cpuTicks(m_program->processId()) - cpuBefore;
    QVERIFY2(spent < sysconf(_SC_CLK_TCK) / 2, qPrintable(u"%1 ticks of CPU in a second"_s.arg(spent)));
    m_program->terminate();
    QTRY_VERIFY_WITH_TIMEOUT(m_program->state() == QProcess::NotRunning, 10000);
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
    QCOMPARE(m_counter->writes(), 1);
    QCOMPARE(savedStart(), "#0 815\r#1 5");
}

QTEST_GUILESS_MAIN(TestLogout)
#include "test_logout.moc"
